#include "conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <stdexcept>
#include <utility>

namespace qirt {
namespace {

iconv_t handle(void* p) {
    return static_cast<iconv_t>(p);
}

// iconv_open's failure value is the address -1: the one cast this needs.
void* invalidHandle() {
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
}

} // namespace

Conversion::Conversion(const std::string& from, const std::string& to)
    : cd_(iconv_open(to.c_str(), from.c_str())), shifts_(from.starts_with("ISO-2022")) {
    if (cd_ == invalidHandle()) {
        throw std::runtime_error("no conversion from " + from + " to " + to);
    }
}

Conversion::Conversion(Conversion&& other) noexcept
    : cd_(std::exchange(other.cd_, invalidHandle())), shifts_(other.shifts_) {}

Conversion& Conversion::operator=(Conversion&& other) noexcept {
    std::swap(cd_, other.cd_);
    std::swap(shifts_, other.shifts_);
    return *this;
}

Conversion::~Conversion() {
    if (cd_ != invalidHandle()) {
        iconv_close(handle(cd_));
    }
}

std::size_t Conversion::convert(std::string_view bytes, std::string& out,
                                std::string_view replacement, const Skip& skip) {
    iconv(handle(cd_), nullptr, nullptr, nullptr, nullptr); // a fresh start each time
    std::size_t replaced = 0;
    std::size_t done = 0;
    char buffer[4096];
    while (done < bytes.size()) {
        char* in = const_cast<char*>(bytes.data() + done); // iconv does not write its input
        std::size_t inLeft = bytes.size() - done;
        char* o = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(handle(cd_), &in, &inLeft, &o, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        done = bytes.size() - inLeft;
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        if (error == EINVAL) {
            break; // a character cut short at the end
        }
        // EILSEQ: step over what cannot be read, as a whole where it seems to be one. What the
        // converter holds back comes first; asking for it starts the converter afresh.
        if (!shifts_) {
            flush(out);
        }
        out.append(replacement);
        ++replaced;
        done += std::max<std::size_t>(1, skip(bytes, done));
    }
    flush(out);
    return replaced;
}

void Conversion::flush(std::string& out) {
    // Some converters (glibc's for windows-1255 and windows-1258) hold each character back in
    // case a combining mark follows; they give it up when asked for the end of the input.
    char buffer[64];
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(handle(cd_), nullptr, nullptr, &o, &outLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
}

namespace {

using namespace std::string_view_literals;

// The encoding of text in UTF-16 or UTF-32 that begins with its byte-order mark; empty for
// other text. UTF-32's little-endian mark begins as UTF-16's does, so it is asked first.
std::string unicodeByItsMark(std::string_view head) {
    if (head.starts_with("\xFF\xFE\0\0"sv)) {
        return "UTF-32LE";
    }
    if (head.starts_with("\0\0\xFE\xFF"sv)) {
        return "UTF-32BE";
    }
    if (head.starts_with("\xFF\xFE")) {
        return "UTF-16LE";
    }
    if (head.starts_with("\xFE\xFF")) {
        return "UTF-16BE";
    }
    return {};
}

// Japanese mail and news: 7-bit text that switches to the kanji sets by escape sequences.
// Read as bytes it is ASCII with the escapes in it, so it is told apart before anything else.
std::string iso2022JpOf(std::string_view head) {
    if (std::any_of(head.begin(), head.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return {};
    }
    // JIS X 0213's planes need the later form; it reads the older sets too.
    if (head.find("\x1B$(O") != std::string_view::npos ||
        head.find("\x1B$(Q") != std::string_view::npos ||
        head.find("\x1B$(P") != std::string_view::npos) {
        return "ISO-2022-JP-3";
    }
    if (head.find("\x1B$B") != std::string_view::npos ||
        head.find("\x1B$@") != std::string_view::npos ||
        head.find("\x1B$(D") != std::string_view::npos) {
        return "ISO-2022-JP-2";
    }
    return {};
}

} // namespace

std::string utf8Of(std::string_view bytes, const std::string& encoding) {
    const bool utf32 = encoding.starts_with("UTF-32");
    const std::size_t unit = utf32 ? 4 : encoding.starts_with("UTF-16") ? 2 : 1;
    // The mark, where there is one: a text read so by hand may have none.
    const std::size_t mark = unit > 1 && unicodeByItsMark(bytes) == encoding ? unit : 0;
    std::string text;
    Conversion(encoding, "UTF-8")
        .convert(bytes.substr(mark), text, "\xEF\xBF\xBD",
                 [unit](std::string_view, std::size_t) { return unit; });
    return text;
}

std::string encodingConvertedOnRead(std::string_view head) {
    std::string encoding = unicodeByItsMark(head);
    return encoding.empty() ? iso2022JpOf(head) : encoding;
}

bool isConvertedOnRead(std::string_view encoding) {
    return encoding.starts_with("UTF-16") || encoding.starts_with("UTF-32") ||
           encoding.starts_with("ISO-2022-JP");
}

} // namespace qirt
