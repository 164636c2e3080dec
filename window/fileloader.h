#pragma once

#include "linelist.h"
#include "loadjob.h"
#include "reader.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace qirt::window {

class LeaseSignal;

// Where files are read, and where the file that the lines are mapped from is let go: the
// choice between a copy and a mapping under a lease, the job that reads or copies on another
// thread, the lease's signal, the pages lost under a read, and every failure on the way. It
// reports to the window on the window's thread only, and touches no widget from another.
class FileLoader : public QObject {
    Q_OBJECT

public:
    explicit FileLoader(QObject* parent = nullptr);
    ~FileLoader() override;
    FileLoader(const FileLoader&) = delete;
    FileLoader& operator=(const FileLoader&) = delete;
    FileLoader(FileLoader&&) = delete;
    FileLoader& operator=(FileLoader&&) = delete;

    // From now on, large files are mapped under a lease whose break comes as signal, which
    // LeaseSignal::block() has blocked, when lost pages can be survived (LostPages); until
    // then, and when either cannot be watched, every file is copied.
    void watchLeaseBreaks(int signal);
    // Whether files are mapped.
    bool maps() const { return leaseSignal_ > 0; }

    // Whether the job reads or copies lines: nothing else may touch those it copies, and
    // what the user does waits for it.
    bool busy() const { return job_->running(); }
    // Whether the file at path, of size bytes as last seen, is read by the job (readAside())
    // rather than here (read()): a large one that is converted as it is read, or read in an
    // encoding chosen by hand (the name of one).
    static bool readsAside(const std::string& path, std::int64_t size,
                           const std::string& encoding = {});
    // Reads the file at path here. A large one comes indexed as far as its first lines
    // (qirt::LineList::begin()). With an encoding's name, the file is read in that encoding,
    // chosen by hand, and never mapped. Throws what the read throws.
    qirt::LineList read(const std::string& path, const std::string& encoding = {}) const;
    // Reads it as read() does, on the job; readEnded() follows, and takeRead() has the lines.
    void readAside(const std::string& path, const std::string& encoding = {});
    // The lines that the job read; throws what the read threw.
    qirt::LineList takeRead();
    // Whether the job copies the lines shown (letFileGoIfWanted()).
    bool copying() const { return copying_ && busy(); }
    // When a program waits for the file that the reader's lines are mapped from, gives them a
    // copy of their own on the job, and copyEnded() follows; while the job reads another file,
    // copies them here and lets the file go, since the system lets the writer go after its
    // lease-break time all the same. Throws what letting go throws (the lines lost).
    void letFileGoIfWanted(qirt::Reader& reader);
    // After copyEnded(): lets the file go, and loses the lines unless they were kept.
    void endLettingGo(qirt::Reader& reader);
    // Stops the job: a copy stops at once, a read is left to end unseen. Nothing it made shows.
    void abandon() noexcept;

signals:
    // A program waits to write or truncate a file that lines may be mapped from.
    void fileWanted();
    // A page of a mapped file vanished under a read.
    void pagesLost();
    // The job's read or copy has ended.
    void readEnded();
    void copyEnded();

private:
    void jobEnded();
    void drainLostPages();

    int leaseSignal_ = 0;
    std::unique_ptr<LeaseSignal> leaseBreaks_;
    QSocketNotifier* lostPages_ = nullptr;
    // What the job makes: read lines, or whether a copy kept them.
    std::shared_ptr<std::optional<qirt::LineList>> read_;
    bool copying_ = false;
    bool kept_ = false;
    // Last, so that it has ended before what it fills goes.
    std::unique_ptr<LoadJob> job_;
};

} // namespace qirt::window
