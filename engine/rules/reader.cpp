/*
 * Keeps the loaded lines, the slider's position and a sideways byte offset in step, and sends
 * titles, labels and timer settings back through the WindowPort. Moves made by code go through the
 * PositionSlider, whose change notification returns here as trackBarPChange; reach() moves the
 * slider without it and tells the line itself. Replacing or dropping the lines first calls
 * linesGoing and clears the last found place.
 */
#include "reader.h"

#include "autoadvance.h"
#include "failure.h"
#include "text.h"
#include "windowport.h"

#include <algorithm>

namespace qirt {

// slider_ reports to this object's private Observer overrides, and Lines starts as the empty
// container, so it is never null.
Reader::Reader(WindowPort& window)
    : window_(window), Lines(LineContainer::none()), slider_(*this) {}

void Reader::loadLines(std::unique_ptr<LineContainer> fresh) {
    // This throws before linesGoing, so an empty file leaves the current lines, and anything
    // reading them, untouched.
    if (fresh->count() == 0) {
        throw Failure::indexOutOfRange(0);
    }
    window_.linesGoing();
    Lines = std::move(fresh);
    reached_.reset();
    // To line 0 before the range shrinks, so that no line past the new end is ever asked for.
    setPosition(0);
    showLine(position());
    setMaximum(Lines->count() - 1);
}

void Reader::letFileGo(bool kept) {
    Lines->letFileGo();
    if (!kept) {
        loseLines("the lines could not be kept as loaded when a writer wanted the file");
    }
}

void Reader::checkLines() {
    if (!Lines->intact()) {
        loseLines("a page of the file was lost under a read");
    }
}

void Reader::unload() {
    window_.linesGoing();
    Lines = LineContainer::none();
    reached_.reset();
    setMaximum(0);
}

void Reader::linesIndexed() {
    if (Lines->takeIndexed() == LineContainer::Index::stopped) {
        loseLines("its index stopped short: too many lines, no memory, or a read error");
    }
    if (!Lines->intact()) {
        loseLines("a page of the file was lost under a read");
    }
    setMaximum(Lines->count() - 1);
}

void Reader::loseLines(std::string reason) {
    // The path is taken before the lines are replaced, for the failure raised at the end.
    const std::string path = Lines->path();
    window_.linesGoing();
    Lines = LineContainer::none();
    reached_.reset();
    // The range first: the position follows it to 0, and with the range 0 nothing is shown.
    setMaximum(0);
    show({}, Title::Cause::shown);
    window_.setLabelP({});
    throw Failure::cannotOpen(path, std::move(reason));
}

void Reader::trackBarPChange(bool byUser) {
    // A range of 0 is the emptied state after unload() and loseLines(), and also a one-line file;
    // no line is read or told then.
    if (max() == 0) {
        return;
    }
    tellLine(Lines->lineAt(position()), byUser);
}

void Reader::readAs(const std::optional<Encoding>& chosen) {
    if (Lines->count() == 0 || !Lines->convertedFrom().empty()) {
        return;
    }
    Lines->readAs(chosen);
    reached_.reset();
    const std::string_view whole = Lines->lineAt(position());
    if (CharOffset < 1) {
        tellLine(whole, true);
        return;
    }
    const std::string_view line = trimmed(whole);
    // The old offset may fall inside a character of the new encoding, and align moves it forward
    // to the next start: in CP932, a trail byte at offset 5 moves it to 6.
    CharOffset = Lines->encoding().boundary.align(line, CharOffset);
    tellLine(view(line), true);
}

void Reader::tellLine(std::string_view title, bool byUser) {
    show(title, byUser ? Title::Cause::userMove : Title::Cause::shown);
    const std::string label = std::to_string(std::int64_t{position()} + 1) + "行目";
    window_.setLabelP(label);
}

FindFrom Reader::findFrom() const {
    const std::string_view line = trimmed(Lines->lineAt(position()));
    if (static_cast<std::int64_t>(line.size()) <= captionCapacity()) {
        return {position(), -1};
    }
    if (reached_ && reached_->place.line == position() && reached_->charOffset == CharOffset) {
        return {position(), reached_->place.start};
    }
    // A view scrolled past the line's end is empty, and shows the line's end.
    const auto end = static_cast<std::int64_t>(line.size());
    // CharOffset counts from 1 and the start from 0, so offset 13 starts at index 12, clamped to
    // the line's end.
    return {position(), CharOffset == 0 ? 0 : std::min(CharOffset - 1, end)};
}

void Reader::reach(const Match& place) {
    checkLines();
    slider_.reach(place.line);
    const std::string_view line = Lines->lineAt(position());
    // place.start is 0-based and the offset 1-based. With the bar holding 133 bytes, a match at 20
    // of length 4 ends at 24 and shows whole (offset 0), while one at 150 sets the offset to 151.
    CharOffset = place.start + place.length <= captionCapacity() ? 0 : place.start + 1;
    reached_ = Reached{place, CharOffset};
    tellLine(CharOffset == 0 ? line : view(trimmed(line)), true);
}

void Reader::showLine(std::int64_t i) {
    show(Lines->lineAt(i), Title::Cause::shown);
}

void Reader::show(std::string_view bytes, Title::Cause cause) {
    // A page lost under that read came as zeros, which are never shown or said; the loss is
    // reported once the event loop sees it.
    if (!Lines->intact()) {
        bytes = {};
        cause = Title::Cause::lost;
    }
    window_.setTitle({bytes, Lines->encoding(), cause, position()});
}

void Reader::rangeChanged(int max) {
    window_.setTrackBarPMax(max);
}

void Reader::thumbMoved(int position) {
    window_.setTrackBarPPosition(position);
}

std::int64_t Reader::lengthShown() const {
    return static_cast<std::int64_t>(trimmed(Lines->lineAt(position())).size());
}

bool Reader::scrolls(std::int64_t len) const {
    // With capacity 133 and a 200-byte line, offset 76 still scrolls (200 - 76 + 10 = 134 > 133)
    // and offset 77 stops (133).
    const std::int64_t capacity = captionCapacity();
    return len > capacity && CharOffset < len && len - CharOffset + rules::kScrollSlack > capacity;
}

std::string_view Reader::view(std::string_view trimmedLine) const {
    // The view runs to the end of the line, so the last character is shown too.
    const auto len = static_cast<std::int64_t>(trimmedLine.size());
    return slice(trimmedLine, CharOffset, len - CharOffset + 1);
}

std::string_view Reader::moveTo(std::int64_t p) {
    setPosition(p < Lines->count() ? p : 0);
    return Lines->lineAt(position());
}

bool Reader::wheelWaits(int delta) const {
    if (Lines->indexed() || Lines->count() == 0) {
        return false;
    }
    // Sideways, or back a line, the step needs no line ahead.
    return !scrolls(lengthShown()) && waitsFor(std::int64_t{position()} - delta / kNotch);
}

bool Reader::tickWaits() const {
    if (Lines->indexed() || Lines->count() == 0) {
        return false;
    }
    return !scrolls(lengthShown()) && waitsFor(std::int64_t{position()} + 1);
}

bool Reader::wheelStep(int delta) {
    if (Lines->count() == 0) {
        return false;
    }
    if (wheelWaits(delta)) {
        return true;
    }
    const std::string_view line = trimmed(Lines->lineAt(position()));
    std::string_view title;
    if (scrolls(static_cast<std::int64_t>(line.size()))) {
        // Each 10 of delta is one byte: a notch toward the user (-120) moves the view 12 bytes on,
        // and one away moves it 12 back, then onto a character start.
        CharOffset = Lines->encoding().boundary.align(
            line, CharOffset - delta / rules::kDeltaPerSidewaysByte);
        if (CharOffset >= 1) {
            title = view(line);
        } else {
            CharOffset = 0;
            // Scrolling back past the line's first byte leaves the view for the previous line,
            // shown whole.
            title = moveTo(std::int64_t{position()} - 1);
        }
    } else {
        CharOffset = 0;
        title = moveTo(std::int64_t{position()} - delta / kNotch);
    }
    // Any line change was already told through the slider. This call shows sideways views and
    // unchanged lines, and the same title repeated changes nothing in the window.
    show(title, Title::Cause::shown);
    return true;
}

void Reader::tickStep(int speed) {
    if (tickWaits()) {
        return;
    }
    const std::string_view line = trimmed(Lines->lineAt(position()));
    if (scrolls(static_cast<std::int64_t>(line.size()))) {
        CharOffset = Lines->encoding().boundary.align(line, CharOffset + rules::kTickSidewaysBytes);
        const std::string_view title = view(line);
        setInterval(stepInterval(speed));
        show(title, Title::Cause::tickOnSameLine);
    } else {
        CharOffset = 0;
        const int from = position();
        const std::string_view title = moveTo(std::int64_t{from} + 1);
        setInterval(lineInterval(speed));
        show(title, position() == from ? Title::Cause::tickOnSameLine : Title::Cause::shown);
    }
}

void Reader::timer1Timer(bool timerChecked, int speed) {
    if (!timerChecked || Lines->count() == 0) {
        return;
    }
    tickStep(speed);
}

void Reader::timerClick(bool timerChecked, int speed) {
    window_.setSpeedControlsVisible(timerChecked);
    if (timerChecked) {
        trackBarTChange(speed);
    }
}

void Reader::trackBarTChange(int speed) {
    setInterval(lineInterval(speed));
    window_.setLabelT(speedLabel(speed, decimalSeparator_));
}

void Reader::setInterval(std::uint32_t ms) {
    if (!window_.setTimerInterval(ms)) {
        throw Failure::noTimer();
    }
}

} // namespace qirt
