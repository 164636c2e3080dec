/*
 * Tests the window's timer mode. It covers the menu item that shows the speed slider and its
 * label, how slider positions map to tick intervals, and what each tick does to the reader's line
 * and byte offset. Most tests drive ticks by calling Timer1Timer() directly; only the last one
 * waits on the real timer. A change in the timer's countdowns() value is treated as a restart.
 * RefusingTimer makes restarts fail on demand so the error path can be reached.
 */
#include "intervaltimer.h"
#include "loadfile.h"
#include "tformqirt.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QtTest>

namespace {

// A timer the system will not give: every start fails until told otherwise.
class RefusingTimer : public IntervalTimer {
public:
    // While true, every restart stops the timer and reports failure, so isActive() turns false
    // after a refused restart.
    bool refuse = false;

protected:
    bool restart(std::uint32_t ms) override {
        if (refuse) {
            stop();
            return false;
        }
        return IntervalTimer::restart(ms);
    }
};

// Three CRLF lines whose middle one, 200 'L' bytes, is long enough for sideways steps; the tests
// trace its offsets 4, 8 and so on up to 80.
QByteArray threeLinesWithALongOne() {
    return "short\r\n" + QByteArray(200, 'L') + "\r\nlast\r\n";
}

} // namespace

class TimerTest : public QObject {
    Q_OBJECT

private slots:
    void firstChoiceShowsTheControlsWithoutARestart();
    void choosingAgainHidesThemAndChangesNothingElse();
    void speedChangeRestartsOnlyWhenTheStepIntervalIsInForce();
    void ticksWhileOffOrWithNoLinesChangeNothing();
    void ticksStepThroughTheText();
    void switchingOffAndOnGoesOnFromTheSameOffset();
    void timerFailureIsShownAndTheLabelKept();
    void speedLabelFollowsTheLocale();
    void ticksArriveOnTheirOwn();
};

// Turning the mode on with the slider at its starting value 10 shows 1 second with a 1000 ms
// interval. The interval is unchanged, so the countdown count must stay the same.
void TimerTest::firstChoiceShowsTheControlsWithoutARestart() {
    WindowFixture w;
    const int countdown = w.form->timer()->countdowns();
    w.form->timerItem()->trigger();
    QVERIFY(w.form->timerItem()->isChecked());
    QVERIFY(w.form->trackBarT()->isVisibleTo(w.form.get()));
    QVERIFY(w.form->labelT()->isVisibleTo(w.form.get()));
    QCOMPARE(w.form->trackBarT()->value(), 10);
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("1秒"));
    QCOMPARE(w.form->timer()->interval(), 1000U);
    QCOMPARE(w.form->timer()->countdowns(), countdown);
}

// After two ticks the 200 ms step interval is in force. Turning the mode off only hides the
// controls: the running timer, its interval, the countdown count, the title and offset 4 all stay
// as they were.
void TimerTest::choosingAgainHidesThemAndChangesNothingElse() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file("t.txt", threeLinesWithALongOne()));
    w.form->timerItem()->trigger();
    w.form->Timer1Timer();
    w.form->Timer1Timer(); // the long line, from byte 4
    const QString title = w.title();
    const int countdown = w.form->timer()->countdowns();
    w.form->timerItem()->trigger();
    QVERIFY(!w.form->timerItem()->isChecked());
    QVERIFY(!w.form->trackBarT()->isVisibleTo(w.form.get()));
    QVERIFY(!w.form->labelT()->isVisibleTo(w.form.get()));
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("1秒"));
    QCOMPARE(w.form->timer()->interval(), 200U);
    QCOMPARE(w.form->timer()->countdowns(), countdown);
    QVERIFY(w.form->timer()->isActive());
    QCOMPARE(w.title(), title);
    QCOMPARE(w.form->reader().charOffset(), 4);
}

