#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace qirt {
class LineContainer;
}

namespace qirt::window {

// Indexes the lines of a large file on a thread of its own while the window reads the lines
// indexed so far. It reports only by queued signals, on the thread that made it, and touches
// nothing but the index (qirt::LineContainer::indexMore()) of lines that it shares.
class IndexJob : public QObject {
    Q_OBJECT

public:
    explicit IndexJob(QObject* parent = nullptr);
    ~IndexJob() override;
    IndexJob(const IndexJob&) = delete;
    IndexJob& operator=(const IndexJob&) = delete;
    IndexJob(IndexJob&&) = delete;
    IndexJob& operator=(IndexJob&&) = delete;

    // Indexes the lines until their index ends or the job is stopped or abandoned.
    void start(std::shared_ptr<qirt::LineContainer> lines);
    // Stops the indexing where it is and returns once the thread has let go of the lines, at
    // most one step later: for lines that stay and change. A report that it posted and that
    // is not yet taken is dropped.
    void stop() noexcept;
    // Stops the indexing and returns at once: for lines that go. A step that waits for a file
    // system that does not answer ends unseen, with the lines it holds.
    void abandon() noexcept;
    bool running() const noexcept { return thread_.joinable(); }

signals:
    // More lines are indexed, or the index has ended (qirt::Reader::linesIndexed()).
    void grew();

private:
    // What the thread shares with the job, which may go before it.
    struct Shared {
        std::atomic<bool> stopping = false;
        std::mutex reporting;
        // Whom it reports to; none once the job has stopped or abandoned it.
        IndexJob* job = nullptr;
        // Which of the job's threads it is, so that a report still queued from one stopped
        // is told apart.
        unsigned number = 0;
    };

    static void run(const std::shared_ptr<Shared>& shared,
                    const std::shared_ptr<qirt::LineContainer>& lines);
    // Posts a report to the job, unless it has let go of the thread.
    static void report(Shared& shared);
    // Tells the thread to stop, and takes its reports from it.
    void letGo() noexcept;
    Q_INVOKABLE void reported(unsigned number);

    std::thread thread_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<qirt::LineContainer> lines_;
    unsigned started_ = 0;
};

} // namespace qirt::window
