#pragma once

#include "lostpages.h"

#include <csignal>
#include <pthread.h>

// Readies a benchmark to map files as a drop does: the lease signal blocked, to wait to be read
// as the window reads it, and lost pages caught. Returns the lease signal.
inline int readyToMapAsADrop() {
    const int leaseSignal = SIGRTMIN;
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, leaseSignal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    qirt::LostPages::install();
    return leaseSignal;
}
