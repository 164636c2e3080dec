/*
 * Tests Reader against a FakeWindow that records each call as a string ("title ...", "thumb n",
 * "labelP ...", "interval n", "lines going") and keeps the last title, cause and label. The
 * ReaderTest fixture writes numbered temporary files of CRLF-ended lines, loads them through
 * loadFile and clears the recorded calls, so each test checks only its own steps. The suites cover
 * loading and failed loads, wheel and tick scrolling through a line too long for the caption, the
 * timer controls, reach and findFrom for finds, reading in a chosen encoding, and the notice given
 * before the lines go. In these tests charOffset is a 1-based byte position: an offset of 12 shows
 * the line from substr(11).
 */
#include "engineutil.h"
#include "failure.h"
#include "fakewindow.h"
#include "loadfile.h"
#include "reader.h"
#include "text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qirt::Failure;
using qirt::Reader;
using Calls = std::vector<std::string>;

// 200 bytes without blanks at the ends: a long line whose views are easy to read.
std::string longLine() {
    std::string s;
    for (int i = 0; i < 200; ++i) {
        // Cycles A to Z, so each byte's position can be read off its letter: the last byte, index
        // 199, is 'A' + 199 % 26, which is 'R'.
        s.push_back(static_cast<char>('A' + i % 26));
    }
    return s;
}

// 100 Shift-JIS "あ", 0x82 0xA0 each.
std::string hiraganaLine() {
    std::string s;
    for (int i = 0; i < 100; ++i) {
        // Two bytes per character, so the line is 200 bytes and every even 0-based index starts a
        // character.
        s += "\x82\xa0";
    }
    return s;
}

class ReaderTest : public TempDir {
protected:
    std::string file(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const auto& l : lines) {
            // Every line, the last one included, ends in CRLF.
            bytes += l + "\r\n";
        }
        return fileOfBytes(bytes);
    }
    std::string fileOfBytes(const std::string& bytes) {
        // The counter gives every file a new name, so a test that loads twice never rewrites a
        // file already loaded.
        return write("f" + std::to_string(files_++) + ".txt", bytes);
    }
    // Loads the lines and forgets the calls that loading made.
    void load(const std::vector<std::string>& lines) {
        loadFile(reader, file(lines));
        window.calls.clear();
    }
    // The title after each of n steps.
    std::vector<std::string> wheel(int delta, int n) {
        std::vector<std::string> titles;
        for (int i = 0; i < n; ++i) {
            // With lines loaded each step is expected to report true; the empty-list test relies
            // on false.
            EXPECT_TRUE(reader.wheelStep(delta));
            titles.push_back(window.title);
        }
        return titles;
    }
    std::vector<std::int64_t> tickOffsets(int n) {
        std::vector<std::int64_t> offsets;
        for (int i = 0; i < n; ++i) {
            reader.tickStep(10);
            offsets.push_back(reader.charOffset());
        }
        return offsets;
    }

    FakeWindow window;
    Reader reader{window};
    int files_ = 0;
};

