// What assistive technologies are told: every control has a name, and each new text of the
// bar reaches the position slider, which has the focus. (What a screen reader then says is
// checked with Orca itself, end to end: offscreen, Qt sends no accessibility events.)
#include "encodingmenu.h"
#include "intervaltimer.h"
#include "loadfile.h"
#include "tformqirt.h"
#include "windowfixture.h"

#include <QLabel>
#include <QSlider>
#include <QtTest>

namespace {

QString description(QWidget* widget) {
    return widget->accessibleDescription();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlHasAName();
    void theFocusedSliderCarriesEachNewLine();
    void keysTellTheLineNumberWithTheLine();
    void autoAdvanceTellsLinesNotSidewaysViews();
    void anEncodingChosenTellsTheLineAgainWithItsNumber();
};

void AccessibilityTest::everyControlHasAName() {
    WindowFixture w;
    QCOMPARE(w.form->trackBarP()->accessibleName(), QStringLiteral("位置"));
    QCOMPARE(w.form->trackBarT()->accessibleName(), QStringLiteral("速度"));
    QCOMPARE(w.form->labelP()->accessibleName(), QStringLiteral("行番号"));
    QCOMPARE(w.form->labelT()->accessibleName(), QStringLiteral("秒数"));
    // The bar's name is its line; what it is, its description says.
    QCOMPARE(w.form->bar()->accessibleDescription(), QStringLiteral("現在の行"));
    QCOMPARE(QApplication::focusWidget(), w.form->trackBarP());
}

void AccessibilityTest::theFocusedSliderCarriesEachNewLine() {
    WindowFixture w;
    loadFile(w.form->reader(),
             w.file(QStringLiteral("three.txt"), "one\ntwo\n" + QByteArray(300, 'x')));
    QCOMPARE(description(w.form->trackBarP()), QStringLiteral("one"));
    sendWheel(w.form->bar(), -120);
    QCOMPARE(description(w.form->trackBarP()), QStringLiteral("two"));
    sendWheel(w.form->bar(), -120);
    sendWheel(w.form->bar(), -120); // sideways: the view from byte 12
    QCOMPARE(description(w.form->trackBarP()), QString(289, QLatin1Char('x')));
}

void AccessibilityTest::keysTellTheLineNumberWithTheLine() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file(QStringLiteral("three.txt"), "one\ntwo\nthree\n"));
    QTest::keyClick(w.form->trackBarP(), Qt::Key_End);
    QCOMPARE(description(w.form->trackBarP()), QStringLiteral("3行目 three"));
    // A wheel step afterwards tells the line alone again.
    sendWheel(w.form->bar(), 120);
    QCOMPARE(description(w.form->trackBarP()), QStringLiteral("two"));
}

void AccessibilityTest::autoAdvanceTellsLinesNotSidewaysViews() {
    auto* timer = new ManualTimer;
    WindowFixture w(timer);
    const QByteArray longLine(300, 'y');
    loadFile(w.form->reader(), w.file(QStringLiteral("auto.txt"), "short\n" + longLine + "\n"));
    w.form->timerItem()->trigger();
    timer->tick();
    QCOMPARE(w.title(), QString::fromLatin1(longLine));
    QCOMPARE(description(w.form->trackBarP()), QString::fromLatin1(longLine));
    timer->tick(); // sideways: the bar moves on, the description stays with the whole line
    QVERIFY(w.title() != QString::fromLatin1(longLine));
    QCOMPARE(description(w.form->trackBarP()), QString::fromLatin1(longLine));
}

void AccessibilityTest::anEncodingChosenTellsTheLineAgainWithItsNumber() {
    WindowFixture w;
    loadFile(w.form->reader(),
             w.file(QStringLiteral("sjis.txt"), shiftJis(QStringLiteral("一行目\r\n二行目\r\n"))));
    w.form->encodingMenu()->item(QStringLiteral("CP932"))->trigger();
    QCOMPARE(description(w.form->trackBarP()), QStringLiteral("1行目 一行目"));
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"

using namespace qirt::window;
