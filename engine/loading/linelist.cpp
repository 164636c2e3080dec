#include "linelist.h"
#include "detection.h"

#include "conversion.h"
#include "failure.h"
#include "lostpages.h"
#include "prefault.h"
#include "splitter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qirt {

namespace {

// The buffer that a mapped file's bytes are read into to be indexed: small enough to stay in
// the cache, large enough that a read costs little beside its copy.
constexpr std::size_t kScratch = std::size_t{256} << 10;

// How a piece of the index ended: the text goes on, ended (at its end or a NUL), the index
// stops short, or it was told to stop.
enum class Piece { on, ended, failed, stopped };

// The memory of a growing index against one limit, its two halves together: each half
// publishes its own share from its own thread, so that neither outgrows the limit unseen while
// the other runs.
struct IndexMemory {
    std::uint64_t limit = 0;
    std::atomic<std::uint64_t> first = 0;
    std::atomic<std::uint64_t> second = 0;

    // Publishes a half's share; false when both halves together are over the limit.
    bool holds(std::atomic<std::uint64_t>& share, std::uint64_t bytes) const noexcept {
        share.store(bytes, std::memory_order_relaxed);
        return first.load(std::memory_order_relaxed) + second.load(std::memory_order_relaxed) <=
               limit;
    }
};

// Indexes bytes [from, to) of the file open on fd into starts, from copies read into scratch
// (kScratch + 1 bytes) after last, the byte before them, which it moves on. A scan of a mapping
// itself waits on its page faults; copies into a buffer that stays in the cache come as fast
// as the kernel copies. end: where the text split so far ends. With memory, the second half's
// share is published and checked at each read.
Piece indexByReading(int fd, std::uint64_t from, std::uint64_t to, LineIndex& starts,
                     std::int64_t maxLines, char* scratch, char& last, std::uint64_t& end,
                     const std::atomic<bool>* stop = nullptr, IndexMemory* memory = nullptr) {
    for (std::uint64_t at = from; at < to;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return Piece::stopped;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kScratch, to - at));
        const ssize_t n = readSomeAt(fd, scratch + 1, want, at);
        if (n <= 0) {
            return Piece::failed; // shorter than when it was leased: not the file that shows
        }
        // The byte before them goes first, so that a CR LF split between two reads is seen.
        scratch[0] = last;
        Splitter splitter(scratch, starts, maxLines, at - 1);
        const bool goesOn = splitter.split(1, static_cast<std::uint64_t>(n) + 1);
        end = splitter.end();
        if (splitter.tooManyLines()) {
            return Piece::failed;
        }
        if (memory != nullptr && !memory->holds(memory->second, starts.memory())) {
            return Piece::failed;
        }
        if (!goesOn) {
            return Piece::ended;
        }
        last = scratch[n];
        at += static_cast<std::uint64_t>(n);
    }
    return Piece::on;
}

// The second half of a mapped file, from its first line start on, indexed on a thread of its
// own while the first half's index grows; it joins that index when it reaches the second half.
struct SecondHalf {
    SecondHalf(std::atomic<bool>& stop, IndexMemory& budget) : stopping(stop), memory(budget) {}
    SecondHalf(const SecondHalf&) = delete;
    SecondHalf& operator=(const SecondHalf&) = delete;
    ~SecondHalf() { stop(); }

    // Stops the thread and waits for it: it reads the file no more.
    void stop() noexcept {
        stopping = true;
        if (thread.joinable()) {
            thread.join();
        }
    }

    std::uint64_t from = 0;
    LineIndex starts;
    std::thread thread;
    // The list's, so that it can be told to stop from any thread.
    std::atomic<bool>& stopping;
    // The list's, which this half's index shares with the first half's.
    IndexMemory& memory;
    // Written by the thread, read once it is joined.
    Piece result = Piece::on;
    std::uint64_t end = 0;
};

} // namespace

