#include "searchjob.h"

#include "linelist.h"

#include <utility>

namespace qirt::window {

void SearchJob::start(const qirt::LineContainer& lines, qirt::Query query, qirt::FindFrom from,
                      qirt::Direction direction) {
    cancel();
    query_ = std::move(query);
    const std::uint64_t run = ++runs_;
    worker_ = std::thread([this, &lines, from, direction, run] {
        // Read on the window's thread only after the join, which orders the write before it.
        result_ = qirt::find(lines, query_, from, direction, &stop_);
        QMetaObject::invokeMethod(this, "finish", Qt::QueuedConnection,
                                  Q_ARG(quint64, quint64{run}));
    });
}

void SearchJob::cancel() {
    if (!worker_.joinable()) {
        return;
    }
    stop_ = true;
    worker_.join();
    stop_ = false;
    ++runs_;
}

void SearchJob::finish(quint64 run) {
    if (run != runs_) {
        return;
    }
    worker_.join();
    if (result_) {
        emit found(*result_);
    } else {
        emit notFound();
    }
}

} // namespace qirt::window
