#include "loadjob.h"

#include <system_error>
#include <utility>

namespace qirt::window {

LoadJob::LoadJob(QObject* parent) : QObject(parent) {}

LoadJob::~LoadJob() {
    abandon();
}

void LoadJob::start(Work work) {
    abandon();
    shared_ = std::make_shared<Shared>();
    shared_->job = this;
    shared_->number = ++started_;
    running_ = true;
    try {
        thread_ = std::thread(run, shared_, work); // a copy: the work runs here if this fails
    } catch (const std::system_error&) {
        // No thread to be had (no memory for its stack): the work runs here, and the window
        // waits for it. A writer must not wait for the lease-break time instead.
        run(shared_, work);
    }
}

void LoadJob::run(const std::shared_ptr<Shared>& shared, const Work& work) {
    try {
        work(shared->stop);
    } catch (...) {
        shared->failure = std::current_exception();
    }
    const std::scoped_lock lock(shared->reporting);
    if (shared->job != nullptr) {
        // By name: the functor forms allocate a slot object that clang's analyzer takes for a
        // leak. A report still queued when the job goes is deleted with it, unread.
        QMetaObject::invokeMethod(shared->job, "reported", Qt::QueuedConnection,
                                  Q_ARG(unsigned, shared->number));
    }
}

void LoadJob::letGo() noexcept {
    running_ = false;
    if (shared_ == nullptr) {
        return;
    }
    shared_->stop = true;
    const std::scoped_lock lock(shared_->reporting);
    shared_->job = nullptr;
}

void LoadJob::stop() noexcept {
    letGo();
    if (thread_.joinable()) {
        thread_.detach();
    }
    shared_.reset();
}

void LoadJob::abandon() noexcept {
    letGo();
    if (thread_.joinable()) {
        thread_.join();
    }
    shared_.reset();
}

void LoadJob::rethrow() {
    if (shared_ != nullptr && shared_->failure) {
        std::rethrow_exception(std::exchange(shared_->failure, nullptr));
    }
}

void LoadJob::reported(unsigned number) {
    if (shared_ == nullptr || shared_->number != number) {
        return;
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    running_ = false;
    emit ended();
}

} // namespace qirt::window
