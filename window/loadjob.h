#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

class QTimer;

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
    // Sets the work's stop flag and drops its report: nothing will show what it made. The
    // thread is joined by the next start() or abandon(), or at the end.
    void stop() noexcept;
    // Stops the work, and waits for it to end.
    void abandon() noexcept;
    // Rethrows what the work threw, once.
    void rethrow();

signals:
    // The work has ended; what it made may be taken, and what waited for it may run.
    void ended();

private:
    // Posts the end of a job; it is dropped if the job was abandoned before it is taken.
    void report(unsigned job);
    Q_INVOKABLE void reported(unsigned job);
    void showBusy(bool busy);

    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::exception_ptr failure_;
    bool running_ = false;
    // Counts the jobs, so that an abandoned job's late report is told apart.
    unsigned job_ = 0;
    // Shows the busy pointer once the work has taken a tenth of a second.
    QTimer* busyLater_;
    bool busyShown_ = false;
};

} // namespace qirt::window
