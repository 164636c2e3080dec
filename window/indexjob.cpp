#include "indexjob.h"

#include "linecontainer.h"

#include <chrono>
#include <utility>

namespace qirt::window {

namespace {

// Reports no more often than this: each moves the slider's range, and a step that waits for a
// line waits no longer than this after the line is indexed.
constexpr std::chrono::milliseconds kReportEvery{25};

} // namespace

IndexJob::IndexJob(QObject* parent) : QObject(parent), thread_(this, "reported") {}

IndexJob::~IndexJob() {
    abandon();
}

void IndexJob::start(std::shared_ptr<qirt::LineContainer> lines) {
    stop();
    lines_ = std::move(lines);
    // The thread holds the lines too, for as long as it runs.
    thread_.start([lines = lines_](JobThread::Shared& shared) { run(shared, *lines); });
}

void IndexJob::letGo() noexcept {
    thread_.letGo();
    if (lines_ != nullptr) {
        lines_->interruptIndex();
    }
}

void IndexJob::stop() noexcept {
    letGo();
    thread_.join();
    lines_.reset();
}

void IndexJob::abandon() noexcept {
    letGo();
    thread_.leave();
    lines_.reset();
}

void IndexJob::run(JobThread::Shared& shared, qirt::LineContainer& lines) {
    auto lastReport = std::chrono::steady_clock::now();
    while (!shared.stopping()) {
        const bool more = lines.indexMore();
        const auto now = std::chrono::steady_clock::now();
        if (!more || now - lastReport >= kReportEvery) {
            shared.report();
            lastReport = now;
        }
        if (!more) {
            return;
        }
    }
}

void IndexJob::reported(unsigned number) {
    // A report posted before a stop, taken after it, is of lines no longer indexed here.
    if (thread_.current(number)) {
        emit grew();
    }
}

} // namespace qirt::window
