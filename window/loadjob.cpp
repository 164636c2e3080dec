#include "loadjob.h"

#include <exception>
#include <utility>

namespace qirt::window {

LoadJob::LoadJob(QObject* parent) : QObject(parent), thread_(this, "reported") {}

LoadJob::~LoadJob() {
    abandon();
}

void LoadJob::start(Work work) {
    abandon();
    running_ = true;
    // No thread to be had (no memory for its stack): the work runs here, and the window waits
    // for it. A writer must not wait for the lease-break time instead.
    thread_.start(
        [work = std::move(work)](const JobThread::Shared& shared) { work(shared.stopping()); });
}

void LoadJob::stop() noexcept {
    running_ = false;
    thread_.leave();
}

void LoadJob::abandon() noexcept {
    running_ = false;
    thread_.join();
}

void LoadJob::rethrow() {
    if (const std::exception_ptr failure = thread_.takeFailure()) {
        std::rethrow_exception(failure);
    }
}

void LoadJob::reported(unsigned number) {
    if (!thread_.current(number)) {
        return;
    }
    thread_.ended();
    running_ = false;
    emit ended();
}

} // namespace qirt::window