void TimerTest::speedChangeRestartsOnlyWhenTheStepIntervalIsInForce() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file("t.txt", threeLinesWithALongOne()));
    w.form->timerItem()->trigger();
    w.form->Timer1Timer(); // a line move: the line interval, 1000 ms
    int countdown = w.form->timer()->countdowns();
    // A change event with no new value isolates the restart rule: while the line interval is in
    // force, nothing restarts.
    emit w.form->trackBarT()->sliderReleased(); // a change event, the position unchanged
    QCOMPARE(w.form->timer()->countdowns(), countdown);
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("1秒"));

    w.form->Timer1Timer(); // a sideways step: the step interval, 200 ms
    QCOMPARE(w.form->timer()->interval(), 200U);
    countdown = w.form->timer()->countdowns();
    // With the 200 ms step interval now in force, the same event restarts the timer at the
    // slider's 1000 ms.
    emit w.form->trackBarT()->sliderReleased();
    QCOMPARE(w.form->timer()->interval(), 1000U);
    QVERIFY(w.form->timer()->countdowns() != countdown);

    // One slider unit is 100 ms, so Home gives 0.1 s and End gives 2 s (2000 ms). PageDown from
    // the bottom moves two units, to 0.3 s.
    QTest::keyClick(w.form->trackBarT(), Qt::Key_Home);
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("0.1秒"));
    QCOMPARE(w.form->timer()->interval(), 100U);
    QTest::keyClick(w.form->trackBarT(), Qt::Key_PageDown);
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("0.3秒"));
    QTest::keyClick(w.form->trackBarT(), Qt::Key_End);
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("2秒"));
    QCOMPARE(w.form->timer()->interval(), 2000U);
}

void TimerTest::ticksWhileOffOrWithNoLinesChangeNothing() {
    WindowFixture w;
    w.form->timerItem()->trigger();
    QTest::keyClick(w.form->trackBarT(), Qt::Key_Home); // 100 ms
    const int countdown = w.form->timer()->countdowns();
    // With the mode on but no file loaded, the tick leaves the interval, the countdown count and
    // the empty title untouched.
    w.form->Timer1Timer(); // on, but nothing loaded
    QCOMPARE(w.form->timer()->interval(), 100U);
    QCOMPARE(w.form->timer()->countdowns(), countdown);
    QCOMPARE(w.title(), QString());

    w.form->timerItem()->trigger(); // off
    loadFile(w.form->reader(), w.file("t.txt", threeLinesWithALongOne()));
    // With the mode off, a tick only shows the current line at position 0; it neither advances nor
    // restarts the timer.
    w.form->Timer1Timer();
    QCOMPARE(w.title(), QStringLiteral("short"));
    QCOMPARE(w.form->reader().position(), 0);
    QCOMPARE(w.form->timer()->interval(), 100U);
    QCOMPARE(w.form->timer()->countdowns(), countdown);
}

void TimerTest::ticksStepThroughTheText() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file("t.txt", threeLinesWithALongOne()));
    w.form->timerItem()->trigger();
    QStringList titles;
    // The first of 22 ticks shows the long line whole. Ticks 2 to 21 each move 4 bytes, so
    // titles[20] sits at byte 80 (20 × 4). The 22nd tick reaches the last line.
    for (int i = 0; i < 22; ++i) {
        w.form->Timer1Timer();
        titles << w.title();
    }
    // The long line whole, its views from byte 4 to 80, then the last line and the first.
    QCOMPARE(titles.front(), QString(200, 'L'));
    QCOMPARE(titles[1], QString(197, 'L'));
    QCOMPARE(titles[20], QString(121, 'L'));
    QCOMPARE(titles[21], QStringLiteral("last"));
    w.form->Timer1Timer();
    QCOMPARE(w.title(), QStringLiteral("short"));
    QCOMPARE(w.form->labelP()->text(), QStringLiteral("1行目"));
}

