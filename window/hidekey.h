#pragma once

#include <QObject>
#include <QString>

class QDBusConnection;

namespace qirt::window {

// A key that hides and shows the window from anywhere, whichever program has the focus: an
// addition for a reader who must put the line out of sight at once. The key comes from the
// display server or the desktop; where none can be had, hiding is not offered, so that the
// window can never be hidden beyond recall.
class HideKey : public QObject {
    Q_OBJECT

public:
    enum class State {
        asking,     // the desktop has been asked and has not answered yet
        bound,      // the key works
        unavailable // no key: whyNot() says why
    };

    // The key for this session: a passive grab on X11, the GlobalShortcuts portal on Wayland.
    static HideKey* forThisSession(QObject* parent);
    // The portal's key on the given bus (tests give a private one).
    static HideKey* fromPortal(const QDBusConnection& bus, QObject* parent);
    // A key that cannot be had, for the reason given.
    static HideKey* none(const QString& whyNot, QObject* parent);

    State state() const { return state_; }
    // The key, as the menu names it; empty unless bound.
    const QString& keyText() const { return keyText_; }
    // Why there is no key, in a word for the menu.
    const QString& whyNot() const { return whyNot_; }

    // The key that qirt asks for: Ctrl+Alt+Shift+H, which no default of GNOME, KDE Plasma,
    // Xfce or openbox binds.
    static const QString kPreferredKey;

signals:
    // The key was pressed.
    void activated();
    // The state, the key or the reason changed.
    void changed();

protected:
    explicit HideKey(QObject* parent) : QObject(parent) {}
    void bind(const QString& keyText);
    void refuse(const QString& whyNot);

private:
    State state_ = State::asking;
    QString keyText_;
    QString whyNot_;
};

} // namespace qirt::window
