#pragma once

#include <cstdint>
#include <string_view>

namespace qirt {

struct Encoding;

// What the bar is to show, and why: the window decides from the cause what to say.
struct Title {
    enum class Cause {
        // A line or a view of it, after a drop, a wheel notch, a tick onto another line or a
        // move by code.
        shown,
        // The line that the user moved the position slider to: its number goes first.
        userMove,
        // A tick of auto-advance that stayed on its line (a sideways step, or the one line of
        // a file coming round again): the line was said already.
        tickOnSameLine,
        // A page of the file was lost under the read: nothing is shown or said.
        lost,
    };
    std::string_view bytes;
    const Encoding& encoding;
    Cause cause;
    // The position of the line shown, from 0.
    int line;
};

// What the reading engine needs of the window. Setting a text or a value that is already
// there changes nothing; the window keeps to that, the engine relies on it.
class WindowPort {
public:
    virtual ~WindowPort() = default;

    // The bar's title: the bytes of the line, and why they changed.
    virtual void setTitle(const Title& title) = 0;
    // The line-number label, in UTF-8.
    virtual void setLabelP(std::string_view text) = 0;
    // Mirrors the position slider's range end and thumb onto the screen, without any event.
    virtual void setTrackBarPMax(int max) = 0;
    virtual void setTrackBarPPosition(int position) = 0;

    // Shows or hides the speed slider, then its label.
    virtual void setSpeedControlsVisible(bool visible) = 0;
    // The speed label, in UTF-8.
    virtual void setLabelT(std::string_view text) = 0;
    // The auto-advance timer's interval: an equal value leaves the countdown running, a new
    // one restarts it. False when the system has no timer to give.
    virtual bool setTimerInterval(std::uint32_t ms) = 0;
    // The lines are about to be freed or replaced: whatever reads them on another thread (an
    // index, a find) lets go of them before this returns. Every way the lines go passes here.
    virtual void linesGoing() noexcept = 0;

protected:
    WindowPort() = default;
    WindowPort(const WindowPort&) = default;
    WindowPort& operator=(const WindowPort&) = default;
    WindowPort(WindowPort&&) = default;
    WindowPort& operator=(WindowPort&&) = default;
};

} // namespace qirt
