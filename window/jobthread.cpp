#include "jobthread.h"

#include <system_error>
#include <utility>

namespace qirt::window {

void JobThread::Shared::report() {
    const std::scoped_lock lock(reporting_);
    if (owner_ != nullptr) {
        // By name: the functor forms allocate a slot object that clang's analyzer takes for a
        // leak. A report still queued when the owner goes is deleted with it, unread.
        QMetaObject::invokeMethod(owner_, method_, Qt::QueuedConnection, Q_ARG(unsigned, number_));
    }
}

void JobThread::start(Work work) {
    join();
    shared_ = std::make_shared<Shared>();
    shared_->owner_ = owner_;
    shared_->method_ = method_;
    shared_->number_ = ++started_;
    const auto run = [](const std::shared_ptr<Shared>& shared, const Work& w) {
        try {
            w(*shared);
        } catch (...) {
            shared->failure = std::current_exception();
        }
        shared->report();
    };
    try {
        thread_ = std::thread(run, shared_, work); // a copy: the work runs here if this fails
    } catch (const std::system_error&) {
        run(shared_, work);
    }
}

bool JobThread::current(unsigned number) const {
    return shared_ != nullptr && shared_->number_ == number && !shared_->stopping_;
}

void JobThread::letGo() noexcept {
    if (shared_ == nullptr) {
        return;
    }
    shared_->stopping_ = true;
    const std::scoped_lock lock(shared_->reporting_);
    shared_->owner_ = nullptr;
}

void JobThread::join() noexcept {
    letGo();
    if (thread_.joinable()) {
        thread_.join();
    }
    shared_.reset();
}

void JobThread::leave() noexcept {
    letGo();
    if (thread_.joinable()) {
        thread_.detach();
    }
    shared_.reset();
}

void JobThread::ended() noexcept {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::exception_ptr JobThread::takeFailure() {
    return shared_ != nullptr ? std::exchange(shared_->failure, nullptr) : nullptr;
}

} // namespace qirt::window
