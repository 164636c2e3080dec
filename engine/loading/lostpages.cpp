#include "lostpages.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace qirt {
namespace {

// One watched mapping. Its range changes under a sequence number, odd while it changes, so that
// the handler, which may interrupt a change on any thread, never takes the begin of one range
// with the end of another: it reads the number before and after the range, and trusts the
// range only when the two are the same and even.
struct Slot {
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> lost{false};
    std::atomic<bool> taken{false};
};

// The handler reads the slots: only what is lock-free may be read in it.
static_assert(std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<std::uintptr_t>::is_always_lock_free);

constexpr std::size_t kSlots = 64;

// Everything the handler reads, set up before it is installed.
struct State {
    std::array<Slot, kSlots> slots;
    std::atomic<bool> installed{false};
    int notifier = -1;
    struct sigaction former {};
};

State& state() noexcept {
    static State s;
    return s;
}

// Hands a fault that is not in a watched mapping to the handling it had before.
void passOn(int signal, siginfo_t* info, void* context) noexcept {
    const struct sigaction& former = state().former;
    if ((former.sa_flags & SA_SIGINFO) != 0 && former.sa_sigaction != nullptr) {
        former.sa_sigaction(signal, info, context);
        return;
    }
    if (former.sa_handler != SIG_DFL && former.sa_handler != SIG_IGN &&
        former.sa_handler != nullptr) {
        former.sa_handler(signal);
        return;
    }
    // Returning re-runs the read, which faults again and ends the program as it would have.
    ::signal(signal, SIG_DFL);
}

void onBus(int signal, siginfo_t* info, void* context) noexcept {
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : state().slots) {
        const std::uint32_t before = slot.sequence.load();
        const std::uintptr_t begin = slot.begin.load();
        const std::uintptr_t end = slot.end.load();
        if ((before & 1U) != 0 || slot.sequence.load() != before || address < begin ||
            address >= end) {
            continue;
        }
        // Zeros over the whole mapping in one step, not page by page: what it holds is lost as
        // a whole, and one mapping cannot run into the limit on the number of mappings.
        void* zeros = mmap(reinterpret_cast<void*>(begin), // NOLINT(performance-no-int-to-ptr)
                           end - begin, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) {
            break;
        }
        slot.lost = true;
        if (state().notifier >= 0) {
            const std::uint64_t one = 1;
            (void)!write(state().notifier, &one, sizeof one);
        }
        errno = savedErrno;
        return;
    }
    errno = savedErrno;
    passOn(signal, info, context);
}

} // namespace

bool LostPages::install() noexcept {
    State& s = state();
    if (s.installed) {
        return true;
    }
    s.notifier = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    struct sigaction action {};
    action.sa_sigaction = onBus;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, &s.former) != 0) {
        return false;
    }
    s.installed = true;
    return true;
}

bool LostPages::installed() noexcept {
    return state().installed;
}

int LostPages::notifier() noexcept {
    return state().notifier;
}

LostPages::Watch LostPages::Watch::over(const char* data, std::size_t size) noexcept {
    Watch watch;
    if (!installed() || size == 0) {
        return watch;
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        Slot& slot = state().slots[i];
        bool expected = false;
        if (slot.taken.compare_exchange_strong(expected, true)) {
            slot.lost = false;
            slot.sequence.fetch_add(1);
            slot.begin = reinterpret_cast<std::uintptr_t>(data);
            slot.end = reinterpret_cast<std::uintptr_t>(data) + size;
            slot.sequence.fetch_add(1);
            watch.slot_ = static_cast<int>(i);
            return watch;
        }
    }
    return watch;
}

LostPages::Watch::Watch(Watch&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

LostPages::Watch& LostPages::Watch::operator=(Watch&& other) noexcept {
    if (this != &other) {
        end();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

LostPages::Watch::~Watch() {
    end();
}

bool LostPages::Watch::lost() const noexcept {
    return slot_ >= 0 && state().slots[static_cast<std::size_t>(slot_)].lost;
}

void LostPages::Watch::end() noexcept {
    if (slot_ < 0) {
        return;
    }
    Slot& slot = state().slots[static_cast<std::size_t>(slot_)];
    slot.sequence.fetch_add(1);
    slot.end = 0;
    slot.begin = 0;
    slot.sequence.fetch_add(1);
    slot.taken = false;
    slot_ = -1;
}

} // namespace qirt
