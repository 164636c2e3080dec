// Real Japanese, Chinese and Korean text (data/cjk, made by scripts/cjk-data from Debian's
// documentation and translations) in every encoding it is written in: each file must read
// back as the text it was made from.
#include "cjkcorpus.h"
#include "detection.h"
#include "encoding.h"
#include "engineutil.h"
#include "linelist.h"
#include "textdecoder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

class CjkCorpus : public testing::TestWithParam<CorpusFile> {};

TEST_P(CjkCorpus, ReadsRight) {
    const CorpusFile& file = GetParam();
    const std::string utf8 = file.crlf ? withCrLf(file.utf8) : file.utf8;
    std::string bytes;
    std::string expected = utf8;
    if (file.encoding == "UTF-8-BOM") {
        bytes = "\xEF\xBB\xBF" + utf8;
        expected = bytes;
    } else {
        bytes = convert(utf8, file.encoding.c_str());
    }
    const qirt::Encoding found = qirt::detectEncoding(bytes);
    qirt::TextDecoder decoder(found);
    EXPECT_EQ(decoder.toUtf8(bytes), expected) << "read as " << found.name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CjkCorpus, testing::ValuesIn(cjkCorpus()),
                         [](const auto& info) { return info.param.name; });

// The same texts in the encodings that are converted as they load: UTF-16 and UTF-32 with
// their marks, and the Japanese ones in ISO-2022-JP where it can write them (not beyond JIS X
// 0208). Each reads as the lines of its UTF-8 text.
struct ConvertedCase {
    const char* name;
    const char* encoding;
    std::string mark;
    const char* only; // the texts' prefix, or "" for all
};

class ConvertedCorpus : public testing::TestWithParam<ConvertedCase> {};

TEST_P(ConvertedCorpus, ReadsAsItsUtf8Text) {
    const ConvertedCase& c = GetParam();
    int read = 0;
    for (const CorpusFile& file : cjkCorpus()) {
        if (file.encoding != "UTF-8" || file.name.rfind(c.only, 0) != 0) {
            continue;
        }
        std::string bytes;
        try {
            bytes = c.mark + convert(file.utf8, c.encoding);
        } catch (const std::runtime_error&) {
            continue; // a character that the encoding cannot write
        }
        const qirt::LineList list = qirt::LineList::fromBytes(bytes);
        EXPECT_EQ(allLines(list), allLines(qirt::LineList::fromBytes(file.utf8))) << file.name;
        EXPECT_EQ(list.encoding().name, "UTF-8") << file.name;
        ++read;
    }
    EXPECT_GT(read, 100);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Corpus, ConvertedCorpus,
    testing::Values(ConvertedCase{"Utf16LittleEndian", "UTF-16LE", "\xFF\xFE"s, ""},
                    ConvertedCase{"Utf16BigEndian", "UTF-16BE", "\xFE\xFF"s, ""},
                    ConvertedCase{"Utf32LittleEndian", "UTF-32LE", "\xFF\xFE\0\0"s, ""},
                    ConvertedCase{"Utf32BigEndian", "UTF-32BE", "\0\0\xFE\xFF"s, ""},
                    ConvertedCase{"Iso2022Jp", "ISO-2022-JP", "", "ja_"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
