#pragma once

#include "filedescriptor.h"

#include <QObject>

class QSocketNotifier;

namespace qirt::window {

// The signal by which the kernel says that a program waits to write a file whose lines are
// mapped. It is blocked in every thread and read from a descriptor in the event loop, so it
// never interrupts anything, and never ends the program as an unhandled signal would.
class LeaseSignal : public QObject {
    Q_OBJECT

public:
    // Blocks the lease signal in the calling thread and in every thread started from it from
    // then on: call it first in main(), before any thread starts. Returns the signal, or 0
    // when none can be had (the lines are then copied).
    static int block();

    // Watches for the signal that block() returned.
    explicit LeaseSignal(int signal, QObject* parent = nullptr);
    ~LeaseSignal() override;
    LeaseSignal(const LeaseSignal&) = delete;
    LeaseSignal& operator=(const LeaseSignal&) = delete;
    LeaseSignal(LeaseSignal&&) = delete;
    LeaseSignal& operator=(LeaseSignal&&) = delete;

    // Whether the signal is watched: only then may lines be mapped under a lease.
    bool watching() const { return fd_.valid(); }

signals:
    // The signal came, once or more.
    void arrived();

private:
    void drain();

    FileDescriptor fd_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace qirt::window
