#pragma once

#include "failure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

// The message of the failure that f raises, or "(no failure)": every failure is checked by
// its text, as the user reads it.
inline std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const qirt::Failure& e) {
        return e.message();
    }
    return "(no failure)";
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
