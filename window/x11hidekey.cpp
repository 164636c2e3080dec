#include "x11hidekey.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace qirt::window {

namespace {

// The keysyms of <X11/keysym.h>, which only these two are needed from.
constexpr xcb_keysym_t kKeysymH = 0x0068;
constexpr xcb_keysym_t kKeysymNumLock = 0xff7f;
constexpr std::uint16_t kModifiers =
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT; // Ctrl+Alt+Shift

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

std::vector<std::uint8_t> keycodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
    std::vector<std::uint8_t> codes;
    const XcbReply<xcb_keycode_t> list(xcb_key_symbols_get_keycode(symbols, keysym));
    for (const xcb_keycode_t* code = list.get(); code != nullptr && *code != XCB_NO_SYMBOL;
         ++code) {
        codes.push_back(*code);
    }
    return codes;
}

} // namespace

HideKey* X11HideKey::grab(QObject* parent) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return none(QStringLiteral("全体のキーに非対応"), parent);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    auto* key = new X11HideKey(connection, screen->root, parent);
    if (key->grabAll()) {
        qGuiApp->installNativeEventFilter(key);
        key->bind(kPreferredKey);
    } else {
        key->refuse(QStringLiteral("キーは他のプログラムが使用中"));
    }
    return key;
}

X11HideKey::X11HideKey(xcb_connection_t* connection, std::uint32_t root, QObject* parent)
    : HideKey(parent), connection_(connection), root_(root) {}

X11HideKey::~X11HideKey() {
    if (state() == State::bound) {
        qGuiApp->removeNativeEventFilter(this);
        ungrabAll();
    }
}

std::uint16_t X11HideKey::numLockMask() const {
    const KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    const std::vector<std::uint8_t> numLock = keycodesOf(symbols.get(), kKeysymNumLock);
    const XcbReply<xcb_get_modifier_mapping_reply_t> mapping(xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!mapping || numLock.empty()) {
        return 0;
    }
    // Eight modifiers, each with keycodes_per_modifier keys.
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code != 0 && std::find(numLock.begin(), numLock.end(), code) != numLock.end()) {
                return static_cast<std::uint16_t>(1U << modifier);
            }
        }
    }
    return 0;
}

bool X11HideKey::grabAll() {
    const KeySymbols symbols(xcb_key_symbols_alloc(connection_));
    keycodes_ = keycodesOf(symbols.get(), kKeysymH);
    const std::uint16_t numLock = numLockMask();
    lockMasks_ = {0, XCB_MOD_MASK_LOCK};
    if (numLock != 0) {
        lockMasks_.push_back(numLock);
        lockMasks_.push_back(numLock | XCB_MOD_MASK_LOCK);
    }
    std::vector<xcb_void_cookie_t> grabs;
    for (const std::uint8_t code : keycodes_) {
        for (const std::uint16_t locks : lockMasks_) {
            // Not owner_events: while the grab is active, its press and release come to the
            // root window even where qirt's own window has the focus, and are told apart from
            // the keys that window gets.
            grabs.push_back(xcb_grab_key_checked(connection_, 0, root_, kModifiers | locks, code,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    // Another client's grab of the same key fails with BadAccess.
    bool all = !grabs.empty();
    for (const xcb_void_cookie_t cookie : grabs) {
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        all = all && !error;
    }
    if (!all) {
        ungrabAll();
    }
    return all;
}

void X11HideKey::ungrabAll() {
    for (const std::uint8_t code : keycodes_) {
        for (const std::uint16_t locks : lockMasks_) {
            xcb_ungrab_key(connection_, code, root_, kModifiers | locks);
        }
    }
    xcb_flush(connection_);
}

bool X11HideKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (std::find(keycodes_.begin(), keycodes_.end(), key->detail) == keycodes_.end()) {
        return false;
    }
    // A release ends a hold wherever it is reported: one that went to another window must not
    // leave the next press taken for a repeat.
    if (type == XCB_KEY_RELEASE) {
        held_ = false;
        return key->event == root_;
    }
    if (key->event != root_) {
        return false;
    }
    // The first press of a hold; the repeats that follow while it is held change nothing.
    if ((key->state & kModifiers) == kModifiers && !held_) {
        held_ = true;
        emit activated();
    }
    return true;
}

} // namespace qirt::window
