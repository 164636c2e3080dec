#pragma once

#include "lineindex.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QIRT_X86 1
#endif

namespace qirt {

// The split of a file's bytes into lines: the scan for line ends, the hot loop of every load,
// and the splitter that records where each line starts.

// Calls on(pos, byte) for each CR, LF and NUL in base[from, to), in order, until it returns
// false. This is the hot loop of a load: it runs over every byte of the file.
template <class On>
bool scanPortable(const char* base, std::uint64_t from, std::uint64_t to, On& on) {
    for (std::uint64_t i = from; i < to; ++i) {
        const char c = base[i];
        if ((c == '\r' || c == '\n' || c == '\0') && !on(i, c)) {
            return false;
        }
    }
    return true;
}

#ifdef QIRT_X86
template <class On>
__attribute__((target("avx2"))) bool scanAvx2(const char* base, std::uint64_t from,
                                              std::uint64_t to, On& on) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i nul = _mm256_setzero_si256();
    std::uint64_t i = from;
    for (; i + 32 <= to; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + i));
        const __m256i hit =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf)),
                            _mm256_cmpeq_epi8(v, nul));
        auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit));
        while (bits != 0) {
            const std::uint64_t pos = i + static_cast<std::uint64_t>(__builtin_ctz(bits));
            if (!on(pos, base[pos])) {
                return false;
            }
            bits &= bits - 1;
        }
    }
    return scanPortable(base, i, to, on);
}
#endif

template <class On> bool scan(const char* base, std::uint64_t from, std::uint64_t to, On& on) {
#ifdef QIRT_X86
    if (__builtin_cpu_supports("avx2")) {
        return scanAvx2(base, from, to, on);
    }
#endif
    return scanPortable(base, from, to, on);
}

// Splits text into lines: records where each line starts after a break. A line ends at CR,
// LF or CR LF; the first NUL ends the text. base[i] is the text's byte origin + i (wrapping),
// so that a copy of a piece of the text can be split where it lies.
class Splitter {
public:
    Splitter(const char* base, LineIndex& starts, std::int64_t maxLines, std::uint64_t origin = 0)
        : base_(base), starts_(starts), maxLines_(maxLines), origin_(origin) {}

    // Splits bytes [from, to); false once a NUL has ended the text or there are too many
    // lines. A range starts a line, or follows the range split before it.
    bool split(std::uint64_t from, std::uint64_t to) {
        auto on = [this](std::uint64_t pos, char c) { return onBreak(pos, c); };
        if (scan(base_, from, to, on)) {
            end_ = origin_ + to;
            return true;
        }
        return false;
    }
    // Where the text split so far ends: the end of the last range, or its NUL, as an offset
    // into the text.
    std::uint64_t end() const { return end_; }
    bool tooManyLines() const { return starts_.size() > maxLines_ + 1; }

private:
    bool onBreak(std::uint64_t pos, char c) {
        if (c == '\0') {
            end_ = origin_ + pos;
            return false;
        }
        // The CR before this LF pushed pos: a range starts a line or follows this splitter's last.
        if (c == '\n' && pos != 0 && base_[pos - 1] == '\r') {
            starts_.setBack(origin_ + pos + 1);
            return true;
        }
        starts_.push(origin_ + pos + 1);
        // One over the limit may still be a final line end; more is a failure for sure.
        return !tooManyLines();
    }

    const char* base_;
    LineIndex& starts_;
    std::int64_t maxLines_;
    std::uint64_t origin_;
    std::uint64_t end_ = 0;
};

} // namespace qirt
