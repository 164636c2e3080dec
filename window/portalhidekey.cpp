#include "portalhidekey.h"

#include "portalshortcut.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>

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

// A portal older than the registry answers Register so: it keeps to its own guess of the
// application, and the key may still be had.
bool noRegistry(const QDBusError& error) {
    return error.type() == QDBusError::UnknownMethod ||
           error.type() == QDBusError::UnknownInterface ||
           error.type() == QDBusError::UnknownObject;
}

// The modifiers in the order the menu names them, and how desktops write each.
struct Modifier {
    const char* name;
    QStringList spellings;
};

const Modifier kModifiers[] = {
    {"Ctrl", {QStringLiteral("ctrl"), QStringLiteral("control"), QStringLiteral("primary")}},
    {"Alt", {QStringLiteral("alt"), QStringLiteral("mod1")}},
    {"Shift", {QStringLiteral("shift")}},
    {"Super",
     {QStringLiteral("meta"), QStringLiteral("super"), QStringLiteral("logo"),
      QStringLiteral("mod4")}},
};

} // namespace

QString PortalHideKey::readableKey(const QString& trigger) {
    // GNOME says "Press <Shift><Control><Alt>h", KDE "Ctrl+Alt+Shift+H", the portal's own
    // notation "CTRL+ALT+SHIFT+h": the menu names every one as Ctrl+Alt+Shift+H.
    QString text = trigger.trimmed();
    if (text.startsWith(QLatin1String("Press "))) {
        text = text.mid(6).trimmed();
    }
    text.replace(QLatin1Char('<'), QLatin1Char('+')).replace(QLatin1Char('>'), QLatin1Char('+'));
    QStringList parts = text.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return trigger;
    }
    QString key = parts.takeLast().trimmed();
    QStringList named;
    for (const Modifier& modifier : kModifiers) {
        const bool held = std::any_of(parts.begin(), parts.end(), [&](const QString& part) {
            return modifier.spellings.contains(part.trimmed().toLower());
        });
        if (held) {
            named << QLatin1String(modifier.name);
        }
    }
    if (named.size() != parts.size()) {
        return trigger; // a notation not known here: as the desktop wrote it
    }
    key = key.size() == 1 ? key.toUpper() : key.left(1).toUpper() + key.mid(1);
    named << key;
    return named.join(QLatin1Char('+'));
}

PortalHideKey::PortalHideKey(const QDBusConnection& bus, QObject* parent)
    : HideKey(parent), bus_(bus) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!bus_.isConnected()) {
        failed(noPortal());
        return;
    }
    // A program outside a sandbox tells the portal which application it is, as its desktop
    // file names it, before any other call on the connection: the portal takes the first
    // caller's guess for good, and GNOME binds no key for an application it cannot name.
    QDBusMessage registry = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
        QStringLiteral("Register"));
    registry << QStringLiteral(QIRT_APP_ID) << QVariantMap();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(registry), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusError error = w->error();
        if (w->isError() && !noRegistry(error)) {
            qWarning("qirt: the portal did not register qirt as %s: %s: %s", QIRT_APP_ID,
                     qPrintable(error.name()), qPrintable(error.message()));
            failed(error.type() == QDBusError::ServiceUnknown ? noPortal()
                                                              : QStringLiteral("登録を拒否"));
            return;
        }
        askVersion();
    });
}

void PortalHideKey::askVersion() {
    // A desktop without the portal has no such interface: asked before the session, so that
    // the menu says so at once rather than after a call that may time out.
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
    if (response == 1) {
        failed(QStringLiteral("ユーザーが取り消し"));
        return;
    }
    if (step_ == Step::createSession) {
        if (response != 0) {
            failed(QStringLiteral("デスクトップが拒否"));
            return;
        }
        // A string in the portal's description, an object path in some desktops' answers.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        session_ = QDBusObjectPath(handle.canConvert<QDBusObjectPath>()
                                       ? handle.value<QDBusObjectPath>().path()
                                       : handle.toString());
        bindShortcuts();
        return;
    }
    // GNOME answers 2 after the user's Add, with the shortcut bound in its results, and has
    // told the key by ShortcutsChanged already: the shortcut listed is what counts.
    if (takeKey(qdbus_cast<QList<PortalShortcut>>(results.value(QStringLiteral("shortcuts")))) ||
        state() == State::bound) {
        return;
    }
    failed(response == 0 ? QStringLiteral("キーの割り当てなし")
                         : QStringLiteral("デスクトップが拒否"));
}

bool PortalHideKey::takeKey(const QList<PortalShortcut>& shortcuts) {
    for (const PortalShortcut& shortcut : shortcuts) {
        if (shortcut.id == kShortcutId) {
            const QString trigger =
                shortcut.properties.value(QStringLiteral("trigger_description")).toString();
            bind(trigger.isEmpty() ? QStringLiteral("デスクトップの設定したキー")
                                   : readableKey(trigger));
            return true;
        }
    }
    return false;
}

void PortalHideKey::shortcutsChanged(const QDBusMessage& message) {
    // The user gave the shortcut another key in the desktop's settings: the menu names it.
    // GNOME tells the key so before it answers the bind, too.
    const QList<QVariant> arguments = message.arguments();
    if (state() != State::unavailable && !session_.path().isEmpty() && arguments.size() == 2 &&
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
