#include "gate.h"

#include <QtTest>

#include <string>

using qirt::window::Gate;

namespace {

// A gate whose job and whose index the test moves by hand, and a log of what ran, in order.
class Fixture {
public:
    // The job runs, or has ended.
    void jobRuns(bool runs) { busy_ = runs; }
    // So many lines are indexed.
    void indexTo(int lines) { indexed_ = lines; }

    // Passes something that logs its name; with a line, it waits for that line.
    void pass(Gate::Kind kind, char name, int line = -1) {
        Gate::Ready ready;
        if (line >= 0) {
            ready = [this, line] { return line < indexed_; };
        }
        gate.pass(
            kind, [this, name] { ran += name; }, ready);
    }

    std::string ran;
    Gate gate{[this] { return busy_; }};

private:
    bool busy_ = false;
    int indexed_ = 0;
};

} // namespace

class GateTest : public QObject {
    Q_OBJECT

private slots:
    void runsAtOnceWhenNothingHoldsIt();
    void whatComesDuringAJobFollowsItInItsOrder();
    void ticksWaitingAreOne();
    void aStepWaitingForALineHoldsTheStepsBehindItOnly();
    void aFileReplacedForgetsTheStepsThatWaitedForItsLines();
};

void GateTest::runsAtOnceWhenNothingHoldsIt() {
    Fixture f;
    f.indexTo(10);
    f.pass(Gate::Kind::step, 'w', 5);
    f.pass(Gate::Kind::drop, 'd');
    QCOMPARE(f.ran, std::string("wd"));
}

void GateTest::whatComesDuringAJobFollowsItInItsOrder() {
    Fixture f;
    f.indexTo(10);
    f.jobRuns(true);
    f.pass(Gate::Kind::step, 'w', 1);
    f.pass(Gate::Kind::drop, 'd');
    f.pass(Gate::Kind::control, 's');
    f.pass(Gate::Kind::step, 'v', 2);
    f.gate.drain(); // a report of the index while the job runs
    QCOMPARE(f.ran, std::string());
    f.jobRuns(false);
    f.gate.drain();
    QCOMPARE(f.ran, std::string("wdsv"));
}

void GateTest::ticksWaitingAreOne() {
    Fixture f;
    f.jobRuns(true);
    f.pass(Gate::Kind::tick, 't', 0);
    f.pass(Gate::Kind::tick, 't', 0);
    f.pass(Gate::Kind::tick, 't', 0);
    f.jobRuns(false);
    f.indexTo(1);
    f.gate.drain();
    QCOMPARE(f.ran, std::string("t"));
}

void GateTest::aStepWaitingForALineHoldsTheStepsBehindItOnly() {
    Fixture f;
    f.indexTo(3);
    f.pass(Gate::Kind::step, 'a', 5); // past the lines indexed
    f.pass(Gate::Kind::step, 'b', 0); // indexed, but behind a
    f.pass(Gate::Kind::tick, 't', 1);
    f.pass(Gate::Kind::drop, 'd');
    f.pass(Gate::Kind::find, 'f', 100); // the whole index
    QCOMPARE(f.ran, std::string("td"));
    f.indexTo(6);
    f.gate.drain();
    QCOMPARE(f.ran, std::string("tdab"));
    f.indexTo(101);
    f.gate.drain();
    QCOMPARE(f.ran, std::string("tdabf"));
}

void GateTest::aFileReplacedForgetsTheStepsThatWaitedForItsLines() {
    Fixture f;
    f.indexTo(3);
    f.jobRuns(true);
    f.pass(Gate::Kind::step, 'a', 1); // waits for the job only
    f.jobRuns(false);
    f.pass(Gate::Kind::find, 'f', 100);
    f.jobRuns(true);
    f.pass(Gate::Kind::tick, 't', 5);
    f.pass(Gate::Kind::step, 'b', 5); // waits for a line
    f.pass(Gate::Kind::step, 'c', 0); // behind b
    f.gate.forgetLineWaits();
    f.indexTo(10); // the new file's lines
    f.jobRuns(false);
    f.gate.drain();
    QCOMPARE(f.ran, std::string("at"));
    QVERIFY(!f.gate.holds(Gate::Kind::find));
}

QTEST_APPLESS_MAIN(GateTest)
#include "gate_test.moc"
