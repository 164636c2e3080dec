#include "leasesignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace qirt::window {

namespace {

// The lease signal, and SIGIO, which the kernel sends in its place should the queue of
// real-time signals ever be full.
sigset_t leaseSignals(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigaddset(&set, SIGIO);
    return set;
}

} // namespace

int LeaseSignal::block() {
    const int signal = SIGRTMIN;
    const sigset_t set = leaseSignals(signal);
    return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0 ? signal : 0;
}

LeaseSignal::LeaseSignal(int signal, QObject* parent) : QObject(parent) {
    if (signal <= 0) {
        return;
    }
    const sigset_t set = leaseSignals(signal);
    fd_ = FileDescriptor(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (fd_.valid()) {
        notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &LeaseSignal::drain);
    }
}

LeaseSignal::~LeaseSignal() {
    delete notifier_; // before the descriptor that it watches is closed
}

void LeaseSignal::drain() {
    signalfd_siginfo info{};
    while (read(fd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    emit arrived();
}

} // namespace qirt::window
