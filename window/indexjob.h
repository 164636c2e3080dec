#pragma once

#include "jobthread.h"

#include <QObject>

#include <memory>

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
    bool running() const noexcept { return thread_.running(); }

signals:
    // More lines are indexed, or the index has ended (qirt::Reader::linesIndexed()).
    void grew();

private:
    static void run(JobThread::Shared& shared, qirt::LineContainer& lines);
    // The thread is told to stop, and a step that waits for the second half need not.
    void letGo() noexcept;
    Q_INVOKABLE void reported(unsigned number);

    JobThread thread_;
    std::shared_ptr<qirt::LineContainer> lines_;
};

} // namespace qirt::window
