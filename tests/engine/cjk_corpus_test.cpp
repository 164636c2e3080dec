// Real Japanese, Chinese and Korean text (data/cjk, made by scripts/cjk-data from Debian's
// documentation and translations) in every encoding it is written in: each file must read
// back as the text it was made from.
#include "cjkcorpus.h"
#include "encoding.h"
#include "engineutil.h"
#include "textdecoder.h"

#include <gtest/gtest.h>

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

} // namespace
