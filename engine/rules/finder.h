#pragma once

#include "encoding.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qirt {

class LineContainer;

// A text to find, in the encoding of the lines that it is matched against. Its ASCII letters
// match either case; every other byte matches itself.
class Query {
public:
    // The typed text (UTF-8) as the encoding writes it. Nothing when the encoding cannot write
    // a character of it, or when it holds U+FFFD, which stands for bytes that read as nothing.
    static std::optional<Query> inEncoding(std::string_view typed, const Encoding& encoding);

    std::size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }
    // Whether the query's bytes match at p, which has size() bytes.
    bool matchesAt(const char* p) const noexcept {
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            if ((static_cast<unsigned char>(p[i]) | folds_[i]) != bytes_[i]) {
                return false;
            }
        }
        return true;
    }
    // The byte at i, lower case where it is a letter, and what a byte is ORed with to match it.
    unsigned char byteAt(std::size_t i) const noexcept { return bytes_[i]; }
    unsigned char foldAt(std::size_t i) const noexcept { return folds_[i]; }

private:
    std::basic_string<unsigned char> bytes_;
    // 0x20 where the byte is a one-byte ASCII letter, 0 elsewhere (a trail byte included).
    std::basic_string<unsigned char> folds_;
};

enum class Direction { forward, backward };

// Where a find starts: a line, and a byte of its trimmed text (from 0). Forward, places that
// start after that byte come first; backward, places that start before it. A byte of -1 stands
// for the whole line, in view: the other lines come first, then the line itself. A byte at or
// past the text's end stands for its end.
struct FindFrom {
    std::int64_t line = 0;
    std::int64_t at = -1;
    friend bool operator==(const FindFrom&, const FindFrom&) = default;
};

// A place found: its line, and its first byte and length in the line's trimmed text.
struct Match {
    std::int64_t line = 0;
    std::int64_t start = 0;
    std::int64_t length = 0;
    friend bool operator==(const Match&, const Match&) = default;
};

// The first place from `from` on, in `direction`, where `query` matches a whole run of
// characters of a line's trimmed text, starting where a character starts in the lines'
// encoding. Past the last line it goes on from line 0, and before line 0 from the last line,
// until it comes back round to `from`. Nothing when there is no such place, or when `stop`
// was set meanwhile, which it reads between blocks of a megabyte. It only reads the lines, so it
// may run on another thread while nothing changes them.
std::optional<Match> find(const LineContainer& lines, const Query& query, FindFrom from,
                          Direction direction, const std::atomic<bool>* stop = nullptr);

// The line (from 0) that a typed go-to asks for: "N" is line N counted from 1, "N%" the line
// N percent of the way from the first to the last, with full-width digits and "％" as well.
// Out of range clamps to the ends. Nothing for anything else, or with no lines.
std::optional<std::int64_t> goToLine(std::string_view typed, std::int64_t lineCount);

} // namespace qirt
