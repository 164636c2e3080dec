/*
 * Checks that TextDecoder turns single-byte code pages into UTF-8 without losing a character,
 * whether it stands at the end of the input, before a plain letter, or before a byte the code page
 * cannot read. A few hand-written examples come first. Then, for each listed code page, every byte
 * from 0x80 to 0xFF is decoded in those three places and compared with reference, which is glibc's
 * iconv run over the whole input and then flushed. The first byte that reference cannot read
 * serves as the unreadable byte, and it is expected to come out as U+FFFD.
 */
#include "encoding.h"
#include "textdecoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iconv.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qirt::CharBoundary;
using qirt::Encoding;
using qirt::TextDecoder;

// A character at the end of a line, before a plain letter and before a byte the code page
// cannot read: each comes out whole. Converters that hold a character back for a combining
// mark (windows-1255, windows-1258) lost it at the end and before the unreadable byte.
struct Example {
    // name labels the case in test names and failure output; bytes are the input in encoding, and
    // utf8 is the exact text expected.
    const char* name;
    const char* encoding;
    std::string bytes;
    std::string utf8;
};

void PrintTo(const Example& e, std::ostream* os) {
    *os << e.name;
}

class ConversionExample : public testing::TestWithParam<Example> {};

TEST_P(ConversionExample, KeepsEveryCharacter) {
    const Example& e = GetParam();
    EXPECT_EQ(TextDecoder(Encoding{e.encoding, CharBoundary::singleByte()}).toUtf8(e.bytes),
              e.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ConversionExample,
    testing::Values(Example{"HebrewAtTheEnd", "WINDOWS-1255", "\xE0\xE1", "\u05D0\u05D1"},
                    Example{"VietnameseAtTheEnd", "WINDOWS-1258", "abc", "abc"},
                    Example{"HebrewBeforeAnUnreadableByte", "WINDOWS-1255", "\xE0\xFF",
                            "\u05D0\uFFFD"},
                    Example{"LatinAtTheEnd", "WINDOWS-1252", "caf\xE9", "caf\u00E9"}),
    [](const testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

// The code page's text for bytes as glibc's iconv gives it when told where the input ends, or
// nothing where it cannot read them.
std::optional<std::string> reference(const char* encoding, const std::string& bytes) {
    // An encoding name that iconv_open does not know gives nothing for every byte, so the test
    // finds no readable byte and stops at its ASSERT_FALSE.
    const iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        return std::nullopt;
    }
    // Leaves room for eight output bytes per input byte plus 16; if the text outgrew that, iconv
    // would fail and the bytes would count as unreadable.
    std::string out(bytes.size() * 8 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    // The second call, with no input, flushes a character the converter still holds back for a
    // combining mark; without it, such a character would be missing from the reference, which is
    // exactly the loss the decoder is checked for.
    const bool read = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1) &&
                      iconv(cd, nullptr, nullptr, &o, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!read) {
        return std::nullopt;
    }
    // Trims the buffer to the bytes iconv actually wrote.
    out.resize(out.size() - outLeft);
    return out;
}

// Every single-byte code page that the detector can name and glibc converts.
class EveryCodePage : public testing::TestWithParam<const char*> {};

TEST_P(EveryCodePage, KeepsEveryCharacterAloneBeforeALetterAndBeforeAnUnreadableByte) {
    const char* encoding = GetParam();
    TextDecoder decoder(Encoding{encoding, CharBoundary::singleByte()});
    std::optional<char> unreadable;
    std::vector<char> readable;
    // Sorts the bytes into those iconv reads alone and the first one it cannot read; later
    // unreadable bytes are ignored.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char c = static_cast<char>(b);
        if (reference(encoding, std::string(1, c))) {
            readable.push_back(c);
        } else if (!unreadable) {
            unreadable = c;
        }
    }
    ASSERT_FALSE(readable.empty()) << "glibc has no converter for " << encoding;
    for (const char c : readable) {
        const std::string alone(1, c);
        // Dereferencing is sound because only bytes that had a reference were pushed into
        // readable.
        const std::string whole = *reference(encoding, alone);
        ASSERT_FALSE(whole.empty()) << encoding << " byte " << int(static_cast<unsigned char>(c));
        EXPECT_EQ(decoder.toUtf8(alone), whole)
            << "alone, byte " << int(static_cast<unsigned char>(c));
        EXPECT_EQ(decoder.toUtf8(alone + "a"), whole + "a")
            << "before a letter, byte " << int(static_cast<unsigned char>(c));
        // A code page that reads every byte has no unreadable byte, and this third check is
        // skipped.
        if (unreadable) {
            EXPECT_EQ(decoder.toUtf8(alone + *unreadable), whole + "\uFFFD")
                << "before an unreadable byte, byte " << int(static_cast<unsigned char>(c));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SingleByte, EveryCodePage,
                         testing::Values("ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4",
                                         "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
                                         "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-13",
                                         "ISO-8859-15", "ISO-8859-16", "WINDOWS-1250",
                                         "WINDOWS-1251", "WINDOWS-1252", "WINDOWS-1253",
                                         "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256",
                                         "WINDOWS-1257", "WINDOWS-1258", "KOI8-R", "KOI8-U",
                                         "IBM852", "IBM855", "IBM862", "IBM865", "IBM866",
                                         "MAC-CENTRALEUROPE", "MAC-CYRILLIC", "TIS-620"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names take only letters, digits and underscores, so
                             // "ISO-8859-1" becomes "ISO_8859_1".
                             std::string name;
                             for (const char* p = info.param; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

} // namespace
