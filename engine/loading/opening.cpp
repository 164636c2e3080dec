#include "linelist.h"

#include "conversion.h"
#include "failure.h"
#include "filelease.h"
#include "lostpages.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Opening a file: whether it is copied, mapped, indexed as it is read or converted, decided
// from its size, its file system and its first bytes.

namespace qirt {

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
    return readOpen(fd.get(), sizeOf(st), path, maxLines, convertedEncodingOf(fd.get()));
}

LineList LineList::begin(const std::string& path, int leaseSignal, std::int64_t maxLines,
                         std::uint64_t step, std::uint64_t indexMemory) {
    struct stat st = {};
    FileDescriptor fd = openRegular(path, st);
    // Whether it is converted as it is read is told here, once, from its first bytes.
    const std::string converted = convertedEncodingOf(fd.get());
    if (sizeOf(st) < kIndexAsideFrom || !converted.empty()) {
        return leaseSignal > 0 && converted.empty()
                   ? mapOpen(fd, st, path, leaseSignal, maxLines)
                   : readOpen(fd.get(), sizeOf(st), path, maxLines, converted);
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
                return readBytes(lease.fd(), sizeOf(st), path, maxLines);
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

std::string LineList::convertedEncodingOf(int fd) {
    std::string head(kConvertedHead, '\0');
    const ssize_t got = readSomeAt(fd, head.data(), head.size(), 0);
    head.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return encodingConvertedOnRead(head);
}

LineList LineList::map(const std::string& path, int leaseSignal, std::int64_t maxLines) {
    struct stat st = {};
    FileDescriptor fd = openRegular(path, st);
    const std::string converted = convertedEncodingOf(fd.get());
    return converted.empty() ? mapOpen(fd, st, path, leaseSignal, maxLines)
                             : readOpen(fd.get(), sizeOf(st), path, maxLines, converted);
}

LineList LineList::mapOpen(FileDescriptor& fd, struct stat& st, const std::string& path,
                           int leaseSignal, std::int64_t maxLines) {
    // A page that vanishes under a read must not end the program.
    if (sizeOf(st) < kMapFrom || !LostPages::installed()) {
        return readBytes(fd.get(), sizeOf(st), path, maxLines);
    }
    FileLease lease = FileLease::take(fd, leaseSignal);
    if (!lease.held()) {
        return readBytes(fd.get(), sizeOf(st), path, maxLines);
    }
    // Taken again under the lease: the file may have shrunk before it was held.
    if (fstat(lease.fd(), &st) == 0 && sizeOf(st) >= kMapFrom) {
        return mapLeased(std::move(lease), sizeOf(st), path, maxLines);
    }
    return readBytes(lease.fd(), sizeOf(st), path, maxLines);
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
                            std::int64_t maxLines, const std::string& converted) {
    return converted.empty() ? readBytes(fd, size, path, maxLines)
                             : readConverted(fd, converted, path, maxLines);
}

} // namespace qirt
