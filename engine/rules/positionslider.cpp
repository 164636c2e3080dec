/*
 * Keeps a slider position within 0 to max_ and tells an observer. setPosition and setMaximum move
 * the thumb and report changed(false); reach moves the thumb without reporting a change; userMoved
 * records the user's move and reports changed(true) without moving the thumb.
 */
#include "positionslider.h"

#include <algorithm>
#include <limits>

namespace qirt {

void PositionSlider::setPosition(std::int64_t p) {
    const auto clamped = static_cast<int>(std::clamp<std::int64_t>(p, 0, max_));
    if (clamped == position_) {
        return;
    }
    position_ = clamped;
    observer_.thumbMoved(position_);
    observer_.changed(false);
}

void PositionSlider::setMaximum(std::int64_t m) {
    if (m < 0) {
        return;
    }
    // A maximum past int's range is capped at its largest value; a negative one was ignored above.
    max_ = static_cast<int>(std::min<std::int64_t>(m, std::numeric_limits<int>::max()));
    observer_.rangeChanged(max_);
    // Shrinking the range pulls the position down through setPosition, so the observer also hears
    // thumbMoved and changed(false).
    if (position_ > max_) {
        setPosition(max_);
    }
}

void PositionSlider::reach(std::int64_t p) {
    position_ = static_cast<int>(std::clamp<std::int64_t>(p, 0, max_));
    observer_.thumbMoved(position_);
}

void PositionSlider::userMoved(int p) {
    position_ = std::clamp(p, 0, max_);
    observer_.changed(true);
}

} // namespace qirt
