#include "searchjob.h"

#include "linelist.h"

#include <utility>

namespace qirt::window {

void SearchJob::start(const qirt::LineList& lines, qirt::Query query, qirt::FindFrom from,
                      qirt::Direction direction) {
    cancel();
    query_ = std::move(query);
    const std::uint64_t run = ++runs_;
    worker_ = std::thread([this, &lines, from, direction, run] {
        std::optional<qirt::Match> result = qirt::find(lines, query_, from, direction, &stop_);
        QMetaObject::invokeMethod(
            this, [this, run, result] { finish(run, result); }, Qt::QueuedConnection);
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

void SearchJob::finish(std::uint64_t run, std::optional<qirt::Match> result) {
    if (run != runs_) {
        return;
    }
    worker_.join();
    if (result) {
        emit found(*result);
    } else {
        emit notFound();
    }
}

} // namespace qirt::window
