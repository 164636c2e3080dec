#pragma once

#include "finder.h"
#include "linecontainer.h"
#include "positionslider.h"
#include "readingrules.h"
#include "windowport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qirt {

// The reading engine: the loaded lines, the current line (the position slider) and the
// sideways offset into it, with every handler that moves through them. The window holds one
// and forwards its events here; all output goes back through the WindowPort.
class Reader : private PositionSlider::Observer {
public:
    explicit Reader(WindowPort& window);

    const LineContainer& lines() const noexcept { return *Lines; }
    // The lines, shared with a job that indexes them on another thread (indexMore(), the one
    // call that may run there while this one reads the lines indexed so far). The job may
    // outlive them here: a read stalled on its file system ends unseen, holding its own.
    std::shared_ptr<LineContainer> sharedLines() const noexcept { return Lines; }
    int position() const noexcept { return slider_.position(); }
    int max() const noexcept { return slider_.max(); }
    // The sideways offset into the current line, in bytes from 1; 0 while it shows whole.
    std::int64_t charOffset() const noexcept { return CharOffset; }
    // How many bytes the bar is taken to hold, from the outer width.
    std::int64_t captionCapacity() const noexcept { return outerWidth_ / rules::kPixelsPerByte; }
    // The window's outer width in pixels, as resizing or maximising has left it; 800 until
    // told.
    void outerWidthChanged(int width) noexcept { outerWidth_ = width; }

    // The window was shown: start the sideways offset afresh.
    void formShow() noexcept { CharOffset = 0; }
    // Lines read from a dropped file replace the current ones, and line 0 shows. An empty
    // file fails with Failure::indexOutOfRange(0) and changes nothing.
    void loadLines(std::unique_ptr<LineContainer> fresh);
    // When a program waits to change the file that the lines are mapped from
    // (LineContainer::fileWanted()), the window has the lines copy their bytes
    // (LineContainer::copyOwnBytes(), on another thread while this one leaves them alone),
    // then lets the file go: the lines are lost (loseLines) unless the copy kept them.
    void letFileGo(bool kept);
    // Loses the lines when a page of their file was lost under a read.
    void checkLines();
    // Lets the lines go without a word, as the window closes with a copy for a writer stopped
    // half-way: what comes before the program ends (a tick, a wheel step) finds no line.
    void unload();

    // Whether lines are still being indexed (see LineContainer::indexed()).
    bool indexing() const noexcept { return !Lines->indexed(); }
    // Takes in the lines indexed since: the position slider's range grows to them, which moves
    // no line. An index that stopped short (too many lines, memory, a read error, a lost page)
    // loses the lines, as checkLines() does.
    void linesIndexed();

    // The position slider's change handler: the line into the title, its number into LabelP.
    // byUser: the user moved it, and the line number is said first.
    void trackBarPChange(bool byUser = false);
    // The user moved the position slider to p.
    void trackBarPMoved(int p) { slider_.userMoved(p); }
    void setPosition(std::int64_t p) { slider_.setPosition(p); }
    void setMaximum(std::int64_t m) { slider_.setMaximum(m); }
    // The title shows line i as stored.
    void showLine(std::int64_t i);

    // Where a find from what the bar shows starts: the place found last while the bar still
    // shows it; else the view's first byte in a line longer than the bar, or the whole line.
    // Only while lines are loaded.
    FindFrom findFrom() const;
    // Shows a place found, or a line gone to, as a move of the position slider by the user
    // shows a line: the value and thumb, LabelP, the line, its number said first. In a long
    // line the view starts at the place, unless the place shows whole in the first view.
    // Loses the lines, as checkLines(), when a page of their file was lost under the find.
    void reach(const Match& place);

    // Reads the lines in the encoding chosen by hand, or in the detected one again (nullopt):
    // the same line shows, its view starting on a character of the new encoding, and its
    // number is said first, as after a move of the position slider. Nothing while no line is
    // loaded, or for text converted as it loaded.
    void readAs(const std::optional<Encoding>& chosen);

    // The wheel delta of one notch of a standard mouse wheel.
    static constexpr int kNotch = rules::kNotch;

    // One mouse-wheel message (delta > 0: turned away from the user). False, with nothing
    // done, while no line is loaded; nothing done either while the step waits (wheelWaits()).
    bool wheelStep(int delta);
    // Whether that wheel step needs a line that is not indexed yet: it is to wait until it is.
    bool wheelWaits(int delta) const;
    // One acting tick of auto-advance: a sideways step or the next line, and the next interval.
    // Nothing while it waits (tickWaits()).
    void tickStep(int speed);
    // Whether the next tick needs a line that is not indexed yet.
    bool tickWaits() const;

    // The timer's tick: gated by the "タイマー" switch and a loaded file. speed: the speed
    // slider's position, 1 to 20.
    void timer1Timer(bool timerChecked, int speed);
    // The "タイマー" item was chosen; its check has already flipped to timerChecked.
    void timerClick(bool timerChecked, int speed);
    // The speed slider changed to speed.
    void trackBarTChange(int speed);
    // The user's decimal separator for the speed label; "." until told otherwise.
    void setDecimalSeparator(std::string_view separator) { decimalSeparator_ = separator; }

private:
    void rangeChanged(int max) override;
    void thumbMoved(int position) override;
    void changed(bool byUser) override { trackBarPChange(byUser); }

    // The lines are no longer those of their file: they go, the title and LabelP empty, the
    // range and position go to 0, and Failure::cannotOpen(path) is raised.
    [[noreturn]] void loseLines(std::string reason);
    // The line into the title, its number into LabelP, as the position slider's handler does.
    void tellLine(std::string_view title, bool byUser);
    bool scrolls(std::int64_t len) const;
    // The length of the line at the position, its line end and trailing blanks left out.
    std::int64_t lengthShown() const;
    // Whether a move to line p waits for the index to reach it.
    bool waitsFor(std::int64_t p) const { return p >= Lines->count() && !Lines->indexed(); }
    // A line move to p, wrapping forward past the last line to line 0; the title text after it.
    std::string_view moveTo(std::int64_t p);
    std::string_view view(std::string_view trimmedLine) const;
    // The title, unless the lines' file lost a page under the read: then nothing shows.
    void show(std::string_view bytes, Title::Cause cause);
    void setInterval(std::uint32_t ms);

    WindowPort& window_;
    // Never null: an empty container while no file is loaded.
    std::shared_ptr<LineContainer> Lines;
    PositionSlider slider_;
    std::int64_t CharOffset = 0;
    // The place that reach() showed last, and the offset it left: a find goes on from the place
    // while the bar shows it still.
    struct Reached {
        Match place;
        std::int64_t charOffset = 0;
    };
    std::optional<Reached> reached_;
    int outerWidth_ = rules::kInitialOuterWidth;
    std::string decimalSeparator_ = ".";
};

} // namespace qirt