// What a list needs while its index grows on another thread. The thread that indexes writes
// the index and everything here; ready and state publish what it wrote to the thread that
// reads the lines.
struct LineList::Growth {
    // The file, read as the index grows when it is not mapped; closed once the index ends.
    FileDescriptor file;
    // The bytes that the text may have, the bytes in memory, the bytes indexed.
    std::uint64_t size = 0;
    std::uint64_t got = 0;
    std::uint64_t split = 0;
    std::uint64_t step = 0;
    std::int64_t maxLines = 0;
    // Before secondHalf, which refers to it.
    IndexMemory memory;
    // Whether the bytes are read into memory as they are indexed, rather than mapped.
    bool readsFile = false;
    // Where a mapped file's bytes are read to be indexed, after the byte before them.
    std::unique_ptr<char[]> scratch;
    char last = '\0';
    // Tells the second half to stop; set from any thread.
    std::atomic<bool> interrupted = false;
    std::unique_ptr<SecondHalf> secondHalf;
    // The lines whose end is known: the ones that count() may count.
    std::atomic<std::int64_t> ready = 0;
    // The bytes indexed, as published with ready: the first line runs at least this far.
    std::atomic<std::uint64_t> indexedTo = 0;
    std::atomic<Index> state = Index::growing;
    // Where the text ends, once the index has ended whole.
    std::uint64_t textEnd = 0;
};

LineList::LineList() = default;
LineList::LineList(FileBytes bytes) : bytes_(std::move(bytes)) {}
LineList::LineList(LineList&& other) noexcept = default;
LineList& LineList::operator=(LineList&& other) noexcept = default;
LineList::~LineList() {
    stopSecondHalf(); // it reads the file, which goes with the lease
}

void LineList::endTextAt(std::uint64_t end) noexcept {
    if (starts_.size() != 0 && starts_.back() == end) {
        starts_.popBack(); // a line end at the very end adds no empty line
    }
    textEnd_ = end;
}

bool LineList::finish(std::uint64_t end, std::int64_t maxLines) {
    endTextAt(end);
    if (starts_.size() > maxLines) {
        return false;
    }
    count_ = starts_.size();
    encoding_ = detectEncoding(std::string_view(bytes_.data(), static_cast<std::size_t>(end)));
    detected_ = encoding_;
    return true;
}

void LineList::readAs(const std::optional<Encoding>& chosen) {
    if (!convertedFrom_.empty()) {
        return;
    }
    encoding_ = chosen.value_or(detected_);
    byHand_ = chosen.has_value();
}

// Builds a LineList from bytes that arrive a chunk at a time, splitting each chunk while it is
// still in cache.
class LineReader {
public:
    LineReader(std::size_t size, std::int64_t maxLines)
        : list_(FileBytes(ByteBuffer(size))),
          splitter_(list_.bytes_.data(), list_.starts_, maxLines), maxLines_(maxLines) {
        prefault_.emplace(list_.bytes_.buffer());
        if (size != 0) {
            list_.starts_.push(0);
        }
    }

    char* data() { return list_.bytes_.data(); }
    // Readies bytes [from, to) of the buffer for a read into them.
    void prepare(std::size_t from, std::size_t to) { prefault_->before(from, to); }
    // Splits bytes [from, to); returns false once a NUL has ended the text.
    bool split(std::uint64_t from, std::uint64_t to) { return splitter_.split(from, to); }
    bool tooManyLines() const { return splitter_.tooManyLines(); }

    // The list of the bytes split so far; false when it has more lines than allowed.
    bool finish(LineList& out) {
        prefault_.reset();
        if (!list_.finish(splitter_.end(), maxLines_)) {
            return false;
        }
        out = std::move(list_);
        return true;
    }

private:
    LineList list_;
    Splitter splitter_;
    std::optional<Prefault> prefault_;
    std::int64_t maxLines_;
};

LineList LineList::fromBytes(std::string_view bytes) {
    LineList list;
    const std::string converted =
        encodingConvertedOnRead(bytes.substr(0, std::min(bytes.size(), kConvertedHead)));
    split(converted.empty() ? bytes : utf8Of(bytes, converted), kMaxLines, list);
    list.convertedFrom_ = converted;
    return list;
}

bool LineList::split(std::string_view bytes, std::int64_t maxLines, LineList& out) {
    LineReader reader(bytes.size(), maxLines);
    if (!bytes.empty()) {
        std::memcpy(reader.data(), bytes.data(), bytes.size());
    }
    reader.split(0, bytes.size());
    return !reader.tooManyLines() && reader.finish(out);
}

