#pragma once

#include "conversion.h"
#include "failure.h"
#include "linelist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The failure that f raises, if any.
inline std::optional<qirt::Failure> failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qirt::Failure& e) {
        return e;
    }
    return std::nullopt;
}

// The message of the failure that f raises, or "(no failure)": every failure is checked by
// its text, as the user reads it.
inline std::string messageOf(const std::function<void()>& f) {
    const std::optional<qirt::Failure> failure = failureOf(f);
    return failure ? failure->message() : "(no failure)";
}

// Why the failure that f raises came (Failure::reason()), or "(no failure)".
inline std::string reasonOf(const std::function<void()>& f) {
    const std::optional<qirt::Failure> failure = failureOf(f);
    return failure ? failure->reason() : "(no failure)";
}

// Every line of the list, as bytes.
inline std::vector<std::string> allLines(const qirt::LineContainer& list) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < list.count(); ++i) {
        out.emplace_back(list.lineAt(i));
    }
    return out;
}

// A fresh folder for each test, removed afterwards, and files written into it byte for byte.
class TempDir : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qirt-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

// The UTF-8 text in another encoding, converted by iconv as a user's tool would.
inline std::string convert(const std::string& utf8, const char* to) {
    std::string out;
    if (qirt::Conversion("UTF-8", to).convert(utf8, out, "", [](std::string_view, std::size_t) {
            return std::size_t{1};
        }) != 0) {
        throw std::runtime_error(std::string("cannot convert to ") + to);
    }
    return out;
}

// The text with each LF made CR LF.
inline std::string withCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}
