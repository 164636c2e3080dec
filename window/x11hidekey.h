#pragma once

#include "hidekey.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace qirt::window {

// The hide key on X11: a passive grab of the key on the root window, with Caps Lock and Num
// Lock on or off, so that the X server hands the key to qirt whichever window has the focus.
// The grab ends with the object (and with the connection, should qirt end otherwise).
class X11HideKey : public HideKey, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // The key grabbed on the display that Qt uses; unavailable when another program holds it.
    static HideKey* grab(QObject* parent);
    ~X11HideKey() override;
    X11HideKey(const X11HideKey&) = delete;
    X11HideKey& operator=(const X11HideKey&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    X11HideKey(xcb_connection_t* connection, std::uint32_t root, QObject* parent);
    bool grabAll();
    void ungrabAll();
    std::uint16_t numLockMask() const;

    xcb_connection_t* connection_;
    std::uint32_t root_;
    std::vector<std::uint8_t> keycodes_;
    std::vector<std::uint16_t> lockMasks_;
    // Held keys repeat; one press hides or shows once.
    bool held_ = false;
};

} // namespace qirt::window
