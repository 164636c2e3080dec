// Real Japanese, Chinese and Korean text (data/cjk, made by scripts/cjk-data from Debian's
// documentation and translations) in every encoding it is written in: each file must read
// back as the text it was made from.
#include "encoding.h"
#include "engineutil.h"
#include "textdecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct CorpusFile {
    std::string name;     // for the test's name
    std::string utf8;     // the text, as it was made
    std::string encoding; // as iconv names it; "UTF-8-BOM" for UTF-8 with a byte-order mark
    bool crlf;            // lines end in CR LF
};

void PrintTo(const CorpusFile& file, std::ostream* os) {
    *os << file.name;
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<CorpusFile> corpus() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> encodings = {
        {"ja-", {"CP932", "EUC-JP"}},
        {"zh-cn-", {"GB18030"}},
        {"zh-tw-", {"BIG5"}},
        {"ko-", {"CP949"}},
    };
    std::vector<CorpusFile> files;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(QIRT_TEST_DATA "/cjk")) {
        paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        const std::string stem = path.stem().string();
        std::string base;
        for (const char c : stem) {
            base += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        const std::string text = slurp(path);
        files.push_back({base + "_UTF8", text, "UTF-8", false});
        files.push_back({base + "_UTF8BOM", text, "UTF-8-BOM", false});
        for (const auto& [prefix, names] : encodings) {
            if (stem.rfind(prefix, 0) != 0) {
                continue;
            }
            for (const std::string& name : names) {
                std::string id = name;
                id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
                files.push_back({base + "_" + id, text, name, name == "CP932"});
            }
        }
    }
    return files;
}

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

INSTANTIATE_TEST_SUITE_P(Corpus, CjkCorpus, testing::ValuesIn(corpus()),
                         [](const auto& info) { return info.param.name; });

} // namespace
