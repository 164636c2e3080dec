/*
 * Supplies the container in place before any file loads: no lines, UTF-8 read and detected, an
 * index already whole, no file, and changes that do nothing.
 */
#include "linecontainer.h"

#include "failure.h"

namespace qirt {

namespace {

// No file loaded: no line, UTF-8, nothing to index, nothing of a file to hold or let go.
class NoLines final : public LineContainer {
public:
    std::int64_t count() const noexcept override { return 0; }
    // With count() at 0 every index fails, lineAt(0) included.
    std::string_view lineAt(std::int64_t i) const override { throw Failure::indexOutOfRange(i); }

    const Encoding& encoding() const noexcept override { return utf8_; }
    const Encoding& detectedEncoding() const noexcept override { return utf8_; }
    bool chosenByHand() const noexcept override { return false; }
    const std::string& convertedFrom() const noexcept override { return none_; }
    void readAs(const std::optional<Encoding>& /*chosen*/) override {}

    bool indexed() const noexcept override { return true; }
    bool indexMore() noexcept override { return false; }
    void interruptIndex() noexcept override {}
    // whole, not growing or stopped, so a reader taking the count sees a finished, empty index.
    Index takeIndexed() noexcept override { return Index::whole; }

    bool mapsFile() const noexcept override { return false; }
    bool fileWanted() const noexcept override { return false; }
    bool intact() const noexcept override { return true; }
    const std::string& path() const noexcept override { return none_; }
    // Nothing is mapped, so nothing is copied and the lines count as those of the load.
    bool copyOwnBytes(const std::atomic<bool>& /*stop*/) noexcept override { return true; }
    void letFileGo() noexcept override {}

private:
    // Members so that the references returned stay valid for the container's life.
    Encoding utf8_ = Encoding::utf8();
    std::string none_;
};

} // namespace

std::unique_ptr<LineContainer> LineContainer::none() {
    return std::make_unique<NoLines>();
}

} // namespace qirt
