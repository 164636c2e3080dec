#include "finder.h"

#include "conversion.h"
#include "linecontainer.h"
#include "text.h"

#include <algorithm>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qirt {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// How much text is searched between two looks at the stop flag.
constexpr std::ptrdiff_t kBlock = std::ptrdiff_t{1} << 20;

bool isAsciiLetter(unsigned char b) noexcept {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The query's first and last bytes are compared 16 places at a time, and only where both match
// are the bytes between; so a byte that is frequent in the text (a lead byte of kana) costs
// little unless the other end is frequent with it.
template <class Accept>
const char* scanForward(const Query& q, const char* from, const char* to, const char* dataEnd,
                        Accept&& accept) {
    const auto n = static_cast<std::ptrdiff_t>(q.size());
    // Places from `last` on have no room for the query before the end of the data.
    const char* last = std::min(to, dataEnd - n + 1);
    const char* p = from;
#ifdef __SSE2__
    const __m128i firstByte = _mm_set1_epi8(static_cast<char>(q.byteAt(0)));
    const __m128i firstFold = _mm_set1_epi8(static_cast<char>(q.foldAt(0)));
    const __m128i lastByte = _mm_set1_epi8(static_cast<char>(q.byteAt(q.size() - 1)));
    const __m128i lastFold = _mm_set1_epi8(static_cast<char>(q.foldAt(q.size() - 1)));
    for (; last - p >= 16; p += 16) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), firstFold);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1)), lastFold);
        auto bits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, firstByte), _mm_cmpeq_epi8(b, lastByte))));
        while (bits != 0) {
            const char* candidate = p + __builtin_ctz(bits);
            if (q.matchesAt(candidate) && accept(candidate)) {
                return candidate;
            }
            bits &= bits - 1;
        }
    }
#endif
    for (; p < last; ++p) {
        if (q.matchesAt(p) && accept(p)) {
            return p;
        }
    }
    return nullptr;
}

// Finds in the contiguous text of the lines, mapping each byte match back to its line.
class Search {
public:
    Search(const LineContainer& lines, const Query& query, const std::atomic<bool>* stop)
        : lines_(lines), query_(query), stop_(stop) {
        const std::string_view firstLine = lines.lineAt(0);
        const std::string_view lastLine = lines.lineAt(lines.count() - 1);
        begin_ = firstLine.data();
        end_ = lastLine.data() + lastLine.size();
    }

    const char* begin() const noexcept { return begin_; }
    const char* end() const noexcept { return end_; }

    // The first accepted match that starts in [from, to), or nullptr.
    const char* first(const char* from, const char* to) {
        for (const char* block = from; block < to; block += std::min(kBlock, to - block)) {
            if (stopped()) {
                return nullptr;
            }
            const char* blockEnd = block + std::min(kBlock, to - block);
            const char* p = scanForward(query_, block, blockEnd, end_,
                                        [this](const char* c) { return accepted(c); });
            if (p != nullptr) {
                return p;
            }
        }
        return nullptr;
    }

    // The last accepted match that starts in [from, to), or nullptr: blocks from the back,
    // each searched forward to its last match.
    const char* last(const char* from, const char* to) {
        for (const char* blockEnd = to; blockEnd > from;) {
            if (stopped()) {
                return nullptr;
            }
            const char* block = blockEnd - std::min(kBlock, blockEnd - from);
            const char* found = nullptr;
            scanForward(query_, block, blockEnd, end_, [this, &found](const char* c) {
                if (accepted(c)) {
                    found = c;
                }
                return false;
            });
            if (found != nullptr) {
                return found;
            }
            blockEnd = block;
        }
        return nullptr;
    }

    bool stopped() const noexcept {
        return stop_ != nullptr && stop_->load(std::memory_order_relaxed);
    }

    // The line that holds p: the last whose first byte is at or before it.
    std::int64_t lineOf(const char* p) const {
        std::int64_t low = 0;
        std::int64_t high = lines_.count() - 1;
        while (low < high) {
            const std::int64_t mid = low + (high - low + 1) / 2;
            if (lines_.lineAt(mid).data() <= p) {
                low = mid;
            } else {
                high = mid - 1;
            }
        }
        return low;
    }

