#pragma once

#include "jobthread.h"

#include <QObject>

#include <atomic>
#include <functional>

namespace qirt::window {

// Reads or copies lines on a thread of its own, one piece of work at a time, and reports its
// end only by a queued signal on the thread that made it; no event loop waits for it. The work
// touches no widget and nothing that the window reads meanwhile.
class LoadJob : public QObject {
    Q_OBJECT

public:
    using Work = std::function<void(const std::atomic<bool>& stop)>;

    explicit LoadJob(QObject* parent = nullptr);
    ~LoadJob() override;
    LoadJob(const LoadJob&) = delete;
    LoadJob& operator=(const LoadJob&) = delete;
    LoadJob(LoadJob&&) = delete;
    LoadJob& operator=(LoadJob&&) = delete;

    // Runs work on its own thread; ended() comes once it has ended. Where no thread is to be
    // had, the work runs here, and ended() still comes queued.
    void start(Work work);
    // From start() until ended() is emitted.
    bool running() const noexcept { return running_; }
    // Sets the work's stop flag, drops its report and returns at once: nothing will show what
    // it made. Work that may be stopped so must own all it touches: a read stalled on its file
    // system ends unseen.
    void stop() noexcept;
    // Stops the work, and waits for it to end: for work that touches what the caller keeps.
    void abandon() noexcept;
    // Rethrows what the work threw, once.
    void rethrow();

signals:
    // The work has ended; what it made may be taken, and what waited for it may run.
    void ended();

private:
    Q_INVOKABLE void reported(unsigned number);

    JobThread thread_;
    bool running_ = false;
};

} // namespace qirt::window
