#include "hidekey.h"

#include "portalhidekey.h"
#include "x11hidekey.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace qirt::window {

namespace {

// A session with no key to be had, or whose desktop did not answer the question.
class NoHideKey : public HideKey {
public:
    NoHideKey(const QString& whyNot, QObject* parent) : HideKey(parent) { refuse(whyNot); }
};

} // namespace

const QString HideKey::kPreferredKey = QStringLiteral("Ctrl+Alt+Shift+H");

HideKey* HideKey::forThisSession(QObject* parent) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        return X11HideKey::grab(parent);
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        // A connection of qirt's own: Qt has asked the portal for its settings on the shared
        // one already, under a guess of the application that the portal keeps.
        return fromPortal(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("qirt-hide-key")),
                          parent);
    }
    return none(QStringLiteral("全体のキーに非対応"), parent);
}

HideKey* HideKey::fromPortal(const QDBusConnection& bus, QObject* parent) {
    return new PortalHideKey(bus, parent);
}

HideKey* HideKey::none(const QString& whyNot, QObject* parent) {
    return new NoHideKey(whyNot, parent);
}

void HideKey::bind(const QString& keyText) {
    state_ = State::bound;
    keyText_ = keyText;
    whyNot_.clear();
    emit changed();
}

void HideKey::refuse(const QString& whyNot) {
    state_ = State::unavailable;
    keyText_.clear();
    whyNot_ = whyNot;
    emit changed();
}

} // namespace qirt::window
