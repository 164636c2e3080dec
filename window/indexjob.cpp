#include "indexjob.h"

#include "linecontainer.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace qirt::window {

namespace {

// Reports no more often than this: each moves the slider's range, and a step that waits for a
// line waits no longer than this after the line is indexed.
constexpr std::chrono::milliseconds kReportEvery{25};

} // namespace

IndexJob::IndexJob(QObject* parent) : QObject(parent) {}

IndexJob::~IndexJob() {
    abandon();
}

void IndexJob::start(std::shared_ptr<qirt::LineContainer> lines) {
    stop();
    shared_ = std::make_shared<Shared>();
    shared_->job = this;
    shared_->number = ++started_;
    lines_ = std::move(lines);
    try {
        thread_ = std::thread(run, shared_, lines_);
    } catch (const std::system_error&) {
        // No thread to be had: the index grows here, and the window waits for it.
        run(shared_, lines_);
    }
}

void IndexJob::letGo() noexcept {
    if (shared_ == nullptr) {
        return;
    }
    shared_->stopping = true;
    // A step may wait for the second half of the file; it need not.
    lines_->interruptIndex();
    const std::scoped_lock lock(shared_->reporting);
    shared_->job = nullptr;
}

void IndexJob::stop() noexcept {
    letGo();
    if (thread_.joinable()) {
        thread_.join();
    }
    shared_.reset();
    lines_.reset();
}

void IndexJob::abandon() noexcept {
    letGo();
    if (thread_.joinable()) {
        thread_.detach();
    }
    shared_.reset();
    lines_.reset();
}

void IndexJob::run(const std::shared_ptr<Shared>& shared,
                   const std::shared_ptr<qirt::LineContainer>& lines) {
    auto lastReport = std::chrono::steady_clock::now();
    while (!shared->stopping) {
        const bool more = lines->indexMore();
        const auto now = std::chrono::steady_clock::now();
        if (!more || now - lastReport >= kReportEvery) {
            report(*shared);
            lastReport = now;
        }
        if (!more) {
            return;
        }
    }
}

void IndexJob::report(Shared& shared) {
    const std::scoped_lock lock(shared.reporting);
    if (shared.job != nullptr) {
        // By name: the functor forms allocate a slot object that clang's analyzer takes for a
        // leak. A report still queued when the job goes is deleted with it, unread.
        QMetaObject::invokeMethod(shared.job, "reported", Qt::QueuedConnection,
                                  Q_ARG(unsigned, shared.number));
    }
}

void IndexJob::reported(unsigned number) {
    // A report posted before a stop, taken after it, is of lines no longer indexed here.
    if (shared_ != nullptr && shared_->number == number && !shared_->stopping) {
        emit grew();
    }
}

} // namespace qirt::window
