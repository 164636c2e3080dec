#include "gate.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qirt::window {

void Gate::pass(Kind kind, Work work, Ready ready) {
    if (kind == Kind::tick && holds(Kind::tick)) {
        return;
    }
    waiting_.push_back({kind, std::move(work), std::move(ready)});
    drain();
}

void Gate::drain() {
    // Each runs out of the queue, so that what it passes, and a drain from an event loop that
    // it opens (an error box), finds the queue as it stands.
    for (auto next = nextToRun(); next != waiting_.end(); next = nextToRun()) {
        const Work work = std::move(next->work);
        waiting_.erase(next);
        work();
    }
}

std::deque<Gate::Waiting>::iterator Gate::nextToRun() {
    if (busy_()) {
        return waiting_.end();
    }
    // Each kind keeps its order, and waits for nothing of another kind: a tick does not wait
    // for the whole index that a find waits for, and a drop replaces the lines that a step
    // waits for.
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        const bool before = std::any_of(waiting_.begin(), it,
                                        [it](const Waiting& w) { return w.kind == it->kind; });
        if (!before && (!it->ready || it->ready())) {
            return it;
        }
    }
    return waiting_.end();
}

void Gate::forget(Kind kind) {
    std::erase_if(waiting_, [kind](const Waiting& w) { return w.kind == kind; });
}

void Gate::forgetLineWaits() {
    // From the first of a kind that waits for a line, that kind's steps go: those behind it
    // were to follow it.
    std::vector<Kind> stopped;
    std::erase_if(waiting_, [&stopped](const Waiting& w) {
        if (!w.ready || w.kind == Kind::tick) {
            return false;
        }
        if (std::find(stopped.begin(), stopped.end(), w.kind) != stopped.end()) {
            return true;
        }
        if (!w.ready()) {
            stopped.push_back(w.kind);
            return true;
        }
        return false;
    });
}

bool Gate::holds(Kind kind) const {
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [kind](const Waiting& w) { return w.kind == kind; });
}

} // namespace qirt::window