    Match matchAt(const char* p) const {
        const std::int64_t line = lineOf(p);
        const std::string_view text = trimmed(lines_.lineAt(line));
        return {line, p - text.data(), static_cast<std::int64_t>(query_.size())};
    }

private:
    // A match of bytes counts where it lies in a line's trimmed text and starts a character.
    bool accepted(const char* p) const {
        const std::string_view text = trimmed(lines_.lineAt(lineOf(p)));
        const auto n = static_cast<std::ptrdiff_t>(query_.size());
        if (p < text.data() || p + n > text.data() + text.size()) {
            return false;
        }
        const std::int64_t position = p - text.data() + 1;
        return lines_.encoding().boundary.align(text, position) == position;
    }

    const LineContainer& lines_;
    const Query& query_;
    const std::atomic<bool>* stop_;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
};

} // namespace

std::optional<Query> Query::inEncoding(std::string_view typed, const Encoding& encoding) {
    if (typed.find(kReplacementCharacter) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string bytes;
    if (encoding.name == "UTF-8") {
        bytes = typed;
    } else {
        // The typed text is valid UTF-8: what fails here is a character the encoding lacks.
        Conversion conversion("UTF-8", encoding.name);
        if (conversion.convert(typed, bytes, "",
                               [](std::string_view, std::size_t) { return std::size_t{1}; }) != 0) {
            return std::nullopt;
        }
    }
    Query q;
    q.bytes_.assign(bytes.begin(), bytes.end());
    q.folds_.assign(bytes.size(), 0);
    // Only a letter that is a character of its own folds: in Shift-JIS "ア" is 0x83 0x41, and
    // its 0x41 must not match 0x61.
    for (std::size_t k = 0; k < bytes.size();) {
        const std::size_t length = encoding.boundary.charLength(bytes, k);
        if (length == 1 && isAsciiLetter(q.bytes_[k])) {
            q.bytes_[k] |= 0x20;
            q.folds_[k] = 0x20;
        }
        k += length;
    }
    return q;
}

std::optional<Match> find(const LineContainer& lines, const Query& query, FindFrom from,
                          Direction direction, const std::atomic<bool>* stop) {
    if (query.empty() || lines.count() == 0) {
        return std::nullopt;
    }
    Search search(lines, query, stop);
    const std::string_view text = trimmed(lines.lineAt(from.line));
    // A view scrolled past the line's end starts at its end: no byte past the lines is looked at.
    from.at = std::clamp<std::int64_t>(from.at, -1, static_cast<std::int64_t>(text.size()));
    const char* found = nullptr;
    if (direction == Direction::forward) {
        // Matches start after the byte `at`, or after the line's text; then from the top.
        const char* after = from.at < 0 ? text.data() + text.size() : text.data() + from.at + 1;
        found = search.first(after, search.end());
        if (found == nullptr) {
            found = search.first(search.begin(), after);
        }
    } else {
        const char* before = from.at < 0 ? text.data() : text.data() + from.at;
        found = search.last(search.begin(), before);
        if (found == nullptr) {
            found = search.last(before, search.end());
        }
    }
    if (found == nullptr || search.stopped()) {
        return std::nullopt;
    }
    return search.matchAt(found);
}

std::optional<std::int64_t> goToLine(std::string_view typed, std::int64_t lineCount) {
    if (lineCount <= 0) {
        return std::nullopt;
    }
    // Full-width digits and percent sign, as an input method gives them, read as ASCII.
    std::string ascii;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed.compare(i, 2, "\xEF\xBC") == 0 && i + 2 < typed.size()) {
            const auto third = static_cast<unsigned char>(typed[i + 2]);
            if (third >= 0x90 && third <= 0x99) {
                ascii += static_cast<char>('0' + (third - 0x90));
                i += 2;
                continue;
            }
            if (third == 0x85) {
                ascii += '%';
                i += 2;
                continue;
            }
        }
        ascii += typed[i];
    }
    const std::string_view s = trimmed(ascii);
    const bool percent = !s.empty() && s.back() == '%';
    const std::string_view digits = trimmed(percent ? s.substr(0, s.size() - 1) : s);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Saturates: a number past any line is the last line.
    constexpr std::int64_t kCap = std::numeric_limits<std::int64_t>::max() / 100;
    std::int64_t n = 0;
    for (const char c : digits) {
        n = std::min(kCap, n * 10 + (c - '0'));
    }
    const std::int64_t last = lineCount - 1;
    if (percent) {
        // Lines number at most 2^31, so a hundred times the last fits easily.
        return (std::min<std::int64_t>(n, 100) * last + 50) / 100;
    }
    return std::clamp<std::int64_t>(n - 1, 0, last);
}

} // namespace qirt
