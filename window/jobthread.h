#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qirt::window {

// The thread of a job that works off the window's thread and reports to its owner there by
// queued calls of a method that takes the work's number. A work may be waited for, or left to
// end unseen (a read stalled on its file system): it then touches only what it holds, and its
// reports go nowhere.
class JobThread {
public:
    // What a work shares with its job, which may go before it.
    class Shared {
    public:
        // Set once the job has let go of the work.
        const std::atomic<bool>& stopping() const { return stopping_; }
        // Posts a report to the job's owner, unless the job has let go of the work.
        void report();
        // Where the work puts what it threw, read once it has reported.
        std::exception_ptr failure;

    private:
        friend class JobThread;
        std::atomic<bool> stopping_ = false;
        std::mutex reporting_;
        QObject* owner_ = nullptr;
        const char* method_ = nullptr;
        unsigned number_ = 0;
    };
    using Work = std::function<void(Shared& shared)>;

    // Reports go to owner's method (Q_INVOKABLE, taking the work's number as unsigned).
    JobThread(QObject* owner, const char* method) : owner_(owner), method_(method) {}
    // Leaves a work still under way to end unseen.
    ~JobThread() { leave(); }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;
    JobThread(JobThread&&) = delete;
    JobThread& operator=(JobThread&&) = delete;

    // Runs work on a thread of its own, once the last work was waited for; where no thread is
    // to be had, here (its report still comes queued).
    void start(Work work);
    // Whether number is that of the work under way, which the job has not let go of.
    bool current(unsigned number) const;
    // Lets go of the work: it is told to stop, and its reports go nowhere.
    void letGo() noexcept;
    // Lets go of the work and waits for its thread to end.
    void join() noexcept;
    // Lets go of the work and returns at once: the thread ends unseen.
    void leave() noexcept;
    // The work has reported: its thread, which ends now, is waited for; what it threw stays
    // for takeFailure().
    void ended() noexcept;
    // What the work threw, once it has ended; null otherwise, and the next time.
    std::exception_ptr takeFailure();
    bool running() const noexcept { return thread_.joinable(); }

private:
    QObject* owner_;
    const char* method_;
    std::thread thread_;
    std::shared_ptr<Shared> shared_;
    unsigned started_ = 0;
};

} // namespace qirt::window
