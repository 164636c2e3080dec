// What the virtual input devices of the end-to-end tests share: the connection to the
// compositor, and its seat and the one manager that each device is made by.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testclient {

struct Globals {
    const wl_interface* managerInterface = nullptr;
    wl_seat* seat = nullptr;
    void* manager = nullptr;
};

inline void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, globals->managerInterface->name) == 0) {
        globals->manager = wl_registry_bind(registry, name, globals->managerInterface, 1);
    }
}

inline void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

inline const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// Connects to the compositor and binds its seat and the manager of the given interface, or
// ends the program saying what is missing.
inline Globals connect(const char* program, const wl_interface* managerInterface,
                       wl_display** display) {
    *display = wl_display_connect(nullptr);
    if (*display == nullptr) {
        std::fprintf(stderr, "%s: no Wayland display\n", program);
        std::exit(1);
    }
    Globals globals;
    globals.managerInterface = managerInterface;
    wl_registry* registry = wl_display_get_registry(*display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(*display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr, "%s: the compositor has no %s\n", program, managerInterface->name);
        std::exit(1);
    }
    return globals;
}

// Waits until the compositor has handled all sent so far, or ends the program if it went.
inline void sync(const char* program, wl_display* display) {
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "%s: the compositor went away\n", program);
        std::exit(1);
    }
}

// Event times in milliseconds, as input devices give them.
inline std::uint32_t now() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace testclient
