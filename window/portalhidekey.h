#pragma once

#include "hidekey.h"
#include "portalshortcut.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace qirt::window {

// The hide key on Wayland, from the desktop's GlobalShortcuts portal: a session, one shortcut
// bound in it (the desktop may ask the user to confirm or change the key), and its
// activations. Any refusal on the way leaves the key unavailable.
class PortalHideKey : public HideKey {
    Q_OBJECT

public:
    PortalHideKey(const QDBusConnection& bus, QObject* parent);
    // A trigger as the desktop describes it, in the menu's notation: "Ctrl+Alt+Shift+H".
    static QString readableKey(const QString& trigger);

private slots:
    // The portal's signals, connected by name as D-Bus needs.
    void answered(uint response, const QVariantMap& results);
    void shortcutActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                           const QVariantMap& options);

    void shortcutsChanged(const QDBusMessage& message);

private:
    enum class Step { createSession, bindShortcuts };

    // Asks whether the desktop has the portal, then opens a session.
    void askVersion();
    void createSession();
    void bindShortcuts();
    // Calls a portal method that answers through a Request object's Response signal, which is
    // listened for before the call so that a quick answer is not missed.
    void ask(Step step, const QString& method, const QList<QVariant>& arguments,
             const QString& token);
    void failed(const QString& whyNot);
    // Binds the key that the shortcuts give the hide shortcut; false when they give none.
    bool takeKey(const QList<PortalShortcut>& shortcuts);

    QDBusConnection bus_;
    Step step_ = Step::createSession;
    QString requestPath_;
    QDBusObjectPath session_;
};

} // namespace qirt::window
