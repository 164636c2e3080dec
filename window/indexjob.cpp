#include "indexjob.h"

#include "reader.h"

#include <chrono>
#include <system_error>

namespace qirt::window {

namespace {

// Reports no more often than this: each moves the slider's range, and a step that waits for a
// line waits no longer than this after the line is indexed.
constexpr std::chrono::milliseconds kReportEvery{25};

} // namespace

IndexJob::IndexJob(QObject* parent) : QObject(parent) {}

IndexJob::~IndexJob() {
    stop();
}

void IndexJob::start(qirt::Reader& reader) {
    stop();
    stopping_ = false;
    reader_ = &reader;
    const unsigned job = ++job_;
    try {
        thread_ = std::thread([this, &reader, job] { run(reader, job); });
    } catch (const std::system_error&) {
        // No thread to be had: the index grows here, and the window waits for it.
        run(reader, job);
    }
}

void IndexJob::stop() noexcept {
    ++job_;
    stopping_ = true;
    if (thread_.joinable()) {
        // A step may wait for the second half of the file; it need not.
        reader_->interruptIndex();
        thread_.join();
    }
}

void IndexJob::run(qirt::Reader& reader, unsigned job) {
    auto lastReport = std::chrono::steady_clock::now();
    while (!stopping_) {
        const bool more = reader.indexMore();
        const auto now = std::chrono::steady_clock::now();
        if (!more || now - lastReport >= kReportEvery) {
            report(job);
            lastReport = now;
        }
        if (!more) {
            return;
        }
    }
}

void IndexJob::report(unsigned job) {
    // By name: the functor forms allocate a slot object that clang's analyzer takes for a leak.
    QMetaObject::invokeMethod(this, "reported", Qt::QueuedConnection, Q_ARG(unsigned, job));
}

void IndexJob::reported(unsigned job) {
    if (job == job_) {
        emit grew();
    }
}

} // namespace qirt::window
