// The reading engine as a state machine: the input is a program of loads, wheel deltas of any
// 16-bit value, ticks, the user's slider moves, widths from 0 to 10000, speeds and the
// "タイマー" switch. After every operation the state must still make sense: the position
// inside its range, the offset never negative, the title a slice of the current line, and no
// view that starts or ends inside a character of valid text.
#include "failure.h"
#include "fuzzing.h"
#include "linelist.h"
#include "nullwindow.h"
#include "reader.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// The window of the fuzzing: every interval the engine asks for must be one of its own.
class FuzzWindow : public NullWindow {
public:
    bool setTimerInterval(std::uint32_t ms) override {
        require(ms >= 20 && ms <= 2000);
        return true;
    }
};

// Reads the program one value at a time; past the end every value is 0.
class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    std::string_view bytes(std::size_t n) {
        n = std::min(n, size_ - std::min(at_, size_));
        const std::string_view s(reinterpret_cast<const char*>(data_) + at_, n);
        at_ += n;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool in(std::uint8_t b, int lo, int hi) {
    return b >= lo && b <= hi;
}

// How long the character at s[i] is when the text is read from its start by the encoding's
// own rules, written out independently of the engine; nothing when it is not valid there.
std::optional<std::size_t> charLength(const qirt::CharBoundary& boundary, std::string_view s,
                                      std::size_t i) {
    using Family = qirt::CharBoundary::Family;
    const auto at = [&](std::size_t k) {
        return k < s.size() ? static_cast<std::uint8_t>(s[k]) : std::uint8_t{0};
    };
    const std::uint8_t b = at(i);
    const std::size_t left = s.size() - i;
    switch (boundary.family()) {
    case Family::SingleByte:
        return 1;
    case Family::Utf8: {
        const std::size_t n = b < 0x80 ? 1 : in(b, 0xC2, 0xDF) ? 2 : in(b, 0xE0, 0xEF) ? 3 : 4;
        return n; // validity is checked on the whole line
    }
    case Family::DoubleByte:
        if (!boundary.isLeadByte(b)) {
            return 1;
        }
        return left >= 2 && at(i + 1) >= 0x40 && at(i + 1) != 0x7F ? std::optional<std::size_t>(2)
                                                                   : std::nullopt;
    case Family::EucJp:
        if (b < 0x80) {
            return 1;
        }
        if (b == 0x8E) {
            return left >= 2 && in(at(i + 1), 0xA1, 0xDF) ? std::optional<std::size_t>(2)
                                                          : std::nullopt;
        }
        if (b == 0x8F) {
            return left >= 3 && in(at(i + 1), 0xA1, 0xFE) && in(at(i + 2), 0xA1, 0xFE)
                       ? std::optional<std::size_t>(3)
                       : std::nullopt;
        }
        return in(b, 0xA1, 0xFE) && left >= 2 && in(at(i + 1), 0xA1, 0xFE)
                   ? std::optional<std::size_t>(2)
                   : std::nullopt;
    case Family::Gb18030:
        if (b < 0x80) {
            return 1;
        }
        if (!in(b, 0x81, 0xFE) || left < 2) {
            return std::nullopt;
        }
        if (in(at(i + 1), 0x30, 0x39)) {
            return left >= 4 && in(at(i + 2), 0x81, 0xFE) && in(at(i + 3), 0x30, 0x39)
                       ? std::optional<std::size_t>(4)
                       : std::nullopt;
        }
        return at(i + 1) >= 0x40 && at(i + 1) != 0x7F && at(i + 1) != 0xFF
                   ? std::optional<std::size_t>(2)
                   : std::nullopt;
    }
    return std::nullopt;
}

// For a line of valid text, whether offset k (from 0) is where a character begins, or the end.
bool startsACharacter(const qirt::Encoding& encoding, std::string_view line, std::size_t k) {
    if (encoding.boundary.family() == qirt::CharBoundary::Family::Utf8 && !isStrictUtf8(line)) {
        return true; // not valid text: no characters to keep whole
    }
    std::size_t i = 0;
    while (i < k) {
        const auto n = charLength(encoding.boundary, line, i);
        if (!n) {
            return true; // not valid text
        }
        i += *n;
    }
    if (i != k) {
        // k is inside a character, unless the line turns out not to be valid text after all.
        while (i < line.size()) {
            const auto n = charLength(encoding.boundary, line, i);
            if (!n) {
                return true;
            }
            i += *n;
        }
        return false;
    }
    return true;
}

void checkState(const qirt::Reader& reader, const FuzzWindow& window) {
    require(reader.position() >= 0 && reader.position() <= reader.max());
    require(reader.charOffset() >= 0);
    const qirt::LineContainer& lines = reader.lines();
    if (lines.count() == 0) {
        require(window.title.empty());
        return;
    }
    require(reader.max() == lines.count() - 1);
    const std::string_view line = lines.lineAt(reader.position());
    const std::string_view title = window.title;
    if (title.empty()) {
        return;
    }
    require(title.data() >= line.data() &&
            title.data() + title.size() <= line.data() + line.size());
    const auto start = static_cast<std::size_t>(title.data() - line.data());
    require(startsACharacter(lines.encoding(), line, start));
    require(startsACharacter(lines.encoding(), line, start + title.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzWindow window;
    bool timerChecked = false; // as in the window, "タイマー" starts unchecked
    int speed = 10;
    qirt::Reader reader(window);
    Program program(data, size);
    for (int steps = 0; steps < 200 && !program.done(); ++steps) {
        switch (program.byte() % 8) {
        case 0: {
            const std::string_view text = program.bytes(program.word() % 2048);
            try {
                reader.loadLines(std::make_unique<qirt::LineList>(qirt::LineList::fromBytes(text)));
            } catch (const qirt::Failure& e) {
                // Only an empty text fails, and it leaves everything as it was.
                require(qirt::LineList::fromBytes(text).count() == 0);
                require(e.message() == "リストのインデックスが範囲を超えています (0)");
            }
            break;
        }
        case 1:
            reader.wheelStep(static_cast<std::int16_t>(program.word()));
            break;
        case 2:
            reader.timer1Timer(timerChecked, speed);
            break;
        case 3:
            reader.trackBarPMoved(program.word() % (reader.max() + 1));
            break;
        case 4:
            reader.outerWidthChanged(program.word() % 10001);
            break;
        case 5:
            speed = 1 + program.byte() % 20;
            reader.trackBarTChange(speed);
            break;
        case 6:
            timerChecked = !timerChecked;
            reader.timerClick(timerChecked, speed);
            break;
        default:
            reader.wheelStep(program.byte() % 2 == 0 ? -qirt::Reader::kNotch
                                                     : qirt::Reader::kNotch);
            break;
        }
        checkState(reader, window);
    }
    return 0;
}
