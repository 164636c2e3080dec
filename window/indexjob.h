#pragma once

#include <QObject>

#include <atomic>
#include <thread>

namespace qirt {
class Reader;
}

namespace qirt::window {

// Indexes the lines of a large file on a thread of its own while the window reads the lines
// indexed so far. It reports only by queued signals, on the thread that made it, and touches
// nothing but the index (qirt::Reader::indexMore()).
class IndexJob : public QObject {
    Q_OBJECT

public:
    explicit IndexJob(QObject* parent = nullptr);
    ~IndexJob() override;
    IndexJob(const IndexJob&) = delete;
    IndexJob& operator=(const IndexJob&) = delete;
    IndexJob(IndexJob&&) = delete;
    IndexJob& operator=(IndexJob&&) = delete;

    // Indexes the reader's lines until their index ends or stop() is called. The reader must
    // not replace its lines until then.
    void start(qirt::Reader& reader);
    // Stops the indexing where it is and returns once the thread has let go of the lines, at
    // most one step later. A report that it posted and that is not yet taken is dropped.
    void stop() noexcept;
    bool running() const noexcept { return thread_.joinable(); }

signals:
    // More lines are indexed, or the index has ended (qirt::Reader::linesIndexed()).
    void grew();

private:
    void run(qirt::Reader& reader, unsigned job);
    // Posts a report of the job; it is dropped if the job was stopped before it is taken.
    void report(unsigned job);
    Q_INVOKABLE void reported(unsigned job);

    std::thread thread_;
    qirt::Reader* reader_ = nullptr;
    std::atomic<bool> stopping_ = false;
    // Counts the jobs, so that a stopped job's late report is told apart.
    unsigned job_ = 0;
};

} // namespace qirt::window
