// Prints when an X window is painted: one line a DamageNotify, the CLOCK_MONOTONIC time in
// seconds, the clock that Python's time.monotonic() reads. "ready" first, once watching.
// Usage: paintwatch WINDOW_ID   (decimal or 0x hex, as xdotool prints it); ends when killed.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    Display* display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "usage: paintwatch WINDOW_ID, on a display with DAMAGE\n");
        return 2;
    }
    const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == eventBase + XDamageNotify) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%ld.%09ld\n", static_cast<long>(now.tv_sec), now.tv_nsec);
            std::fflush(stdout);
        }
    }
    XDamageDestroy(display, damage);
    return 0;
}
