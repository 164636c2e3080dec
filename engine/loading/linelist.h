#pragma once

#include "bytebuffer.h"
#include "encoding.h"
#include "filebytes.h"
#include "filedescriptor.h"
#include "filelease.h"
#include "linecontainer.h"
#include "lineindex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct stat;

namespace qirt {

// The lines of the last file loaded: one buffer with the file's bytes and an index of where
// each line starts. Lines are views into the buffer, without their line ends, bytes as read.
// The buffer is a copy of the file, or the file itself mapped under a lease; either way the
// lines stay those of the moment of the load, at the same addresses, for as long as they live.
class LineList final : public LineContainer {
public:
    // Enough lines that every index fits the position slider's signed 32-bit range.
    static constexpr std::int64_t kMaxLines = std::int64_t{1} << 31;
    // Files this large are mapped by map(): below it a copy costs next to nothing, and the file
    // is better left free of a lease.
    static constexpr std::uint64_t kMapFrom = std::uint64_t{1} << 20;
    // How much of a file's start tells whether it is converted as it is read.
    static constexpr std::size_t kConvertedHead = std::size_t{64} << 10;
    // Mapped files this large are split on two threads: the second pays for its start.
    static constexpr std::uint64_t kTwoThreadsFrom = std::uint64_t{4} << 20;
    // Files this large are shown from their first lines on while the rest is indexed: reading
    // them whole first would keep the reader waiting.
    static constexpr std::uint64_t kIndexAsideFrom = std::uint64_t{16} << 20;
    // How many bytes one indexMore() takes on: a stop waits for no more than one.
    static constexpr std::uint64_t kIndexStep = std::uint64_t{4} << 20;

    LineList();
    LineList(LineList&& other) noexcept;
    LineList& operator=(LineList&& other) noexcept;
    LineList(const LineList&) = delete;
    LineList& operator=(const LineList&) = delete;
    ~LineList() override;

    // Reads the regular file at path whole, splits it into lines and chooses its encoding
    // from the first bytes of its text. A file in UTF-16 or UTF-32 with its byte-order mark, or
    // in ISO-2022-JP, is read as the UTF-8 text that it makes. Fails with
    // Failure::cannotOpen(path) when it cannot be opened, is not a regular file, cannot be
    // read, does not fit in memory or holds more than maxLines lines.
    static LineList read(const std::string& path, std::int64_t maxLines = kMaxLines);
    // As read(), but in the encoding of that name (as iconv names it), chosen by hand: text in
    // UTF-16, UTF-32 or ISO-2022-JP is converted, with or without a mark; other text is read
    // as bytes, and never mapped.
    static LineList readIn(const std::string& path, const std::string& encoding,
                           std::int64_t maxLines = kMaxLines);
    // As read(), but a large file on a local file system is mapped rather than copied, under a
    // read lease whose break the kernel signals with leaseSignal. The caller blocks that signal
    // in every thread (a real-time signal's default is to end the program), and when it comes
    // calls copyOwnBytes() and then letFileGo(); the program that waits for the file goes on
    // then. A file that cannot be leased is copied, as by read(), and so is every file while
    // LostPages is not installed.
    static LineList map(const std::string& path, int leaseSignal,
                        std::int64_t maxLines = kMaxLines);
    // Splits bytes held in memory and chooses their encoding, by the same rules as read().
    static LineList fromBytes(std::string_view bytes);
    // As map(), or as read() when leaseSignal is 0, but a file of kIndexAsideFrom bytes or
    // more that is not converted as it is read comes back indexed only as far as its first
    // MiB, where its encoding is chosen, and its first line, or as much of it as that MiB
    // holds when its end is not there yet (the line grows as its end is looked for, and
    // count() is 1 meanwhile): indexed() is false, and
    // indexMore() indexes the rest, step bytes at a time, its index taking no more than
    // indexMemory bytes (0: memoryForIndex()). Fails as read() does; a file too large for the
    // memory that may be had fails before any line is indexed.
    static LineList begin(const std::string& path, int leaseSignal,
                          std::int64_t maxLines = kMaxLines, std::uint64_t step = kIndexStep,
                          std::uint64_t indexMemory = 0);
    // The memory that an index may take: half of what the system has available now, so that
    // a file of countless short lines is reported before the machine swaps or the kernel ends
    // the program.
    static std::uint64_t memoryForIndex();
    // The encoding that the file at path is converted from as it is read, or "" (also when
    // it cannot be read).
    static std::string convertedEncodingOf(const std::string& path);

    // What LineContainer says of each, with what the list adds.
    std::int64_t count() const noexcept override { return count_; }
    std::string_view lineAt(std::int64_t i) const override;

    const Encoding& encoding() const noexcept override { return encoding_; }
    const Encoding& detectedEncoding() const noexcept override { return detected_; }
    bool chosenByHand() const noexcept override { return byHand_; }
    const std::string& convertedFrom() const noexcept override { return convertedFrom_; }
    void readAs(const std::optional<Encoding>& chosen) override;

    // False while the index of a list from begin() grows. Once true, the list is the same as
    // one read whole.
    bool indexed() const noexcept override { return whole_; }
    // Indexes about one step of bytes more, reading them first when the file is not mapped.
    // The index stops short at more lines than maxLines, a read error or a page of the file
    // lost.
    bool indexMore() noexcept override;
    // Does not wait for the second half of the file; where the index goes on later, it indexes
    // that half itself.
    void interruptIndex() noexcept override;
    // While indexMore() may still run, its lines since its last step may be left for the next
    // count. stopped: more lines than maxLines, more index than its memory, a read error or a
    // lost page.
    Index takeIndexed() noexcept override;

