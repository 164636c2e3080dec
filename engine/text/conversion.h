#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qirt {

// One iconv conversion from one encoding to another, that reads on past what it cannot read.
// Move-only; it owns its converter.
class Conversion {
public:
    // How many bytes to step over at index k of bytes, where a sequence cannot be read.
    using Skip = std::function<std::size_t(std::string_view bytes, std::size_t k)>;

    // Fails with std::runtime_error when iconv has no such conversion.
    Conversion(const std::string& from, const std::string& to);
    Conversion(Conversion&& other) noexcept;
    Conversion& operator=(Conversion&& other) noexcept;
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    ~Conversion();

    // Appends bytes, converted, to out. Each sequence that cannot be read is stepped over by
    // skip and stands as replacement in out; returns how many did. A sequence cut short at the
    // very end is left out. Every character read comes out, the last one too. An encoding that
    // shifts between character sets stays in its set across a sequence that it cannot read.
    std::size_t convert(std::string_view bytes, std::string& out, std::string_view replacement,
                        const Skip& skip);

private:
    void flush(std::string& out);

    void* cd_; // iconv_t
    // An encoding that shifts between character sets (ISO-2022) keeps its set across a byte
    // that it cannot read: a start afresh would read the rest of a kanji run as ASCII.
    bool shifts_;
};

// Text that is converted as it is read is read as the UTF-8 text that it makes, without a
// byte-order mark, so that its lines, lengths and steps count the bytes of that text as for
// any UTF-8 file, and no view can cut a character or an escape sequence. A unit that is no
// character (half a surrogate pair, a number past U+10FFFF, a byte outside the kanji set)
// reads as U+FFFD, and bytes left over at the end are left out.
std::string utf8Of(std::string_view bytes, const std::string& encoding);
// The encoding of a text that is read converted (UTF-16 or UTF-32 with its byte-order mark,
// ISO-2022-JP), told from its first bytes; empty for text read as it lies.
std::string encodingConvertedOnRead(std::string_view head);
// Whether text in the encoding of that name is converted as it is read.
bool isConvertedOnRead(std::string_view encoding);

} // namespace qirt