TEST_F(ReaderTest, TrackBarPChangeDoesNothingWhileMaxIsZero) {
    load({"only"});
    // One line makes the max 0, so the change handler is expected to call nothing on the window.
    reader.trackBarPChange();
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(ReaderTest, TrackBarPChangeShowsTheLineAsStoredAndItsNumber) {
    std::vector<std::string> lines(50, "x");
    lines[41] = "  \tforty-two \t";
    load(lines);
    reader.trackBarPMoved(41);
    // The title keeps the leading and trailing blanks, and the label numbers lines from 1, so
    // index 41 shows as 42.
    EXPECT_EQ(window.calls, (Calls{"title   \tforty-two \t", "labelP 42行目"}));
}

TEST_F(ReaderTest, FirstLoadShowsLineZeroAndLeavesLabelPEmpty) {
    loadFile(reader, file({"one", "two", "three"}));
    EXPECT_EQ(window.calls, (Calls{"lines going", "title one", "max 2"}));
    EXPECT_EQ(reader.position(), 0);
    EXPECT_EQ(reader.max(), 2);
}

TEST_F(ReaderTest, LoadingAShorterFileGoesToLineZeroFirst) {
    load(std::vector<std::string>(10, "old"));
    reader.setPosition(5);
    window.calls.clear();
    loadFile(reader, file({"a", "b", "c"}));
    EXPECT_EQ(window.calls,
              (Calls{"lines going", "thumb 0", "title a", "labelP 1行目", "title a", "max 2"}));
}

TEST_F(ReaderTest, EmptyFileFailsAndKeepsEverything) {
    load({"kept", "too"});
    reader.trackBarPMoved(1);
    window.calls.clear();
    // The second string is built with an explicit length so its leading NUL byte is kept; both
    // inputs must fail with the same message.
    for (const std::string& bytes : {std::string(), std::string("\0abc", 4)}) {
        EXPECT_EQ(messageOf([&] { loadFile(reader, fileOfBytes(bytes)); }),
                  "リストのインデックスが範囲を超えています (0)");
    }
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(reader.lines().count(), 2);
    EXPECT_EQ(reader.position(), 1);
    EXPECT_EQ(reader.max(), 1);
    reader.trackBarPMoved(0); // the slider still works afterwards
    EXPECT_EQ(window.title, "kept");
}

TEST_F(ReaderTest, UnopenableFileChangesNothing) {
    load({"kept", "too"});
    // Names a file in the temporary directory that is never written.
    const std::string missing = (dir_ / "missing.txt").string();
    EXPECT_EQ(messageOf([&] { loadFile(reader, missing); }),
              "ファイル " + missing + " は開けません");
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(reader.lines().lineAt(0), "kept");
}

TEST_F(ReaderTest, EmptyListIgnoresWheelAndTicks) {
    EXPECT_FALSE(reader.wheelStep(-120));
    // A switched-on tick with no lines must neither call the window nor move the offset.
    reader.timer1Timer(true, 10);
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(reader.charOffset(), 0);
}

TEST_F(ReaderTest, WheelThroughTheWorkedExample) {
    const std::string line = longLine();
    load({line, "next"});
    std::vector<std::string> expected;
    // Seven views at 12, 24 … 84, each showing the line from byte from − 1; the eighth notch moves
    // on to "next".
    for (int from = 12; from <= 84; from += 12) {
        expected.push_back(line.substr(static_cast<std::size_t>(from - 1)));
    }
    expected.push_back("next");
    EXPECT_EQ(wheel(-120, 8), expected);
    // The last view runs to the line's last byte: bytes 84 to 200.
    EXPECT_EQ(expected[6].size(), 117U);
}

TEST_F(ReaderTest, WheelBackFromTheViews) {
    const std::string line = longLine();
    load({"first", line});
    // From "first" one notch goes to the long line, shown whole with the offset at 0.
    const auto viewsOfTheLongLine = [&](int notches) {
        reader.setPosition(0);
        wheel(-120, 1 + notches);
    };
    viewsOfTheLongLine(7); // the view from 84 ends scrolling: a notch away goes to line 0
    EXPECT_EQ(wheel(120, 1), Calls{"first"});
    EXPECT_EQ(reader.charOffset(), 0);

    viewsOfTheLongLine(6); // the view from 72 scrolls back to 60
    // Back from 72 one notch subtracts 12, and offset 60 shows substr(59).
    EXPECT_EQ(wheel(120, 1), Calls{line.substr(59)});

    viewsOfTheLongLine(1); // back from 12 reaches 0: the line before
    EXPECT_EQ(wheel(120, 1), Calls{"first"});

    viewsOfTheLongLine(0); // shown whole: the line before too
    EXPECT_EQ(wheel(120, 1), Calls{"first"});
}

TEST_F(ReaderTest, TicksThroughTheWorkedExample) {
    load({longLine(), "next"});
    std::vector<std::int64_t> expected;
    // Twenty views 4 bytes apart, from 4 to 80; the twenty-first tick moves to the next line with
    // the offset back at 0.
    for (int k = 4; k <= 80; k += 4) {
        expected.push_back(k);
    }
    expected.push_back(0);
    window.calls.clear();
    EXPECT_EQ(tickOffsets(21), expected);
    EXPECT_EQ(reader.position(), 1);
    // Twenty views at the step interval, then the line interval after the move.
    std::vector<std::string> intervals;
    for (const auto& c : window.calls) {
        // rfind from position 0 acts as a prefix test, keeping only the interval calls.
        if (c.rfind("interval", 0) == 0) {
            intervals.push_back(c);
        }
    }
    std::vector<std::string> expectedIntervals(20, "interval 200");
    expectedIntervals.push_back("interval 1000");
    EXPECT_EQ(intervals, expectedIntervals);
}

TEST_F(ReaderTest, TickOutputsComeInOrder) {
    load({"a", "b", "c"});
    reader.tickStep(3);
    // A tick onto a new line sets thumb, title and label, then the interval (speed 3 gives 300),
    // then the title again.
    EXPECT_EQ(window.calls,
              (Calls{"thumb 1", "title b", "labelP 2行目", "interval 300", "title b"}));
}

// Why each step changed the title: the window speaks from it, and says nothing of a tick that
// stays on its line.
struct CauseCase {
    const char* name;
    std::vector<std::string> lines;
    std::function<void(Reader&)> step;
    qirt::Title::Cause cause;
};

class TitleCause : public ReaderTest, public testing::WithParamInterface<CauseCase> {};

TEST_P(TitleCause, ComesWithTheTitle) {
    load(GetParam().lines);
    GetParam().step(reader);
    EXPECT_EQ(window.cause, GetParam().cause);
}

using Cause = qirt::Title::Cause;
// Moves by the user, even to the same line, give userMove; moves by code, wheel steps and ticks
// onto a new line give shown; a tick that stays on its line gives tickOnSameLine.
INSTANTIATE_TEST_SUITE_P(
    Table, TitleCause,
    testing::Values(
        CauseCase{"UserMove", {"a", "b"}, [](Reader& r) { r.trackBarPMoved(1); }, Cause::userMove},
        CauseCase{"UserMoveToTheSameLine",
                  {"a", "b"},
                  [](Reader& r) { r.trackBarPMoved(0); },
                  Cause::userMove},
        CauseCase{"MoveByCode", {"a", "b"}, [](Reader& r) { r.setPosition(1); }, Cause::shown},
        CauseCase{"WheelNotch", {"a", "b"}, [](Reader& r) { r.wheelStep(-120); }, Cause::shown},
        CauseCase{"WheelSideways",
                  {std::string(200, 'x')},
                  [](Reader& r) { r.wheelStep(-120); },
                  Cause::shown},
        CauseCase{
            "TickOntoTheNextLine", {"a", "b"}, [](Reader& r) { r.tickStep(10); }, Cause::shown},
        CauseCase{"TickSideways",
                  {std::string(200, 'x'), "b"},
                  [](Reader& r) { r.tickStep(10); },
                  Cause::tickOnSameLine},
        CauseCase{"TickOnTheOneLineOfAFile",
                  {"a"},
                  [](Reader& r) { r.tickStep(10); },
                  Cause::tickOnSameLine}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, TickAfterTheLastLineWrapsToTheFirst) {
    load({"a", "b"});
    reader.setPosition(1);
    reader.tickStep(10);
    EXPECT_EQ(reader.position(), 0);
    EXPECT_EQ(window.title, "a");
}

TEST_F(ReaderTest, DoubleByteLineNeverStartsOrEndsInsideACharacter) {
    const std::string line = hiraganaLine();
    load({line});
    reader.wheelStep(-120);
    EXPECT_EQ(reader.charOffset(), 13); // byte 12 is the second byte of the sixth "あ"
    EXPECT_EQ(window.title, line.substr(12));
    reader.wheelStep(-120);
    // The second notch adds 12 to reach 24, again the second byte of a character, so the view
    // starts at 25.
    EXPECT_EQ(reader.charOffset(), 25);
    // The view ends on a whole character, not on a lone lead byte.
    EXPECT_EQ(window.title.substr(window.title.size() - 2), "\x82\xa0");
}

struct DeltaCase {
    const char* name;
    int delta;
    int startLine;       // current line before the step
    int wheelFirst;      // notches toward the user taken first on that line (long lines only)
    std::int64_t offset; // CharOffset after the step
    int line;            // current line after the step
};

class WheelDelta : public ReaderTest, public testing::WithParamInterface<DeltaCase> {};

// Lines 0 to 2 are short, 3 is the 200-byte line, 4 is short and last.
TEST_P(WheelDelta, MovesTheOffsetOrTheLine) {
    const DeltaCase& c = GetParam();
    load({"zero", "one", "two", longLine(), "four"});
    reader.setPosition(c.startLine);
    wheel(-120, c.wheelFirst);
    reader.wheelStep(c.delta);
    EXPECT_EQ(reader.charOffset(), c.offset);
    EXPECT_EQ(reader.position(), c.line);
}

// Inside a long line the offset moves by a tenth of the delta in bytes: −60 from 12 gives 18, +60
// from 24 gives 18, and −2000 from 0 gives 200.
INSTANTIATE_TEST_SUITE_P(
    Table, WheelDelta,
    testing::Values(DeltaCase{"NotchTowardUser", -120, 0, 0, 0, 1},
                    DeltaCase{"NotchAwayOnLineZero", 120, 0, 0, 0, 0},
                    DeltaCase{"LastLineWrapsToZero", -120, 4, 0, 0, 0},
                    DeltaCase{"TwoNotchesFromSecondLastWrapToZero", -240, 3, 7, 0, 0},
                    DeltaCase{"TwoNotchesJumpTwoLines", -240, 0, 0, 0, 2},
                    DeltaCase{"TwoNotchesBackHeldAtZero", 240, 1, 0, 0, 0},
                    DeltaCase{"HalfNotchScrollsSixBytes", -60, 3, 1, 18, 3},
                    DeltaCase{"HalfNotchBackScrollsSixBytes", 60, 3, 2, 18, 3},
                    DeltaCase{"HalfNotchOnShortLineStays", -60, 1, 0, 0, 1},
                    DeltaCase{"HalfNotchAtLongLineEndShowsItWhole", -60, 3, 7, 0, 3},
                    DeltaCase{"TinyDeltaIsTheLineStart", -9, 3, 0, 0, 2},
                    DeltaCase{"TinyPositiveDeltaToo", 9, 3, 0, 0, 2},
                    DeltaCase{"HugeDeltaGoesToTheLastByte", -2000, 3, 0, 200, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, HugeDeltaShowsTheLastByteOrNothingThenMovesOn) {
    load({longLine(), "after"});
    reader.wheelStep(-2000); // the view from byte 200 is the last byte
    // Offset 200 is the line's last byte, 'R'.
    EXPECT_EQ(window.title, "R");
    reader.wheelStep(120); // the scroll test fails at 200, so even this moves the line
    EXPECT_EQ(reader.position(), 0);
    EXPECT_EQ(window.title, longLine());

    // From offset 0 this adds 212, past the 200-byte line, so the view is empty; the next notch
    // leaves the line.
    reader.wheelStep(-2120); // past the end: an empty view
    EXPECT_EQ(reader.charOffset(), 212);
    EXPECT_EQ(window.title, "");
    reader.wheelStep(-120);
    EXPECT_EQ(reader.position(), 1);
}

struct CapacityCase {
    const char* name;
    std::string line;
    int width;
    bool scrolls;
};

class CaptionCapacity : public ReaderTest, public testing::WithParamInterface<CapacityCase> {};

TEST_P(CaptionCapacity, ScrollsOnlyWhenTheTrimmedLineIsLonger) {
    // The width is set before loading; at width 800, 133 bytes fit and 134 do not.
    reader.outerWidthChanged(GetParam().width);
    load({GetParam().line, "next"});
    reader.wheelStep(-120);
    EXPECT_EQ(reader.position(), GetParam().scrolls ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptionCapacity,
    testing::Values(CapacityCase{"ExactlyFits", std::string(133, 'x'), 800, false},
                    CapacityCase{"OneByteOver", std::string(134, 'x'), 800, true},
                    CapacityCase{"TrailingBlanksDoNotCount",
                                 std::string(130, 'x') + std::string(10, ' '), 800, false},
                    CapacityCase{"FullWidthSpacesCount", "\x81\x40\x81\x40" + std::string(130, 'x'),
                                 800, true},
                    CapacityCase{"NarrowerWindow", std::string(100, 'x'), 599, true},
                    CapacityCase{"WiderWindow", std::string(134, 'x'), 810, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, LineOneByteOverScrollsOnceByWheelAndThriceByTick) {
    const std::string line(134, 'x');
    load({line, "next"});
    reader.wheelStep(-120);
    // At 134 bytes one notch reaches 12 and the next leaves the line, while ticks of 4 bytes take
    // three views, 4, 8 and 12, before moving on.
    EXPECT_EQ(reader.charOffset(), 12);
    reader.wheelStep(-120);
    EXPECT_EQ(reader.position(), 1);
    reader.setPosition(0);
    EXPECT_EQ(tickOffsets(4), (std::vector<std::int64_t>{4, 8, 12, 0}));
}

TEST_F(ReaderTest, LeadingBlanksAreSkippedByTheFirstView) {
    const std::string line = "    " + longLine();
    load({line});
    EXPECT_EQ(window.title, line); // shown whole and untrimmed
    reader.wheelStep(-120);
    // The four leading blanks are passed over: the first view shows longLine().substr(11), which
    // is line.substr(15).
    EXPECT_EQ(window.title, longLine().substr(11));
}

TEST_F(ReaderTest, OneLongLineScrollsToItsEndAndStartsAgain) {
    load({longLine()});
    tickOffsets(20);
    window.calls.clear();
    reader.tickStep(10);
    EXPECT_EQ(reader.charOffset(), 0);
    // With one line, a tick at the end of the scroll returns to offset 0 of the same line, setting
    // the line interval before the title.
    EXPECT_EQ(window.calls, (Calls{"interval 1000", "title " + longLine()}));
}

TEST_F(ReaderTest, OffsetCarriesOverASliderMove) {
    const std::string other = "---" + longLine();
    load({longLine(), other});
    wheel(-120, 4);
    EXPECT_EQ(reader.charOffset(), 48);
    // The offset of 48 carries over, but the new line is shown whole; the next notch adds 12,
    // giving 60 and substr(59).
    reader.trackBarPMoved(1);
    EXPECT_EQ(window.title, other);
    reader.wheelStep(-120);
    EXPECT_EQ(window.title, other.substr(59));
}

TEST_F(ReaderTest, OffsetCarriesOverALoad) {
    load({longLine()});
    wheel(-120, 2);
    loadFile(reader, file({longLine()}));
    // Two notches leave 24 and a load keeps it; formShow sets it back to 0.
    EXPECT_EQ(reader.charOffset(), 24);
    reader.formShow();
    EXPECT_EQ(reader.charOffset(), 0);
}

TEST_F(ReaderTest, TimerGateLetsNothingThroughWhenOff) {
    load({"a", "b"});
    // The first argument gates the tick: when false nothing happens at all.
    reader.timer1Timer(false, 10);
    EXPECT_TRUE(window.calls.empty());
    reader.timer1Timer(true, 10);
    EXPECT_EQ(window.title, "b");
}

TEST_F(ReaderTest, SwitchingOnShowsTheControlsThenSetsIntervalAndLabel) {
    reader.timerClick(true, 10);
    // Speed 10 gives 1000 ms and a label of 1 second, after the speed controls are shown.
    EXPECT_EQ(window.calls, (Calls{"show speed", "interval 1000", "labelT 1秒"}));
    window.calls.clear();
    reader.timerClick(false, 10);
    EXPECT_EQ(window.calls, Calls{"hide speed"});
}

TEST_F(ReaderTest, SpeedChangeUsesTheDecimalSeparator) {
    reader.setDecimalSeparator(",");
    reader.trackBarTChange(15);
    // Speed 15 gives 1500 ms, and the label is written with the separator that was set.
    EXPECT_EQ(window.calls, (Calls{"interval 1500", "labelT 1,5秒"}));
}

TEST_F(ReaderTest, TimerFailureStopsBeforeTheLabel) {
    window.timerAvailable = false;
    EXPECT_EQ(messageOf([&] { reader.timerClick(true, 10); }), "タイマーを取得できません");
    // The failure comes from the interval call, so no label is set.
    EXPECT_EQ(window.calls, (Calls{"show speed", "interval 1000"}));
}

TEST_F(ReaderTest, TimerFailureInATickKeepsTheStepButNotItsTitle) {
    load({"a", "b"});
    window.timerAvailable = false;
    EXPECT_EQ(messageOf([&] { reader.tickStep(10); }), "タイマーを取得できません");
    EXPECT_EQ(reader.position(), 1);
    EXPECT_EQ(window.calls.back(), "interval 1000");
}

} // namespace

namespace {

// A find or a go-to shows its place as a move of the slider by the user shows a line.
class ReachTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        // The long line has "needle" starting at 0-based byte 200, between two 200-byte runs.
        lines_ = {"zero", "one", longLine() + "needle" + longLine(), "three"};
        load(lines_);
    }
    std::vector<std::string> lines_;
};

TEST_F(ReachTest, AShortLineShowsWholeWithItsNumberAndThumb) {
    // A reach shows thumb, title and label even when the window is not told of a user move, and
    // gives the cause userMove.
    reader.reach({3, 2, 3});
    EXPECT_EQ(window.calls, (Calls{"thumb 3", "title three", "labelP 4行目"}));
    EXPECT_EQ(window.cause, qirt::Title::Cause::userMove);
    EXPECT_EQ(reader.position(), 3);
    EXPECT_EQ(reader.charOffset(), 0);
}

TEST_F(ReachTest, APlacePastTheFirstViewStartsTheView) {
    reader.reach({2, 200, 6});
    // The place at byte 200 becomes the 1-based offset 201, so the view begins at "needle".
    EXPECT_EQ(reader.charOffset(), 201);
    EXPECT_EQ(window.title, "needle" + longLine());
    EXPECT_EQ(window.labelP, "3行目");
    EXPECT_EQ(window.cause, qirt::Title::Cause::userMove);
}

TEST_F(ReachTest, APlaceInTheFirstViewLeavesTheLineWhole) {
    reader.reach({2, 10, 6});
    // Byte 10 is already inside the first view, so the offset stays at 0 and the line is shown
    // whole.
    EXPECT_EQ(reader.charOffset(), 0);
    EXPECT_EQ(window.title, lines_[2]);
}

TEST_F(ReachTest, TheSameLineAgainIsToldAgain) {
    reader.trackBarPMoved(1);
    window.calls.clear();
    reader.reach({1, 0, 3});
    EXPECT_EQ(window.calls, (Calls{"thumb 1", "title one", "labelP 2行目"}));
}

TEST_F(ReachTest, AFindGoesOnFromThePlaceWhileTheViewStays) {
    // For a line that fits the bar the find starts at −1, before the line's first byte.
    EXPECT_EQ(reader.findFrom(), (qirt::FindFrom{0, -1})) << "a line that fits the bar";
    reader.reach({2, 200, 6});
    EXPECT_EQ(reader.findFrom(), (qirt::FindFrom{2, 200}));
    reader.reach({2, 10, 6});
    EXPECT_EQ(reader.findFrom(), (qirt::FindFrom{2, 10})) << "the view at 0, the place at 10";
    reader.wheelStep(-Reader::kNotch);
    // After a notch the find starts from the view: charOffset − 1 as a 0-based byte.
    EXPECT_EQ(reader.findFrom(), (qirt::FindFrom{2, reader.charOffset() - 1})) << "the view's";
    reader.trackBarPMoved(0);
    EXPECT_EQ(reader.findFrom(), (qirt::FindFrom{0, -1}));
}

TEST_F(ReachTest, AutoAdvanceGoesOnFromThePlace) {
    reader.reach({2, 200, 6});
    reader.tickStep(10);
    EXPECT_EQ(reader.position(), 2);
    // Auto-advance goes on from 201 by one tick's 4 bytes.
    EXPECT_EQ(reader.charOffset(), 205);
}

TEST_F(ReachTest, ANewFileForgetsThePlace) {
    reader.reach({2, 10, 6});
    load(lines_);
    reader.trackBarPMoved(2);
    // After a reload, a long line shown whole gives a start of 0, not the place reached before.
    EXPECT_EQ(reader.findFrom(), (qirt::FindFrom{2, 0}));
}

} // namespace

namespace {

// An encoding chosen by hand: the same bytes read anew, on the same line.
class ReadAsTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        lines_ = {convert("一行目の文", "CP932"), convert("二行目の文", "CP932"),
                  "ab" +
                      convert(std::string(150, 'x') + "アイウエオカキクケコアイウエオカキクケコ" +
                                  std::string(200, 'x'),
                              "CP932")};
        load(lines_);
    }
    static qirt::Encoding named(const char* name) { return qirt::Encoding::fromDetectorName(name); }
    std::vector<std::string> lines_;
};

TEST_F(ReadAsTest, TheSameLineIsToldAgainWithItsNumber) {
    reader.trackBarPMoved(1);
    window.calls.clear();
    reader.readAs(named("EUC-JP"));
    // Reading anew tells the same line again with title and label, but with no thumb call.
    EXPECT_EQ(window.calls, (Calls{"title " + lines_[1], "labelP 2行目"}));
    EXPECT_EQ(window.cause, qirt::Title::Cause::userMove);
    EXPECT_EQ(reader.lines().encoding().name, "EUC-JP");
    EXPECT_TRUE(reader.lines().chosenByHand());
    // The detected encoding stays as it was, apart from the one chosen by hand.
    EXPECT_EQ(reader.lines().detectedEncoding().name, "CP932");
}

TEST_F(ReadAsTest, AutomaticReadsInTheDetectedEncodingAgain) {
    reader.readAs(named("EUC-JP"));
    reader.readAs(std::nullopt);
    EXPECT_EQ(reader.lines().encoding().name, "CP932");
    EXPECT_FALSE(reader.lines().chosenByHand());
}

TEST_F(ReadAsTest, TheViewStartsOnACharacterOfTheNewEncoding) {
    // The kana of the long line start at byte 152, two bytes each in Shift-JIS; read as
    // windows-1252 every byte is a character, and 13 notches of 12 bytes end on byte 155, the
    // second byte of a kana. Back in Shift-JIS the view starts on the next kana.
    reader.trackBarPMoved(2);
    reader.readAs(named("WINDOWS-1252"));
    for (int notch = 0; notch < 13; ++notch) {
        reader.wheelStep(-Reader::kNotch);
    }
    // Thirteen notches of 12 bytes give 156.
    ASSERT_EQ(reader.charOffset(), 156);
    reader.readAs(std::nullopt);
    // In Shift-JIS, byte 156 is a trail byte, so the view moves on by one to the next kana.
    EXPECT_EQ(reader.charOffset(), 157);
    EXPECT_EQ(window.title, reader.lines().lineAt(2).substr(156));
}

TEST_F(ReadAsTest, ANewFileIsReadInItsOwnEncodingAgain) {
    reader.readAs(named("EUC-JP"));
    load({convert("別の文", "CP932"), "two"});
    EXPECT_EQ(reader.lines().encoding().name, "CP932");
    EXPECT_FALSE(reader.lines().chosenByHand());
}

TEST_F(ReadAsTest, TextConvertedAsItLoadedStaysAsItIs) {
    // The FF FE mark and UTF-16LE text are converted to UTF-8 as they load, so a later readAs
    // changes neither the encoding nor the window.
    loadFile(reader, fileOfBytes("\xFF\xFE" + convert("一行目\r\n", "UTF-16LE")));
    window.calls.clear();
    reader.readAs(named("CP932"));
    EXPECT_EQ(reader.lines().encoding().name, "UTF-8");
    EXPECT_EQ(reader.lines().convertedFrom(), "UTF-16LE");
    EXPECT_TRUE(window.calls.empty());
}

TEST(ReadAsWithoutLines, DoesNothing) {
    FakeWindow window;
    Reader reader(window);
    // With no lines loaded, readAs calls nothing and the encoding stays UTF-8.
    reader.readAs(qirt::Encoding::cp932());
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(reader.lines().encoding().name, "UTF-8");
}

} // namespace

namespace {

// What a find starts from, whatever view the steps left: a row is a line, then the steps that
// move the view (a wheel delta, or 0 for a tick) before the find.
struct FindAfterSteps {
    const char* name;
    std::string line;
    std::vector<int> steps;
};

// Lets gtest print a case by its name.
void PrintTo(const FindAfterSteps& c, std::ostream* os) {
    *os << c.name;
}

// 140 bytes: a line a little too long for the bar, which twelve notches at once step past.
std::string lineOf140() {
    // Starts with 139 letters that hold no digit, then the one "0" at the end.
    return longLine().substr(0, 139) + "0";
}

// 35 Shift-JIS "０" (0x82 0x4F) and "あ", then "0": a query "0" is found only as ASCII.
std::string shiftJisLine() {
    std::string s;
    for (int i = 0; i < 35; ++i) {
        s += "\x82\x4f\x82\xa0";
    }
    return s + "0";
}

// Every row ends with the view still on the stepped line, which the test asserts.
const FindAfterSteps kFindAfterSteps[] = {
    {"WholeLine", longLine(), {}},
    {"ScrolledByTicks", longLine(), {0, 0, 0}},
    {"AtTheLastView",
     longLine(),
     {-Reader::kNotch, -Reader::kNotch, -Reader::kNotch, -Reader::kNotch, -Reader::kNotch,
      -Reader::kNotch, -Reader::kNotch}},
    // Twelve notches in one wheel message: the view starts past the line's end, and is empty.
    {"PastTheEndByManyNotches", lineOf140(), {0, 0, -12 * Reader::kNotch}},
    {"FarPastTheEnd", longLine(), {-100 * Reader::kNotch}},
    {"PastTheEndOfAShiftJisLine", shiftJisLine(), {0, 0, -12 * Reader::kNotch}},
    {"PastTheEndWithBlanks", "   " + lineOf140() + "      ", {0, -12 * Reader::kNotch}},
    {"BackAfterTicks", shiftJisLine(), {0, 0, 0, Reader::kNotch}},
};

class FindFromEveryView : public ReaderTest, public testing::WithParamInterface<FindAfterSteps> {};

TEST_P(FindFromEveryView, StartsInsideTheLineAndFindsOnlyWhatTheLinesHold) {
    const FindAfterSteps& c = GetParam();
    // The stepped line last, where a start past its text lies past all the lines' bytes.
    const std::vector<std::string> lines = {"0 first", "middle", c.line};
    // The last line has no CRLF, so its bytes are the last bytes of the file.
    loadFile(reader, fileOfBytes(lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2]));
    reader.trackBarPMoved(2);
    for (const int step : c.steps) {
        if (step == 0) {
            reader.tickStep(10);
        } else {
            reader.wheelStep(step);
        }
    }
    ASSERT_EQ(reader.position(), 2) << "the steps stay on the line";
    // The find start must lie between −1 and the trimmed line's length, whatever view the steps
    // left.
    const auto textSize = static_cast<std::int64_t>(qirt::trimmed(lines[2]).size());
    const qirt::FindFrom from = reader.findFrom();
    EXPECT_GE(from.at, -1);
    EXPECT_LE(from.at, textSize) << "charOffset " << reader.charOffset();
    const auto query = qirt::Query::inEncoding("0", reader.lines().encoding());
    ASSERT_TRUE(query);
    // In both directions the "0" must be found, and the match must end inside the trimmed text of
    // its line.
    for (const qirt::Direction direction : {qirt::Direction::forward, qirt::Direction::backward}) {
        const std::optional<qirt::Match> found =
            qirt::find(reader.lines(), *query, from, direction);
        ASSERT_TRUE(found);
        const auto size =
            static_cast<std::int64_t>(qirt::trimmed(reader.lines().lineAt(found->line)).size());
        EXPECT_LE(found->start + found->length, size) << "line " << found->line;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, FindFromEveryView, testing::ValuesIn(kFindAfterSteps),
                         [](const testing::TestParamInfo<FindAfterSteps>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// Whatever reads the lines on another thread is told before they go, while they are still
// there: at a load over them, and at each way they are lost.
struct LinesGoCase {
    const char* name;
    // Given another file to load.
    std::function<void(Reader&, const std::string&)> go;
};

void PrintTo(const LinesGoCase& c, std::ostream* os) {
    *os << c.name;
}

class LinesGo : public ReaderTest, public testing::WithParamInterface<LinesGoCase> {};

TEST_P(LinesGo, TheWindowIsToldWhileTheLinesAreStillThere) {
    load({"one", "two", "three"});
    std::vector<std::int64_t> countsWhenTold;
    // Records the line count each time the window is told, so the test sees both how often it is
    // called and that the lines are still there.
    window.onLinesGoing = [&] { countsWhenTold.push_back(reader.lines().count()); };
    const std::string other = file({"other"});
    (void)failureOf([&] { GetParam().go(reader, other); });
    EXPECT_EQ(countsWhenTold, (std::vector<std::int64_t>{3}));
}

const LinesGoCase kLinesGo[] = {
    {"ALoad", [](Reader& r, const std::string& other) { loadFile(r, other); }},
    {"ACopyForAWriterThatFailed", [](Reader& r, const std::string&) { r.letFileGo(false); }},
};

INSTANTIATE_TEST_SUITE_P(Ways, LinesGo, testing::ValuesIn(kLinesGo),
                         [](const testing::TestParamInfo<LinesGoCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// Lines let go as the window closes: whatever comes before the program ends finds no line.
TEST_F(ReaderTest, AfterAnUnloadNoStepReadsALine) {
    load({"one", longLine(), "three"});
    reader.trackBarPMoved(1);
    reader.wheelStep(-Reader::kNotch);
    window.calls.clear();
    reader.unload();
    // The notice comes before anything else the unload does.
    EXPECT_EQ(window.calls.front(), "lines going");
    EXPECT_EQ(reader.lines().count(), 0);
    EXPECT_EQ(reader.max(), 0);
    window.calls.clear();
    EXPECT_FALSE(reader.wheelStep(-Reader::kNotch));
    reader.timer1Timer(true, 10);
    reader.trackBarPChange(true);
    // With no lines, a wheel step returns false and ticks and slider changes reach the window not
    // at all.
    EXPECT_EQ(window.calls, Calls{});
}

} // namespace
