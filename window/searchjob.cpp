#include "searchjob.h"

#include "linelist.h"

#include <system_error>
#include <utility>

namespace qirt::window {

void SearchJob::start(const qirt::LineContainer& lines, qirt::Query query, qirt::FindFrom from,
                      qirt::Direction direction) {
    cancel();
    query_ = std::move(query);
    const std::uint64_t run = ++runs_;
    auto work = [this, &lines, from, direction, run] {
        // Read on the window's thread only after the join, which orders the writes before it.
        try {
            result_ = qirt::find(lines, query_, from, direction, &stop_);
        } catch (...) {
            result_.reset();
            error_ = std::current_exception();
        }
        QMetaObject::invokeMethod(this, "finish", Qt::QueuedConnection,
                                  Q_ARG(quint64, quint64{run}));
    };
    try {
        worker_ = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had: the find runs here, and reports as it would have.
        work();
    }
}

void SearchJob::cancel() {
    if (!worker_.joinable()) {
        return;
    }
    stop_ = true;
    worker_.join();
    stop_ = false;
    error_ = nullptr;
    ++runs_;
}

std::exception_ptr SearchJob::takeError() {
    return std::exchange(error_, nullptr);
}

void SearchJob::finish(quint64 run) {
    if (run != runs_) {
        return;
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    if (error_) {
        emit failed();
    } else if (result_) {
        emit found(*result_);
    } else {
        emit notFound();
    }
}

} // namespace qirt::window
