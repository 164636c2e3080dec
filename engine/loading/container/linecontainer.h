#pragma once

#include "encoding.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qirt {

// What the reading rules may know of the lines loaded: their count and bytes, the encoding
// they are read in, how their index grows, and whether their file still holds them. The rules
// include this and nothing else of loading, so the lease, the mapping and the index can change
// without touching them. LineList is the one container the program loads.
class LineContainer {
public:
    virtual ~LineContainer() = default;

    // An empty container, as before any file is loaded.
    static std::unique_ptr<LineContainer> none();

    // The lines indexed, as takeIndexed() last counted them while the index grows.
    virtual std::int64_t count() const noexcept = 0;
    // The line at index i, 0 to count() - 1, without its line end; fails with
    // Failure::indexOutOfRange(i) otherwise.
    virtual std::string_view lineAt(std::int64_t i) const = 0;

    // The encoding that the text is read in: the one chosen from its bytes, or one chosen by
    // hand since; UTF-8 for an empty container.
    virtual const Encoding& encoding() const noexcept = 0;
    // The encoding chosen from the text's bytes when it loaded.
    virtual const Encoding& detectedEncoding() const noexcept = 0;
    // Whether the encoding was chosen by hand.
    virtual bool chosenByHand() const noexcept = 0;
    // The encoding that the file was converted from as it loaded (UTF-16, UTF-32, ISO-2022-JP),
    // or "": such text is UTF-8 now, and is read in no other encoding.
    virtual const std::string& convertedFrom() const noexcept = 0;
    // Reads the same bytes in another encoding from now on, or in the detected one again
    // (nullopt). Lines stay where they are: line ends are the same bytes in every encoding that
    // this program reads bytes in. Does nothing to text converted as it loaded.
    virtual void readAs(const std::optional<Encoding>& chosen) = 0;

    // Whether every line of the text is indexed; false while the index grows.
    virtual bool indexed() const noexcept = 0;
    // How an index that grows stands.
    enum class Index { growing, whole, stopped };
    // Indexes about one step of bytes more. The one call that may run on another thread while
    // this one reads the lines that count() counts (and nothing else): one thread at a time.
    // False once the index has ended, whole or stopped.
    virtual bool indexMore() noexcept = 0;
    // Has an indexMore() that runs on another thread return soon; on any thread.
    virtual void interruptIndex() noexcept = 0;
    // Counts the lines indexed since, on the thread that reads the lines. stopped: the index
    // ended short of the text's end, and the lines are not the file's.
    virtual Index takeIndexed() noexcept = 0;

    // Whether the lines are read from their file, mapped under a lease, rather than a copy.
    virtual bool mapsFile() const noexcept = 0;
    // Whether a program waits to write or truncate the file that the lines are mapped from.
    virtual bool fileWanted() const noexcept = 0;
    // Whether the lines are still those of the load: false once a page of their file was lost
    // under a read.
    virtual bool intact() const noexcept = 0;
    // The path that the lines were mapped from, or are being indexed from; empty for a copy.
    virtual const std::string& path() const noexcept = 0;
    // Gives lines mapped from a file memory of their own, with the same bytes at the same
    // addresses. True when they are still exactly those of the load; false when they may not
    // be, or stop was set before the copy ended. It may run on another thread while nothing
    // else reads the lines.
    virtual bool copyOwnBytes(const std::atomic<bool>& stop) noexcept = 0;
    // Lets the file that the lines were mapped from go, so that a waiting program goes on.
    virtual void letFileGo() noexcept = 0;

protected:
    LineContainer() = default;
    LineContainer(const LineContainer&) = default;
    LineContainer& operator=(const LineContainer&) = default;
    LineContainer(LineContainer&&) = default;
    LineContainer& operator=(LineContainer&&) = default;
};

} // namespace qirt