    bool mapsFile() const noexcept override { return bytes_.mapsFile(); }
    bool fileWanted() const noexcept override { return bytes_.fileWanted(); }
    // False once a page of the file was lost under a read: the file cut short without a break
    // of the lease, or a failing disk.
    bool intact() const noexcept override { return bytes_.intact(); }
    const std::string& path() const noexcept override { return bytes_.path(); }
    // False also when the file shrank, the lease ran out before the copy ended (the waiting
    // program then went on), or no memory could be had. Set by another thread, stop ends the
    // copy within a few milliseconds.
    bool copyOwnBytes(const std::atomic<bool>& stop) noexcept override {
        return bytes_.copyOwnBytes(stop);
    }
    void letFileGo() noexcept override;

private:
    friend class LineReader;

    explicit LineList(FileBytes bytes);
    struct Growth;

    // Splits bytes into out; false when they hold more than maxLines lines.
    static bool split(std::string_view bytes, std::int64_t maxLines, LineList& out);
    // As map(), for the file open on fd, of st as taken, which is not converted as it is read.
    static LineList mapOpen(FileDescriptor& fd, struct stat& st, const std::string& path,
                            int leaseSignal, std::int64_t maxLines);
    // Reads the file open on fd whole: converted from that encoding, as told from its first
    // bytes when it was opened, or as bytes ("").
    static LineList readOpen(int fd, std::uint64_t size, const std::string& path,
                             std::int64_t maxLines, const std::string& converted);
    // The encoding of the file open on fd when it is converted as it is read (UTF-16 or
    // UTF-32 with its byte-order mark, ISO-2022-JP), else "".
    static std::string convertedEncodingOf(int fd);
    // Readies the list to be indexed step by step from the file open on fd, of size bytes,
    // mapped (mapsFile()) or read as it is indexed; indexes its first line and MiB.
    void beginGrowth(FileDescriptor fd, std::uint64_t size, const std::string& path,
                     std::int64_t maxLines, std::uint64_t step, std::uint64_t indexMemory);
    // Reads bytes up to to into a copy that is indexed as it is read; false on a read error.
    bool readUpTo(std::uint64_t to) noexcept;
    // How a step of the index ended: the text goes on, ended (at its end or a NUL, at end),
    // or the index stops short.
    enum class Step { on, ended, failed };
    // Indexes bytes [from, to).
    Step indexStep(std::uint64_t from, std::uint64_t to, std::uint64_t& end);
    // The same for a mapped file, from copies of its bytes read into a small buffer; at the
    // second half, joins its index.
    Step indexStepByReading(std::uint64_t from, std::uint64_t to, std::uint64_t& end);
    // Where the second half of a mapped file starts, which another thread indexes; none: the
    // largest offset.
    std::uint64_t secondHalfFrom() const noexcept;
    // Starts indexing the second half of a mapped file on another thread, where there are two
    // cores and it starts at a line within reach of the middle.
    void startSecondHalf();
    // Waits for the second half's index and joins it on; ended where it is whole.
    Step joinSecondHalf(std::uint64_t& end);
    void stopSecondHalf() noexcept;
    // Ends the index at end of text: whole, or stopped when it holds too many lines.
    void endIndex(std::uint64_t end) noexcept;
    // Stops the index short of the text's end; false, for indexMore() to return.
    bool stopIndex() noexcept;
    static LineList readConverted(int fd, const std::string& encoding, const std::string& path,
                                  std::int64_t maxLines);
    // Reads the text as bytes, whatever its first bytes.
    static LineList readBytes(int fd, std::uint64_t size, const std::string& path,
                              std::int64_t maxLines);
    static LineList readSized(int fd, std::uint64_t size, const std::string& path,
                              std::int64_t maxLines);
    static LineList mapLeased(FileLease lease, std::uint64_t size, const std::string& path,
                              std::int64_t maxLines);
    // Splits the mapped bytes, on two threads when they are large.
    bool splitMapped(std::int64_t maxLines);
    // Ends a list whose bytes are split up to end: a line end at the very end adds no line,
    // and the encoding is chosen. False when it has more lines than maxLines.
    bool finish(std::uint64_t end, std::int64_t maxLines);
    // The text ends at end: a line end at the very end adds no line.
    void endTextAt(std::uint64_t end) noexcept;

    // What the index needs while it grows; none for a list read whole. First, so that a list
    // moved over this one stops the second half's reads of the file before it is let go.
    std::unique_ptr<Growth> growth_;
    // The bytes, and the lease of the file where they are mapped from it.
    FileBytes bytes_;
    LineIndex starts_;
    std::uint64_t textEnd_ = 0;
    std::int64_t count_ = 0;
    bool whole_ = true;
    // While the first line's end is not found yet: where the bytes indexed end, as last taken.
    std::uint64_t openFirstEnd_ = 0;
    Encoding encoding_ = Encoding::utf8();
    Encoding detected_ = Encoding::utf8();
    bool byHand_ = false;
    std::string convertedFrom_;
};

} // namespace qirt
