#include "portalhidekey.h"

#include "portalshortcut.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace qirt::window {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kShortcutId = QStringLiteral("hide");
// The key in the portal's own notation, as a preference that the desktop may change.
const QString kPreferredTrigger = QStringLiteral("CTRL+ALT+SHIFT+h");

QString noPortal() {
    return QStringLiteral("全体のキーに非対応");
}

} // namespace

PortalHideKey::PortalHideKey(const QDBusConnection& bus, QObject* parent)
    : HideKey(parent), bus_(bus) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!bus_.isConnected()) {
        failed(noPortal());
        return;
    }
    // A desktop without the portal has no such interface: asked first, so that the menu says
    // so at once rather than after a call that may time out.
    QDBusMessage version = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    version << kInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(version), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            failed(noPortal());
            return;
        }
        // A program outside a sandbox tells the portal which application it is, as its
        // desktop file names it; a portal without the registry keeps to its own guess.
        QDBusMessage registry = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
            QStringLiteral("Register"));
        registry << QStringLiteral(QIRT_APP_ID) << QVariantMap();
        bus_.asyncCall(registry);
        bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                     SLOT(shortcutActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
        bus_.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                     SLOT(shortcutsChanged(QDBusMessage)));
        createSession();
    });
}

void PortalHideKey::createSession() {
    const QString token = QStringLiteral("qirt_session");
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), token}};
    ask(Step::createSession, QStringLiteral("CreateSession"), {options}, token);
}

void PortalHideKey::bindShortcuts() {
    const QString token = QStringLiteral("qirt_bind");
    const QList<PortalShortcut> shortcuts{
        {kShortcutId,
         {{QStringLiteral("description"), QStringLiteral("qirt を隠す、また表示する")},
          {QStringLiteral("preferred_trigger"), kPreferredTrigger}}}};
    const QVariantMap options{{QStringLiteral("handle_token"), token}};
    ask(Step::bindShortcuts, QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(session_), QVariant::fromValue(shortcuts), QString(), options}, token);
}

void PortalHideKey::ask(Step step, const QString& method, const QList<QVariant>& arguments,
                        const QString& token) {
    step_ = step;
    // The request's object path is made of the caller's unique name and the token.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    requestPath_ = QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token);
    bus_.connect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
                 SLOT(answered(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            failed(QStringLiteral("デスクトップが拒否"));
        }
    });
}

void PortalHideKey::answered(uint response, const QVariantMap& results) {
    bus_.disconnect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
                    SLOT(answered(uint, QVariantMap)));
    // 0 is success; 1 the user cancelled, 2 anything else.
    if (response != 0) {
        failed(QStringLiteral("デスクトップが拒否"));
        return;
    }
    if (step_ == Step::createSession) {
        // A string in the portal's description, an object path in some desktops' answers.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        session_ = QDBusObjectPath(handle.canConvert<QDBusObjectPath>()
                                       ? handle.value<QDBusObjectPath>().path()
                                       : handle.toString());
        bindShortcuts();
        return;
    }
    if (!takeKey(qdbus_cast<QList<PortalShortcut>>(results.value(QStringLiteral("shortcuts"))))) {
        failed(QStringLiteral("キーの割り当てなし"));
    }
}

bool PortalHideKey::takeKey(const QList<PortalShortcut>& shortcuts) {
    for (const PortalShortcut& shortcut : shortcuts) {
        if (shortcut.id == kShortcutId) {
            const QString trigger =
                shortcut.properties.value(QStringLiteral("trigger_description")).toString();
            bind(trigger.isEmpty() ? QStringLiteral("デスクトップの設定したキー") : trigger);
            return true;
        }
    }
    return false;
}

void PortalHideKey::shortcutsChanged(const QDBusMessage& message) {
    // The user gave the shortcut another key in the desktop's settings: the menu names it.
    const QList<QVariant> arguments = message.arguments();
    if (state() == State::bound && arguments.size() == 2 &&
        qvariant_cast<QDBusObjectPath>(arguments.at(0)) == session_) {
        takeKey(qdbus_cast<QList<PortalShortcut>>(arguments.at(1)));
    }
}

void PortalHideKey::shortcutActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                      const QVariantMap&) {
    if (state() == State::bound && session == session_ && id == kShortcutId) {
        emit activated();
    }
}

void PortalHideKey::failed(const QString& whyNot) {
    if (state() != State::unavailable) {
        refuse(whyNot);
    }
}

} // namespace qirt::window
