#pragma once

#include "linelist.h"
#include "reader.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace qirt::window {

class LeaseSignal;

// Where files are read, and where the file that the lines are mapped from is let go: the
// choice between a copy and a mapping under a lease, the work on another thread for a large
// file, the lease's signal, the pages lost under a read, and every failure on the way. It
// reports to the window on the window's thread only, and touches no widget from another.
class FileLoader : public QObject {
    Q_OBJECT

public:
    enum class State {
        Idle,
        Loading,   // a large file is read on another thread
        LettingGo, // the lines are copied on another thread, so that their file can go
    };

    // Files at least this large may take a moment to read: they show their first lines at
    // once and are indexed on (IndexJob), or, when converted as they are read, are read on
    // another thread while the window goes on answering, and the pointer shows that it is busy.
    static constexpr auto kReadAsideFrom =
        static_cast<std::int64_t>(qirt::LineList::kIndexAsideFrom);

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

    State state() const { return state_; }
    bool busy() const { return state_ != State::Idle; }

    // Reads the file at path, of size bytes as last seen. A large one comes indexed as far as
    // its first lines (qirt::LineList::begin()); one that is converted as it is read, or read
    // in an encoding chosen by hand, is read on another thread, while the event loop goes on
    // painting and answering the window system and assistive technologies but takes no user
    // input. With an encoding's name, the file is read in that encoding, chosen by hand, and
    // never mapped. Throws what the read throws.
    qirt::LineList read(const std::string& path, std::int64_t size,
                        const std::string& encoding = {});
    // When a program waits for the file that the reader's lines are mapped from, gives them a
    // copy of their own and lets the file go (qirt::Reader::letFileGoIfWanted). A copy under
    // way already is left to end; idle() then brings the next look.
    void letFileGoIfWanted(qirt::Reader& reader);

signals:
    // A program waits to write or truncate a file that lines may be mapped from.
    void fileWanted();
    // A page of a mapped file vanished under a read.
    void pagesLost();
    // A read or a copy on another thread ended: what waited for it may run.
    void idle();

private:
    // Runs work on another thread in state while answering, then rethrows what it threw.
    void whileAnswering(State state, const std::function<void()>& work);
    void drainLostPages();

    State state_ = State::Idle;
    int leaseSignal_ = 0;
    std::unique_ptr<LeaseSignal> leaseBreaks_;
    QSocketNotifier* lostPages_ = nullptr;
};

} // namespace qirt::window
