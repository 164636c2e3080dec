#pragma once

#include "linecontainer.h"

#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

// Lines with no bytes and no file, whose calls a test overrides to be what it needs.
class FakeLines : public qirt::LineContainer {
public:
    std::int64_t count() const noexcept override { return 1; }
    std::string_view lineAt(std::int64_t) const override { return {}; }
    const qirt::Encoding& encoding() const noexcept override { return none_->encoding(); }
    const qirt::Encoding& detectedEncoding() const noexcept override {
        return none_->detectedEncoding();
    }
    bool chosenByHand() const noexcept override { return false; }
    const std::string& convertedFrom() const noexcept override { return none_->convertedFrom(); }
    void readAs(const std::optional<qirt::Encoding>&) override {}
    bool indexed() const noexcept override { return true; }
    bool indexMore() noexcept override { return false; }
    void interruptIndex() noexcept override {}
    Index takeIndexed() noexcept override { return Index::whole; }
    bool mapsFile() const noexcept override { return false; }
    bool fileWanted() const noexcept override { return false; }
    bool intact() const noexcept override { return true; }
    const std::string& path() const noexcept override { return none_->path(); }
    bool copyOwnBytes(const std::atomic<bool>&) noexcept override { return true; }
    void letFileGo() noexcept override {}

private:
    std::unique_ptr<qirt::LineContainer> none_ = qirt::LineContainer::none();
};

// One line, whose bytes cannot be had: as lines are when memory runs out under a read.
class UnreadableLines : public FakeLines {
public:
    std::string_view lineAt(std::int64_t) const override { throw std::bad_alloc(); }
};

// Lines whose index waits in its next step, as a read of a file system whose server has
// stopped answering waits, until the test lets it go on.
class StalledLines : public FakeLines {
public:
    bool indexed() const noexcept override { return false; }
    bool indexMore() noexcept override {
        inStep_ = true;
        stalled_.test_and_set();
        stalled_.notify_all();
        answered_.wait(false);
        inStep_ = false;
        return false;
    }
    // Waits until a step has begun.
    void waitUntilStalled() const { stalled_.wait(false); }
    // The server answers: the step ends.
    void answer() {
        answered_.test_and_set();
        answered_.notify_all();
    }
    bool inStep() const { return inStep_; }

private:
    std::atomic_flag stalled_;
    std::atomic_flag answered_;
    std::atomic<bool> inStep_ = false;
};