namespace {

// Reads what is left of a file to its end. Returns false on a read error.
bool readToEnd(int fd, std::string& bytes) {
    constexpr std::size_t kStep = std::size_t{64} << 10;
    for (;;) {
        const std::size_t have = bytes.size();
        bytes.resize(have + kStep);
        const ssize_t n = readSome(fd, bytes.data() + have, kStep);
        bytes.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0) {
            return n == 0;
        }
    }
}

} // namespace

namespace {

// Opens path for reading, refusing anything that is not a regular file before a byte is read.
// Non-blocking, so that a FIFO with no writer cannot hang the open.
FileDescriptor openRegular(const std::string& path, struct stat& st) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        throw Failure::cannotOpen(path, "open", errno);
    }
    if (fstat(fd.get(), &st) != 0) {
        throw Failure::cannotOpen(path, "fstat", errno);
    }
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        throw Failure::cannotOpen(path, "not a regular file");
    }
    return fd;
}

std::uint64_t sizeOf(const struct stat& st) {
    return static_cast<std::uint64_t>(st.st_size); // never negative: openRegular checked
}

} // namespace

LineList LineList::read(const std::string& path, std::int64_t maxLines) {
    struct stat st = {};
    const FileDescriptor fd = openRegular(path, st);
    return readOpen(fd.get(), sizeOf(st), path, maxLines);
}

