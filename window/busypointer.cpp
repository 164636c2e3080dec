/*
 * Shows the busy pointer only after work has lasted 100 ms, using a single-shot timer. shown_
 * ensures each override cursor set is restored exactly once, by workEnded() or by the destructor.
 */
#include "busypointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace qirt::window {

namespace {

constexpr int kShowAfterMs = 100;

} // namespace

BusyPointer::BusyPointer(QObject* parent) : QObject(parent), later_(new QTimer(this)) {
    later_->setSingleShot(true);
    connect(later_, &QTimer::timeout, this, [this] {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        shown_ = true;
    });
}

BusyPointer::~BusyPointer() {
    workEnded();
}

void BusyPointer::workBegan() {
    // If the pointer is already shown, no second timer starts, so no second override stacks up.
    if (!shown_) {
        later_->start(kShowAfterMs);
    }
}

void BusyPointer::workEnded() {
    later_->stop();
    if (shown_) {
        shown_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

} // namespace qirt::window
