#pragma once

#include <deque>
#include <functional>
#include <utility>

namespace qirt::window {

// The one place where what would touch the lines waits: everything, while a job reads or copies
// lines on another thread (drops, ticks, the user's moves, a find); and what needs a line that
// is not indexed yet, until it is. One queue, in the order things came, drained here only.
class Gate {
public:
    enum class Kind {
        drop,
        tick,    // held as one
        find,    // a find or a go-to, forgotten when a find is cancelled
        step,    // a wheel step
        control, // a move of a slider, a menu choice, a look at the lines
    };
    using Work = std::function<void()>;
    // Whether what needs lines finds its line indexed.
    using Ready = std::function<bool()>;

    // busy tells whether a job holds the lines.
    explicit Gate(std::function<bool()> busy) : busy_(std::move(busy)) {}

    // Runs work now when nothing holds it back, or queues it: behind a job under way, behind
    // what waits of its kind, and, where ready says that its line is not indexed yet, until it
    // is. A tick that waits already stands for this one.
    void pass(Kind kind, Work work, Ready ready = {});
    // Runs, in their order, what may run now. Called when a job ends and when lines are indexed.
    void drain();
    // Forgets what waits of that kind.
    void forget(Kind kind);
    // Forgets what waits for a line of the file shown, not indexed yet, before the file is
    // replaced. A tick stays, and goes to the new file, as does what waited for a job only.
    void forgetLineWaits();
    // Whether a job holds the lines, so that whatever touches them waits.
    bool held() const { return busy_(); }
    // Whether anything of that kind waits.
    bool holds(Kind kind) const;

private:
    struct Waiting {
        Kind kind;
        Work work;
        Ready ready;
    };
    // The first waiting that may run now, or end().
    std::deque<Waiting>::iterator nextToRun();

    std::function<bool()> busy_;
    std::deque<Waiting> waiting_;
};

} // namespace qirt::window
