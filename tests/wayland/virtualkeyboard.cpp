// A keyboard for the end-to-end tests on Wayland: one virtual keyboard of the compositor's
// protocol for the whole test, driven by lines on standard input. A real keyboard stays
// plugged in; a device that comes and goes with each key makes the compositor move the focus,
// and a screen reader then drops what the focused program says.
//
// Its keymap, sent once, is the usual US one: a screen reader sets up its own keys (Insert,
// the keypad) from the keymap, and one that lacks them was seen to crash it. The characters of
// any arguments (text beyond ASCII) go on the keys F13 to F24, which no test presses.
//
// Usage: virtualkeyboard [CHARACTERS]
// Commands, one a line; each answers "ok" once the compositor has handled it:
//   type TEXT     each character of TEXT (UTF-8), pressed and let go, with Shift where needed
//   key NAME      the key of that keysym name: Return, Down, Escape, F3...
//   ctrl CHAR     CHAR with Control held
#include "client.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kProgram = "virtualkeyboard";
constexpr std::uint32_t kEvdevOffset = 8; // XKB's keycodes are the kernel's plus 8
constexpr int kSpareKeys = 12;            // F13 to F24
constexpr int kFirstSpareKey = 13;

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    std::exit(1);
}

std::vector<char32_t> decode(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

std::string keymapSource(const std::vector<char32_t>& extra) {
    if (extra.size() > kSpareKeys)
        die("more characters than spare keys");
    std::ostringstream out;
    out << "xkb_keymap {\n"
        << "xkb_keycodes { include \"evdev+aliases(qwerty)\" };\n"
        << "xkb_types { include \"complete\" };\n"
        << "xkb_compat { include \"complete\" };\n"
        << "xkb_symbols { include \"pc+us+inet(evdev)\"\n";
    for (std::size_t i = 0; i < extra.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(extra[i]));
        out << "key <FK" << kFirstSpareKey + i << "> { [ " << name << " ] };\n";
    }
    out << "};\n};\n";
    return out.str();
}

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

// Where each keysym is: its key, and whether Shift is held for it.
class Keymap {
public:
    explicit Keymap(const std::vector<char32_t>& extra) {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        keymap_.reset(xkb_keymap_new_from_string(context, keymapSource(extra).c_str(),
                                                 XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS));
        xkb_context_unref(context);
        if (!keymap_)
            die("the keymap does not compile");
        const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_.get());
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_.get()); code <= last; ++code)
            for (xkb_level_index_t level = 0; level < 2; ++level)
                note(code, level);
    }

    // The kernel's keycode of the keysym, and whether Shift is held for it; {0, false} when
    // the keymap has none.
    std::pair<std::uint32_t, bool> find(xkb_keysym_t symbol) const {
        const auto found = keys_.find(symbol);
        return found == keys_.end() ? std::pair<std::uint32_t, bool>{0, false} : found->second;
    }

    std::uint32_t mask(const char* modifier) const {
        return 1U << xkb_keymap_mod_get_index(keymap_.get(), modifier);
    }

    std::string text() const {
        std::unique_ptr<char, decltype(&std::free)> text(
            xkb_keymap_get_as_string(keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
        return text.get();
    }

private:
    void note(xkb_keycode_t code, xkb_level_index_t level) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap_.get(), code, 0, level, &symbols);
        // The first key found wins, unshifted first: the main block's comes before the keypad's.
        for (int i = 0; i < count; ++i)
            keys_.emplace(symbols[i], std::pair{code - kEvdevOffset, level == 1});
    }

    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap_;
    std::map<xkb_keysym_t, std::pair<std::uint32_t, bool>> keys_;
};

void sendKeymap(zwp_virtual_keyboard_v1* keyboard, const std::string& text) {
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    const std::size_t size = text.size() + 1; // with the terminating NUL, as XKB reads it
    if (fd < 0 || write(fd, text.c_str(), size) != static_cast<ssize_t>(size))
        die("no memory for the keymap");
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    close(fd);
}

class Keyboard {
public:
    Keyboard(zwp_virtual_keyboard_v1* keyboard, const Keymap& keymap)
        : keyboard_(keyboard), keymap_(keymap), shift_(keymap.mask(XKB_MOD_NAME_SHIFT)),
          control_(keymap.mask(XKB_MOD_NAME_CTRL)) {}

    // Presses and lets go of the keysym's key, with Control held if asked; false if the
    // keymap has no such key.
    bool press(xkb_keysym_t symbol, bool control = false) {
        const auto [key, shifted] = keymap_.find(symbol);
        if (key == 0)
            return false;
        const std::uint32_t modifiers = (shifted ? shift_ : 0) | (control ? control_ : 0);
        if (modifiers != 0)
            zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers, 0, 0, 0);
        zwp_virtual_keyboard_v1_key(keyboard_, testclient::now(), key,
                                    WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(keyboard_, testclient::now(), key,
                                    WL_KEYBOARD_KEY_STATE_RELEASED);
        if (modifiers != 0)
            zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
        return true;
    }

    bool type(const std::string& text) {
        for (char32_t c : decode(text))
            if (!press(xkb_utf32_to_keysym(c)))
                return false;
        return true;
    }

private:
    zwp_virtual_keyboard_v1* keyboard_;
    const Keymap& keymap_;
    std::uint32_t shift_;
    std::uint32_t control_;
};

bool run(Keyboard& keyboard, const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "type")
        return keyboard.type(argument);
    if (command == "key")
        return keyboard.press(xkb_keysym_from_name(argument.c_str(), XKB_KEYSYM_NO_FLAGS));
    if (command == "ctrl" && !argument.empty())
        return keyboard.press(xkb_utf32_to_keysym(decode(argument).front()), true);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    wl_display* display = nullptr;
    const auto globals =
        testclient::connect(kProgram, &zwp_virtual_keyboard_manager_v1_interface, &display);
    auto* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        static_cast<zwp_virtual_keyboard_manager_v1*>(globals.manager), globals.seat);
    const Keymap keymap(decode(argc > 1 ? argv[1] : ""));
    sendKeymap(keyboard, keymap.text());
    testclient::sync(kProgram, display);
    Keyboard keys(keyboard, keymap);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty() || !run(keys, line)) {
            std::cout << "unknown command or key: " << line << std::endl;
            continue;
        }
        testclient::sync(kProgram, display);
        std::cout << "ok" << std::endl;
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    wl_display_disconnect(display);
    return 0;
}
