// Any bytes decoded for display in each encoding the program reads: the result is always
// valid UTF-8, and bytes that are not text in the encoding show as U+FFFD.
#include "encoding.h"
#include "fuzzing.h"
#include "textdecoder.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <string_view>

namespace {

const std::array<qirt::Encoding, 8>& encodings() {
    static const std::array<qirt::Encoding, 8> all = {
        qirt::Encoding::utf8(),
        qirt::Encoding::cp932(),
        qirt::Encoding::fromDetectorName("EUC-JP"),
        qirt::Encoding::fromDetectorName("GB18030"),
        qirt::Encoding::fromDetectorName("BIG5"),
        qirt::Encoding::fromDetectorName("EUC-KR"),
        qirt::Encoding::fromDetectorName("WINDOWS-1252"),
        qirt::Encoding::fromDetectorName("KOI8-R"),
    };
    return all;
}

// Whether bytes hold a sequence that is not UTF-8, a character cut short at the very end aside.
bool hasInvalidUtf8(std::string_view bytes) {
    if (isStrictUtf8(bytes)) {
        return false;
    }
    for (std::size_t cut = 1; cut <= 3 && cut <= bytes.size(); ++cut) {
        const std::string_view head = bytes.substr(0, bytes.size() - cut);
        if (!isStrictUtf8(head)) {
            continue;
        }
        // The tail is a character cut short if some continuation makes it whole.
        for (int c = 0x80; c <= 0xBF; ++c) {
            std::string whole(bytes.substr(head.size()));
            whole.push_back(static_cast<char>(c));
            for (int more = 0; more < 3 && !isStrictUtf8(whole); ++more) {
                whole.push_back('\x80');
            }
            if (isStrictUtf8(whole)) {
                return false;
            }
        }
    }
    return true;
}

// Whether iconv, on its own and strictly, finds a byte sequence that is not text in the
// encoding. A character cut short at the very end does not count: the decoder leaves it out.
bool hasInvalidSequence(const std::string& encoding, std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    require(cd != reinterpret_cast<iconv_t>(-1)); // NOLINT(performance-no-int-to-ptr)
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool invalid = false;
    while (inLeft > 0) {
        std::array<char, 4096> out{};
        char* o = out.data();
        std::size_t outLeft = out.size();
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno != E2BIG) {
            invalid = errno == EILSEQ;
            break;
        }
    }
    iconv_close(cd);
    return invalid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const qirt::Encoding& encoding = encodings()[data[0] % encodings().size()];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    qirt::TextDecoder decoder(encoding);
    const std::string shown = decoder.toUtf8(bytes);
    require(isStrictUtf8(shown));
    const bool invalid =
        encoding.name == "UTF-8" ? hasInvalidUtf8(bytes) : hasInvalidSequence(encoding.name, bytes);
    if (invalid) {
        require(shown.find("\xEF\xBF\xBD") != std::string::npos);
    }
    // The decoder starts afresh each time: the same bytes give the same text.
    require(decoder.toUtf8(bytes) == shown);
    return 0;
}
