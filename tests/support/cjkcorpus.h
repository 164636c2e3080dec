#pragma once

// Real Japanese, Chinese and Korean text (tests/engine/data/cjk, made by scripts/cjk-data from
// Debian's documentation and translations), each in every encoding it is written in.

#include "engineutil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct CorpusFile {
    std::string name;     // for the test's name
    std::string utf8;     // the text, as it was made
    std::string encoding; // as iconv names it; "UTF-8-BOM" for UTF-8 with a byte-order mark
    bool crlf;            // lines end in CR LF
};

inline void PrintTo(const CorpusFile& file, std::ostream* os) {
    *os << file.name;
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<CorpusFile> cjkCorpus() {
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

// The bytes of a corpus file: its text in its encoding, with CR LF for code page 932.
inline std::string corpusBytes(const CorpusFile& file) {
    const std::string utf8 = file.crlf ? withCrLf(file.utf8) : file.utf8;
    return file.encoding == "UTF-8-BOM" ? "\xEF\xBB\xBF" + utf8
                                        : convert(utf8, file.encoding.c_str());
}

// The name of the encoding that the file must be read in, as the engine names it.
inline std::string corpusEncoding(const CorpusFile& file) {
    if (file.encoding == "UTF-8-BOM") {
        return "UTF-8";
    }
    return file.encoding == "BIG5" ? "CP950" : file.encoding;
}