void TimerTest::switchingOffAndOnGoesOnFromTheSameOffset() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file("t.txt", threeLinesWithALongOne()));
    w.form->timerItem()->trigger();
    for (int i = 0; i < 4; ++i) {
        w.form->Timer1Timer(); // the long line, then from bytes 4, 8 and 12
    }
    w.form->timerItem()->trigger();
    // A tick while the mode is off keeps offset 12, so turning it on again resumes from there: the
    // next tick gives 16.
    w.form->Timer1Timer();
    QCOMPARE(w.form->reader().charOffset(), 12);
    const int countdown = w.form->timer()->countdowns();
    w.form->timerItem()->trigger(); // on again: the step interval was in force, so a restart
    QCOMPARE(w.form->timer()->interval(), 1000U);
    QVERIFY(w.form->timer()->countdowns() != countdown);
    w.form->Timer1Timer();
    QCOMPARE(w.form->reader().charOffset(), 16);
}

void TimerTest::timerFailureIsShownAndTheLabelKept() {
    auto* timer = new RefusingTimer;
    WindowFixture w(timer);
    w.form->timerItem()->trigger(); // 1000 ms, unchanged: no start, no failure
    QVERIFY(w.boxes.empty());
    // From here every restart the window asks for fails.
    timer->refuse = true;
    QTest::keyClick(w.form->trackBarT(), Qt::Key_Right); // 1100 ms cannot be had
    // The failed restart shows one error box captioned with the name the fixture gave the window.
    // The label stays at 1 s while the interval already reads 1100, and the timer stays stopped.
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QCOMPARE(w.boxes[0].caption, QStringLiteral("qirt"));
    QCOMPARE(w.boxes[0].text, QStringLiteral("タイマーを取得できません."));
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("1秒"));
    QCOMPARE(timer->interval(), 1100U);
    QVERIFY(!timer->isActive());

    timer->refuse = false;
    emit w.form->trackBarT()->sliderReleased(); // the same value again: still stopped
    QVERIFY(!timer->isActive());
    // The label catches up to the slider's 1.1 s, but repeating the unchanged value does not start
    // the stopped timer.
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("1.1秒"));
    // A real change of value restarts the timer, at 1200 ms.
    QTest::keyClick(w.form->trackBarT(), Qt::Key_Right);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1200U);
}

void TimerTest::speedLabelFollowsTheLocale() {
    // Run once as it comes, and once by CTest under LC_ALL=de_DE.UTF-8.
    const QString point = QLocale::system().decimalPoint();
    WindowFixture w;
    w.form->timerItem()->trigger();
    // Five steps left from 10 give 5 units, shown as 0.5 s. Later, two PageDowns of two units each
    // and one Right bring the value back to 10, shown without a decimal part as 1 s.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(w.form->trackBarT(), Qt::Key_Left);
    }
    QCOMPARE(w.form->labelT()->text(), "0" + point.left(1) + "5秒");
    if (qgetenv("LC_ALL").startsWith("de_DE")) {
        QCOMPARE(w.form->labelT()->text(), QStringLiteral("0,5秒"));
    }
    QTest::keyClick(w.form->trackBarT(), Qt::Key_PageDown);
    QTest::keyClick(w.form->trackBarT(), Qt::Key_PageDown);
    QTest::keyClick(w.form->trackBarT(), Qt::Key_Right);
    QCOMPARE(w.form->labelT()->text(), QStringLiteral("1秒"));
}

void TimerTest::ticksArriveOnTheirOwn() {
    // The one test that waits: the real timer drives the text at 0.1 seconds a line.
    WindowFixture w;
    loadFile(w.form->reader(), w.file("abc.txt", "a\nb\nc\n"));
    w.form->timerItem()->trigger();
    QTest::keyClick(w.form->trackBarT(), Qt::Key_Home);
    // Home sets 100 ms a line. Each wait allows three seconds, so the test checks the order of
    // titles rather than exact timing.
    QVERIFY(QTest::qWaitFor([&] { return w.title() == "b"; }, 3000));
    QVERIFY(QTest::qWaitFor([&] { return w.title() == "a"; }, 3000)); // wrapped around
}

QTEST_MAIN(TimerTest)
#include "timer_test.moc"

using namespace qirt::window;
