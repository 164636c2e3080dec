// Real Japanese, Chinese and Korean text (data/cjk, made by scripts/cjk-data from Debian's
// documentation and translations) in every encoding it is written in: each file must read
// back as the text it was made from.
#include "encoding.h"
#include "textdecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iconv.h>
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

std::string converted(const std::string& utf8, const std::string& to) {
    iconv_t cd = iconv_open(to.c_str(), "UTF-8");
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) {
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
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
        bytes = converted(utf8, file.encoding);
        ASSERT_FALSE(bytes.empty()) << "the text does not fit " << file.encoding;
    }
    const qirt::Encoding found = qirt::detectEncoding(bytes);
    qirt::TextDecoder decoder(found);
    EXPECT_EQ(decoder.toUtf8(bytes), expected) << "read as " << found.name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CjkCorpus, testing::ValuesIn(corpus()),
                         [](const auto& info) { return info.param.name; });

} // namespace
