#include "loadjob.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <system_error>
#include <utility>

namespace qirt::window {

namespace {

// Work that ends sooner shows no busy pointer: a pointer that flickers says nothing, and
// setting it costs the window system more than a short load.
constexpr int kBusyPointerAfterMs = 100;

} // namespace

LoadJob::LoadJob(QObject* parent) : QObject(parent), busyLater_(new QTimer(this)) {
    busyLater_->setSingleShot(true);
    connect(busyLater_, &QTimer::timeout, this, [this] { showBusy(true); });
}

LoadJob::~LoadJob() {
    abandon();
}

void LoadJob::start(Work work) {
    abandon();
    stop_ = false;
    failure_ = nullptr;
    running_ = true;
    const unsigned job = ++job_;
    auto run = [this, work = std::move(work), job] {
        try {
            work(stop_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        report(job);
    };
    try {
        thread_ = std::thread(run);
    } catch (const std::system_error&) {
        // No thread to be had (no memory for its stack): the work runs here, and the window
        // waits for it. A writer must not wait for the lease-break time instead.
        run();
    }
    busyLater_->start(kBusyPointerAfterMs);
}

void LoadJob::stop() noexcept {
    ++job_;
    stop_ = true;
    running_ = false;
    busyLater_->stop();
    showBusy(false);
}

void LoadJob::abandon() noexcept {
    stop();
    if (thread_.joinable()) {
        thread_.join();
    }
    failure_ = nullptr;
}

void LoadJob::rethrow() {
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void LoadJob::report(unsigned job) {
    // By name: the functor forms allocate a slot object that clang's analyzer takes for a leak.
    QMetaObject::invokeMethod(this, "reported", Qt::QueuedConnection, Q_ARG(unsigned, job));
}

void LoadJob::reported(unsigned job) {
    if (job != job_) {
        return;
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    running_ = false;
    busyLater_->stop();
    showBusy(false);
    emit ended();
}

void LoadJob::showBusy(bool busy) {
    if (busy == busyShown_) {
        return;
    }
    busyShown_ = busy;
    if (busy) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

} // namespace qirt::window
