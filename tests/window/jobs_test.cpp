#include "fakelines.h"
#include "indexjob.h"
#include "loadjob.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using qirt::window::IndexJob;
using qirt::window::LoadJob;

// The jobs that read files on threads of their own, when the file system stops answering.
class JobsTest : public QObject {
    Q_OBJECT

private slots:
    void anIndexStalledOnItsFileSystemIsAbandonedAtOnce();
    void anIndexStoppedHasLetGoOfItsLinesWhenStopReturns();
    void anIndexJobGoneBeforeItsStalledStepEndsHearsNothing();
    void aReadStalledOnItsFileSystemIsStoppedAndTheNextReadEnds();
};

namespace {

// Answers for the stalled server once the budget has passed, so that a call that waits for the
// stalled step fails its test rather than hanging it.
class Watchdog {
public:
    explicit Watchdog(StalledLines& lines)
        : thread_([this, &lines] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(60), [this] { return called_; })) {
                  fired_ = true;
                  lines.answer();
              }
          }) {}
    ~Watchdog() { called(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The call returned: true when it did so with the step still stalled.
    bool called() {
        {
            const std::scoped_lock lock(mutex_);
            called_ = true;
        }
        done_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
        return !fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool called_ = false;
    bool fired_ = false;
    std::thread thread_;
};

} // namespace

void JobsTest::anIndexStalledOnItsFileSystemIsAbandonedAtOnce() {
    auto lines = std::make_shared<StalledLines>();
    const std::weak_ptr<StalledLines> held = lines;
    IndexJob job;
    QSignalSpy grew(&job, &IndexJob::grew);
    job.start(lines);
    lines->waitUntilStalled();
    StalledLines& stalled = *lines;
    lines.reset();
    Watchdog watchdog(stalled);
    job.abandon();
    QVERIFY2(watchdog.called(), "abandon() waited 60 s for the stalled step");
    stalled.answer();
    // The thread lets go of the lines once its step ends, and reports nothing.
    QTRY_VERIFY_WITH_TIMEOUT(held.expired(), 60'000);
    QCoreApplication::processEvents();
    QCOMPARE(grew.count(), 0);
    QVERIFY(!job.running());
}

void JobsTest::anIndexStoppedHasLetGoOfItsLinesWhenStopReturns() {
    auto lines = std::make_shared<StalledLines>();
    IndexJob job;
    job.start(lines);
    lines->waitUntilStalled();
    std::thread server([&lines] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lines->answer();
    });
    job.stop();
    // stop() returned: no step runs, so that the lines may change.
    QVERIFY(!lines->inStep());
    QCOMPARE(lines.use_count(), 1);
    server.join();
}

void JobsTest::anIndexJobGoneBeforeItsStalledStepEndsHearsNothing() {
    auto lines = std::make_shared<StalledLines>();
    const std::weak_ptr<StalledLines> held = lines;
    {
        Watchdog watchdog(*lines);
        {
            IndexJob job;
            job.start(lines);
            lines->waitUntilStalled();
        }
        QVERIFY2(watchdog.called(), "the job's end waited 60 s for the stalled step");
    }
    // The step ends after the job has gone: its report has nowhere to go, and goes nowhere.
    lines->answer();
    lines.reset();
    QTRY_VERIFY_WITH_TIMEOUT(held.expired(), 60'000);
    QCoreApplication::processEvents();
}

void JobsTest::aReadStalledOnItsFileSystemIsStoppedAndTheNextReadEnds() {
    StalledLines server;
    auto firstRead = std::make_shared<std::atomic<int>>(0);
    LoadJob job;
    QSignalSpy ended(&job, &LoadJob::ended);
    job.start([&server, firstRead](const std::atomic<bool>&) {
        server.indexMore();
        *firstRead = 1;
    });
    server.waitUntilStalled();
    bool secondRan = false;
    {
        Watchdog watchdog(server);
        job.stop();
        job.start([&secondRan](const std::atomic<bool>&) { secondRan = true; });
        QVERIFY2(watchdog.called(), "a start after stop() waited 60 s for the stalled read");
    }
    server.answer();
    QVERIFY(ended.wait(60'000));
    QVERIFY(secondRan);
    // The first read ends unseen: its end is not the second's.
    QTRY_COMPARE_WITH_TIMEOUT(firstRead->load(), 1, 60'000);
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 1);
}

QTEST_MAIN(JobsTest)
#include "jobs_test.moc"