std::uint64_t LineList::memoryForIndex() {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::uint64_t kib = 0;
    while (meminfo >> name >> kib) {
        if (name == "MemAvailable:") {
            return kib * 1024 / 2;
        }
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return UINT64_MAX; // not told: the index stops only where memory runs out
}

LineList LineList::begin(const std::string& path, int leaseSignal, std::int64_t maxLines,
                         std::uint64_t step, std::uint64_t indexMemory) {
    struct stat st = {};
    FileDescriptor fd = openRegular(path, st);
    if (sizeOf(st) < kIndexAsideFrom) {
        return leaseSignal > 0 ? mapOpen(fd, st, path, leaseSignal, maxLines)
                               : readOpen(fd.get(), sizeOf(st), path, maxLines);
    }
    if (!convertedEncodingOf(fd.get()).empty()) {
        return readOpen(fd.get(), sizeOf(st), path, maxLines);
    }
    try {
        if (leaseSignal > 0 && LostPages::installed()) {
            FileLease lease = FileLease::take(fd, leaseSignal);
            // Taken again under the lease: the file may have shrunk before it was held.
            if (lease.held() && fstat(lease.fd(), &st) == 0 && sizeOf(st) >= kIndexAsideFrom) {
                LineList list;
                list.bytes_ =
                    FileBytes::mapped(std::move(lease), static_cast<std::size_t>(sizeOf(st)), path);
                list.beginGrowth({}, sizeOf(st), path, maxLines, step, indexMemory);
                return list;
            }
            if (lease.held()) {
                return readOpen(lease.fd(), sizeOf(st), path, maxLines);
            }
        }
        // A copy larger than the memory to be had would end in swap or in the kernel's hands.
        if (sizeOf(st) / 2 > memoryForIndex()) {
            throw Failure::cannotOpen(path, "larger than the memory available for a copy");
        }
        // Named, for the message of a loss that may come while it is indexed.
        LineList list{FileBytes(ByteBuffer(static_cast<std::size_t>(sizeOf(st))), path)};
        list.beginGrowth(std::move(fd), sizeOf(st), path, maxLines, step, indexMemory);
        return list;
    } catch (const std::bad_alloc&) {
        throw Failure::cannotOpen(path, "no memory");
    }
}

std::string LineList::convertedEncodingOf(const std::string& path) {
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return fd.valid() ? convertedEncodingOf(fd.get()) : std::string();
}

void LineList::beginGrowth(FileDescriptor fd, std::uint64_t size, const std::string& path,
                           std::int64_t maxLines, std::uint64_t step, std::uint64_t indexMemory) {
    growth_ = std::make_unique<Growth>();
    Growth& growth = *growth_;
    growth.size = size;
    growth.step = std::max<std::uint64_t>(step, 1);
    growth.maxLines = maxLines;
    growth.memory.limit = indexMemory != 0 ? indexMemory : memoryForIndex();
    if (mapsFile()) {
        growth.got = size;
        growth.scratch = std::make_unique<char[]>(kScratch + 1);
        posix_fadvise(bytes_.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    } else {
        posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        growth.file = std::move(fd);
        growth.readsFile = true;
    }
    whole_ = false;
    starts_.reserveForReaders();
    starts_.push(0);
    // The first line shows at once, in the encoding that the first MiB tells: as much of it as
    // that MiB holds where it is longer, so that a file of one line without an end is not
    // scanned here, on the window's thread and under the lease, to find it.
    while (indexMore() && growth.split < kEncodingSample) {
    }
    if (takeIndexed() == Index::stopped) {
        throw Failure::cannotOpen(path, "its first lines could not be indexed");
    }
    if (mapsFile() && !whole_) {
        startSecondHalf();
    }
    const std::uint64_t known = whole_ ? textEnd_ : growth.split;
    encoding_ = detectEncoding(std::string_view(bytes_.data(), static_cast<std::size_t>(known)));
    detected_ = encoding_;
}

bool LineList::indexMore() noexcept {
    if (growth_ == nullptr || growth_->state.load(std::memory_order_relaxed) != Index::growing) {
        return false;
    }
    Growth& growth = *growth_;
    // Up to the second half, where it is indexed on a thread of its own.
    const std::uint64_t limit = mapsFile() ? std::min(growth.size, secondHalfFrom()) : growth.size;
    const std::uint64_t to = growth.split + std::min(growth.step, limit - growth.split);
    try {
        if (growth.readsFile && !readUpTo(to)) {
            return stopIndex();
        }
        // Less than asked for: a file read as it is indexed ended early.
        const std::uint64_t upTo = std::min(to, growth.got);
        std::uint64_t end = upTo;
        const Step step = mapsFile() ? indexStepByReading(growth.split, upTo, end)
                                     : indexStep(growth.split, upTo, end);
        if (step == Step::failed || !growth.memory.holds(growth.memory.first, starts_.memory())) {
            return stopIndex();
        }
        if (step == Step::ended || upTo == growth.size || upTo < to) {
            endIndex(end);
            return false;
        }
        growth.split = upTo;
    } catch (const std::bad_alloc&) {
        // No memory for more of the index: it stops here, and the lines are not the file's.
        return stopIndex();
    }
    // The last start may still move on: a CR at the very end may be half of a CR LF.
    const std::uint64_t last = starts_.back();
    const bool open = last == growth.split && last > 0 && bytes_.data()[last - 1] == '\r';
    growth.indexedTo.store(growth.split, std::memory_order_relaxed);
    growth.ready.store(starts_.size() - (open ? 2 : 1), std::memory_order_release);
    return true;
}

LineList::Step LineList::indexStep(std::uint64_t from, std::uint64_t to, std::uint64_t& end) {
    Splitter splitter(bytes_.data(), starts_, growth_->maxLines);
    const bool goesOn = splitter.split(from, to);
    end = splitter.end();
    // A page lost meanwhile was split as zeros: the file changed under the index.
    if (splitter.tooManyLines() || !intact()) {
        return Step::failed;
    }
    return goesOn ? Step::on : Step::ended;
}

LineList::Step LineList::indexStepByReading(std::uint64_t from, std::uint64_t to,
                                            std::uint64_t& end) {
    Growth& growth = *growth_;
    switch (indexByReading(bytes_.fd(), from, to, starts_, growth.maxLines, growth.scratch.get(),
                           growth.last, end)) {
    case Piece::on:
        return to == secondHalfFrom() ? joinSecondHalf(end) : Step::on;
    case Piece::ended:
        return Step::ended;
    case Piece::failed:
    case Piece::stopped:
        break;
    }
    return Step::failed;
}

std::uint64_t LineList::secondHalfFrom() const noexcept {
    const SecondHalf* half = growth_->secondHalf.get();
    return half != nullptr ? half->from : UINT64_MAX;
}

void LineList::startSecondHalf() {
    Growth& growth = *growth_;
    // The second half starts at a line's start, so that neither half sees half a CR LF.
    std::string around(std::size_t{64} << 10, '\0');
    const std::uint64_t middle = growth.size / 2;
    const ssize_t got = readSomeAt(bytes_.fd(), around.data(), around.size(), middle);
    const void* lf =
        got > 0 ? std::memchr(around.data(), '\n', static_cast<std::size_t>(got)) : nullptr;
    if (lf == nullptr || std::thread::hardware_concurrency() < 2) {
        return; // a line longer than the look, or one core: the first half's index goes on
    }
    const std::uint64_t from =
        middle + static_cast<std::uint64_t>(static_cast<const char*>(lf) - around.data()) + 1;
    if (from <= growth.split || from >= growth.size) {
        return;
    }
    auto half = std::make_unique<SecondHalf>(growth.interrupted, growth.memory);
    half->from = from;
    SecondHalf* h = half.get();
    try {
        half->thread =
            std::thread([h, fd = bytes_.fd(), to = growth.size, maxLines = growth.maxLines] {
                h->end = to;
                try {
                    auto scratch = std::make_unique<char[]>(kScratch + 1);
                    char last = '\n'; // the byte before the second half ends a line
                    h->result = indexByReading(fd, h->from, to, h->starts, maxLines, scratch.get(),
                                               last, h->end, &h->stopping, &h->memory);
                } catch (const std::bad_alloc&) {
                    h->result = Piece::failed;
                }
            });
    } catch (const std::system_error&) {
        return; // no thread to be had: the first half's index goes on alone
    }
    growth.secondHalf = std::move(half);
}

LineList::Step LineList::joinSecondHalf(std::uint64_t& end) {
    Growth& growth = *growth_;
    std::unique_ptr<SecondHalf> half = std::move(growth.secondHalf);
    half->thread.join();
    // Its index is let go of, or counted with the first half's at the next step.
    growth.memory.second.store(0, std::memory_order_relaxed);
    switch (half->result) {
    case Piece::stopped:
        return Step::on; // stopped: the first half's index goes on alone
    case Piece::failed:
        return Step::failed;
    case Piece::on:
    case Piece::ended:
        break;
    }
    starts_.append(std::move(half->starts));
    if (starts_.size() > growth.maxLines + 1) {
        return Step::failed;
    }
    end = half->end;
    return Step::ended;
}

void LineList::interruptIndex() noexcept {
    if (growth_ != nullptr) {
        growth_->interrupted = true;
    }
}

void LineList::stopSecondHalf() noexcept {
    if (growth_ != nullptr && growth_->secondHalf != nullptr) {
        growth_->secondHalf->stop();
    }
}

void LineList::letFileGo() noexcept {
    // The second half reads the file: it stops first, and the first half's index goes on
    // over the copy.
    stopSecondHalf();
    bytes_.letFileGo();
}

bool LineList::readUpTo(std::uint64_t to) noexcept {
    Growth& growth = *growth_;
    bytes_.buffer().populate(static_cast<std::size_t>(growth.got), static_cast<std::size_t>(to));
    while (growth.got < to) {
        const ssize_t n = readSome(growth.file.get(), bytes_.data() + growth.got,
                                   static_cast<std::size_t>(to - growth.got));
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            growth.size = growth.got; // cut short since its size was taken
            break;
        }
        growth.got += static_cast<std::uint64_t>(n);
    }
    return true;
}

void LineList::endIndex(std::uint64_t end) noexcept {
    Growth& growth = *growth_;
    growth.secondHalf.reset(); // a NUL in the first half ends the text there
    // The text ends here once the reader takes the index whole: the start that a line end at
    // the very end leaves is let go of then, since the reader may still read it as the end of
    // the last line it counts.
    growth.textEnd = end;
    const bool emptyLast = starts_.size() != 0 && starts_.back() == end;
    const auto lines = starts_.size() - (emptyLast ? 1 : 0);
    growth.file.reset();
    growth.state.store(lines > growth.maxLines ? Index::stopped : Index::whole,
                       std::memory_order_release);
}

bool LineList::stopIndex() noexcept {
    growth_->interrupted = true; // the second half's index is of no use now: it stops growing
    growth_->file.reset();
    growth_->state.store(Index::stopped, std::memory_order_release);
    return false;
}

LineList::Index LineList::takeIndexed() noexcept {
    if (whole_) {
        return Index::whole;
    }
    const Index state = growth_->state.load(std::memory_order_acquire);
    if (state == Index::whole) {
        endTextAt(growth_->textEnd);
        count_ = starts_.size();
        whole_ = true;
    } else {
        count_ = growth_->ready.load(std::memory_order_acquire);
        // The first line, its end not found yet, shows as far as it is indexed.
        openFirstEnd_ = count_ == 0 ? growth_->indexedTo.load(std::memory_order_relaxed) : 0;
        if (openFirstEnd_ > 0) {
            count_ = 1;
        }
    }
    return state;
}

std::string LineList::convertedEncodingOf(int fd) {
    std::string head(kConvertedHead, '\0');
    const ssize_t got = readSomeAt(fd, head.data(), head.size(), 0);
    head.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return encodingConvertedOnRead(head);
}

LineList LineList::readConverted(int fd, const std::string& encoding, const std::string& path,
                                 std::int64_t maxLines) {
    try {
        std::string bytes;
        LineList list;
        if (!readToEnd(fd, bytes)) {
            throw Failure::cannotOpen(path, "read", errno);
        }
        if (!split(utf8Of(bytes, encoding), maxLines, list)) {
            throw Failure::cannotOpen(path, "more lines than the position slider counts");
        }
        list.convertedFrom_ = encoding;
        return list;
    } catch (const std::bad_alloc&) {
        throw Failure::cannotOpen(path, "no memory");
    }
}

LineList LineList::map(const std::string& path, int leaseSignal, std::int64_t maxLines) {
    struct stat st = {};
    FileDescriptor fd = openRegular(path, st);
    return mapOpen(fd, st, path, leaseSignal, maxLines);
}

LineList LineList::mapOpen(FileDescriptor& fd, struct stat& st, const std::string& path,
                           int leaseSignal, std::int64_t maxLines) {
    // Text in UTF-16, UTF-32 or ISO-2022-JP is converted as it is read: never mapped.
    if (sizeOf(st) < kMapFrom || !convertedEncodingOf(fd.get()).empty()) {
        return readOpen(fd.get(), sizeOf(st), path, maxLines);
    }
    // A page that vanishes under a read must not end the program.
    if (!LostPages::installed()) {
        return readOpen(fd.get(), sizeOf(st), path, maxLines);
    }
    FileLease lease = FileLease::take(fd, leaseSignal);
    if (!lease.held()) {
        return readOpen(fd.get(), sizeOf(st), path, maxLines);
    }
    // Taken again under the lease: the file may have shrunk before it was held.
    if (fstat(lease.fd(), &st) == 0 && sizeOf(st) >= kMapFrom) {
        return mapLeased(std::move(lease), sizeOf(st), path, maxLines);
    }
    return readOpen(lease.fd(), sizeOf(st), path, maxLines);
}

LineList LineList::readIn(const std::string& path, const std::string& encoding,
                          std::int64_t maxLines) {
    struct stat st = {};
    const FileDescriptor fd = openRegular(path, st);
    const Encoding chosen = Encoding::fromDetectorName(encoding);
    const bool converts = isConvertedOnRead(encoding);
    LineList list = converts ? readConverted(fd.get(), encoding, path, maxLines)
                             : readBytes(fd.get(), sizeOf(st), path, maxLines);
    if (!converts) {
        list.encoding_ = chosen;
    }
    list.byHand_ = true;
    return list;
}

LineList LineList::readOpen(int fd, std::uint64_t size, const std::string& path,
                            std::int64_t maxLines) {
    if (const std::string converted = convertedEncodingOf(fd); !converted.empty()) {
        return readConverted(fd, converted, path, maxLines);
    }
    return readBytes(fd, size, path, maxLines);
}

LineList LineList::readBytes(int fd, std::uint64_t size, const std::string& path,
                             std::int64_t maxLines) {
    try {
        if (size == 0) {
            // Files under /proc report no size and still have content: read them to the end.
            std::string bytes;
            LineList list;
            if (!readToEnd(fd, bytes)) {
                throw Failure::cannotOpen(path, "read", errno);
            }
            if (!split(bytes, maxLines, list)) {
                throw Failure::cannotOpen(path, "more lines than the position slider counts");
            }
            return list;
        }
        return readSized(fd, size, path, maxLines);
    } catch (const std::bad_alloc&) {
        throw Failure::cannotOpen(path, "no memory");
    }
}

LineList LineList::mapLeased(FileLease lease, std::uint64_t size, const std::string& path,
                             std::int64_t maxLines) {
    LineList list;
    try {
        list.bytes_ = FileBytes::mapped(std::move(lease), static_cast<std::size_t>(size), path);
        // A page lost meanwhile was split as zeros: the file changed under the load.
        if (!list.splitMapped(maxLines)) {
            throw Failure::cannotOpen(path, "more lines than the position slider counts");
        }
        if (!list.intact()) {
            throw Failure::cannotOpen(path, "a page of the file was lost under the read");
        }
    } catch (const std::bad_alloc&) {
        throw Failure::cannotOpen(path, "no memory");
    }
    return list;
}

bool LineList::splitMapped(std::int64_t maxLines) {
    const char* base = bytes_.data();
    const std::uint64_t size = bytes_.size();
    starts_.push(0);
    Splitter head(base, starts_, maxLines);
    // The second half starts at a line's start, so neither half ever sees half a CR LF.
    const void* lf = size >= kTwoThreadsFrom && std::thread::hardware_concurrency() > 1
                         ? std::memchr(base + size / 2, '\n', size - size / 2)
                         : nullptr;
    if (lf == nullptr) {
        head.split(0, size);
        return !head.tooManyLines() && finish(head.end(), maxLines);
    }
    const auto middle = static_cast<std::uint64_t>(static_cast<const char*>(lf) - base) + 1;
    LineIndex tailStarts;
    Splitter tail(base, tailStarts, maxLines);
    // No memory for either half's index: the failure is carried to this thread, once both have
    // ended, and the load fails with it, rather than the program.
    std::exception_ptr tailFailed;
    std::thread second;
    try {
        second = std::thread([&] {
            try {
                tail.split(middle, size);
            } catch (...) {
                tailFailed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        tail.split(middle, size); // no thread to be had: one after the other
    }
    bool headWhole = false;
    std::exception_ptr headFailed;
    try {
        headWhole = head.split(0, middle);
    } catch (...) {
        headFailed = std::current_exception();
    }
    if (second.joinable()) {
        second.join();
    }
    for (const std::exception_ptr& failed : {headFailed, tailFailed}) {
        if (failed) {
            std::rethrow_exception(failed);
        }
    }
    if (head.tooManyLines() || (headWhole && tail.tooManyLines())) {
        return false;
    }
    if (!headWhole) {
        return finish(head.end(), maxLines); // a NUL in the first half ends the text there
    }
    starts_.append(std::move(tailStarts));
    return starts_.size() <= maxLines + 1 && finish(tail.end(), maxLines);
}

LineList LineList::readSized(int fd, std::uint64_t size, const std::string& path,
                             std::int64_t maxLines) {
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    LineReader reader(static_cast<std::size_t>(size), maxLines);
    std::uint64_t got = 0;
    // Read until the size taken at the start is reached or the file ends early: one
    // read() returns at most about 2 GiB, and the file may shrink meanwhile.
    while (got < size) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, size - got));
        reader.prepare(static_cast<std::size_t>(got), static_cast<std::size_t>(got) + want);
        const ssize_t n = readSome(fd, reader.data() + got, want);
        if (n < 0) {
            throw Failure::cannotOpen(path, "read", errno);
        }
        if (n == 0) {
            break;
        }
        const std::uint64_t from = got;
        got += static_cast<std::uint64_t>(n);
        if (!reader.split(from, got)) {
            break;
        }
    }
    LineList list;
    if (reader.tooManyLines()) {
        throw Failure::cannotOpen(path, "more lines than the position slider counts");
    }
    if (!reader.finish(list)) {
        throw Failure::cannotOpen(path, "more lines than the position slider counts");
    }
    return list;
}

std::string_view LineList::lineAt(std::int64_t i) const {
    if (i < 0 || i >= count()) {
        throw Failure::indexOutOfRange(i);
    }
    const char* base = bytes_.data();
    const std::uint64_t start = starts_[i];
    // While the index grows, the next line's start is known for every line counted, but for a
    // first line whose end is not found yet.
    std::uint64_t end = 0;
    if (openFirstEnd_ > 0 && !whole_) {
        end = openFirstEnd_;
    } else {
        end = i + 1 < count() || !whole_ ? starts_[i + 1] : textEnd_;
    }
    // The span runs to the next line's start: drop the line end it holds, LF, CR or CR LF.
    if (end > start && base[end - 1] == '\n') {
        --end;
    }
    if (end > start && base[end - 1] == '\r') {
        --end;
    }
    return {base + start, static_cast<std::size_t>(end - start)};
}

} // namespace qirt
