// A mouse for the end-to-end tests on Wayland: one virtual pointer of the compositor's own
// protocol, driven by lines on standard input, which the compositor takes as a real mouse.
//
// Usage: virtualpointer WIDTH HEIGHT   (the output's size, for absolute positions)
// Commands, one a line; each answers "ok" once the compositor has handled it:
//   move X Y     the pointer to X, Y
//   down, up     the left button;  rdown, rup  the right button
//   wheel N      N notches of the wheel, toward the user when positive
#include "client.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t kLeft = 0x110;  // BTN_LEFT
constexpr std::uint32_t kRight = 0x111; // BTN_RIGHT
constexpr const char* kProgram = "virtualpointer";

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: virtualpointer WIDTH HEIGHT\n");
        return 2;
    }
    const auto width = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    wl_display* display = nullptr;
    const auto globals =
        testclient::connect(kProgram, &zwlr_virtual_pointer_manager_v1_interface, &display);
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
        static_cast<zwlr_virtual_pointer_manager_v1*>(globals.manager), globals.seat);
    testclient::sync(kProgram, display);
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            words >> x >> y;
            zwlr_virtual_pointer_v1_motion_absolute(pointer, testclient::now(), x, y, width,
                                                    height);
        } else if (command == "down" || command == "up" || command == "rdown" || command == "rup") {
            const std::uint32_t button = command[0] == 'r' ? kRight : kLeft;
            const bool pressed = command == "down" || command == "rdown";
            zwlr_virtual_pointer_v1_button(pointer, testclient::now(), button,
                                           pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                                   : WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (command == "wheel") {
            int notches = 0;
            words >> notches;
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(pointer, testclient::now(),
                                                  WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(15 * notches), notches);
        } else {
            std::cout << "unknown command" << std::endl;
            continue;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        testclient::sync(kProgram, display);
        std::cout << "ok" << std::endl;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_disconnect(display);
    return 0;
}
