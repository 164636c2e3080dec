/*
 * Tests the main TFormQIRT window through WindowFixture: its starting layout and controls, the
 * title bar's width-limited decoding, and moving through a loaded file by wheel, slider and keys.
 * Further tests cover the context menu, the resize pointers at the edges, and how error text is
 * formatted and shown. They also check runWindow's exit codes and the title taken from an
 * executable's name. Most tests load a file with loadFile, then read back w.title(), the position
 * slider and labelP. Boxes that would be shown are collected in w.boxes instead.
 */
#include "errordisplay.h"
#include "errortext.h"
#include "failure.h"
#include "intervaltimer.h"
#include "loadfile.h"
#include "startup.h"
#include "tformqirt.h"
#include "titlebar.h"
#include "wheelaccumulator.h"
#include "windowfixture.h"

#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QtTest>

#include <new>

class TFormQIRTTest : public QObject {
    Q_OBJECT

private slots:
    void stateAfterStart();
    void equalTitleChangesNothing();
    void longLineDecodesOnlyWhatCanShow();
    void wheelStepsTheReaderAndIsConsumed();
    void wheelIsLeftAloneWhileNothingIsLoaded();
    void wheelIsLeftAloneForHorizontalAndWhileAMenuIsOpen();
    void wheelAccumulation_data();
    void wheelAccumulation();
    void userMovementOfTheSliderShowsTheLine();
    void sliderReleaseWithoutAChangeStillShowsTheLine();
    void keysBeforeAnyFileChangeNothing();
    void contextMenuOpensThePopup();
    void theEdgesBelowTheBarShowTheResizePointer_data();
    void theEdgesBelowTheBarShowTheResizePointer();
    void boxText_data();
    void boxText();
    void failuresShowInABoxCaptionedWithTheApplicationTitle();
    void everyFailureIsCaught();
    void startupFailureEndsTheRunWithAFailureCode();
    void closingEndsTheRunWithCodeZero();
    void applicationTitle_data();
    void applicationTitle();
};

void TFormQIRTTest::stateAfterStart() {
    WindowFixture w;
    TFormQIRT& form = *w.form;
    // The window starts 800×27, and the bar covers all of it.
    QCOMPARE(form.geometry(), QRect(189, 108, 800, 27));
    QCOMPARE(form.windowTitle(), QStringLiteral("qirt"));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.title(), QString());
    QCOMPARE(form.bar()->geometry(), QRect(0, 0, 800, 27));
    QCOMPARE(form.labelP()->text(), QString());
    QCOMPARE(form.trackBarP()->minimum(), 0);
    QCOMPARE(form.trackBarP()->maximum(), 0);
    QCOMPARE(form.trackBarP()->pos(), QPoint(0, 8));
    QCOMPARE(form.labelP()->pos(), QPoint(272, 8));
    // The speed slider and its label exist but stay hidden, already set to the range 1–20 at 10
    // with a page step of 2.
    QVERIFY(!form.trackBarT()->isVisibleTo(&form));
    QVERIFY(!form.labelT()->isVisibleTo(&form));
    QCOMPARE(form.trackBarT()->minimum(), 1);
    QCOMPARE(form.trackBarT()->maximum(), 20);
    QCOMPARE(form.trackBarT()->value(), 10);
    QCOMPARE(form.trackBarT()->pageStep(), 2);
    QCOMPARE(form.labelT()->text(), QString());
    QVERIFY(!form.timerItem()->isChecked());
    QCOMPARE(form.timerItem()->text(), QStringLiteral("タイマー"));
    // The timer runs at 1000 ms from the start, although its menu item is unchecked.
    QCOMPARE(form.timer()->interval(), 1000U);
    QVERIFY(form.timer()->isActive());
    QCOMPARE(form.font().pixelSize(), 12);
    // The position slider holds the focus, which the wheel test relies on.
    QCOMPARE(QApplication::focusWidget(), form.trackBarP());
    QCOMPARE(form.reader().charOffset(), 0);
    QVERIFY(w.boxes.empty());
}

void TFormQIRTTest::theEdgesBelowTheBarShowTheResizePointer_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("shape");
    // With the window at 800×80, y 60 and 78 lie below the 27-pixel bar; within 2 pixels of the
    // right or bottom edge the shape becomes a resize pointer, and elsewhere it stays an arrow.
    QTest::newRow("bottom edge") << QPoint(600, 78) << int(Qt::SizeVerCursor);
    QTest::newRow("right edge") << QPoint(798, 60) << int(Qt::SizeHorCursor);
    QTest::newRow("bottom right corner") << QPoint(798, 78) << int(Qt::SizeFDiagCursor);
    QTest::newRow("bare client area") << QPoint(600, 60) << int(Qt::ArrowCursor);
}

void TFormQIRTTest::theEdgesBelowTheBarShowTheResizePointer() {
    // Below the bar the window's own client area takes the pointer: the frameless window is
    // resized from there as from the bar's edges.
    QFETCH(QPoint, at);
    QFETCH(int, shape);
    WindowFixture w;
    w.form->resize(800, 80);
    // As the window system hands it on: to the widget under the pointer, which leaves it to
    // the window.
    QWidget* under = w.form->childAt(at);
    // A child must be under the point, so the event reaches the child first, not the form.
    QVERIFY(under != nullptr);
    const QPointF local = under->mapFrom(w.form.get(), QPointF(at));
    QMouseEvent move(QEvent::MouseMove, local, under->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(under, &move);
    // The shape is read from the form's cursor, not from the child that received the move.
    QCOMPARE(int(w.form->cursor().shape()), shape);
}

void TFormQIRTTest::equalTitleChangesNothing() {
    WindowFixture w;
    TitleBar* bar = w.form->bar();
    bar->setTitle("abc", qirt::Encoding::utf8());
    // changes() counts real updates: the same text and encoding again leaves it unchanged, while a
    // different text adds one.
    const int changes = bar->changes();
    bar->setTitle("abc", qirt::Encoding::utf8());
    QCOMPARE(bar->changes(), changes);
    QCOMPARE(bar->accessibleName(), QStringLiteral("abc"));
    bar->setTitle("abd", qirt::Encoding::utf8());
    QCOMPARE(bar->changes(), changes + 1);
}

void TFormQIRTTest::longLineDecodesOnlyWhatCanShow() {
    WindowFixture w;
    TitleBar* bar = w.form->bar();
    const std::string line(1'000'000, 'x');
    bar->setTitle(line, qirt::Encoding::utf8());
    // Each 'x' is one byte and one character, so the text length is the decoded byte count; the
    // resize below decodes more without a new setTitle.
    QCOMPARE(bar->text().size(), 800 * TitleBar::kBytesPerPixel);
    w.form->resize(1200, 27);
    QCOMPARE(bar->text().size(), 1200 * TitleBar::kBytesPerPixel); // wider: more shows
    // "あ" is three bytes: the one cut at the end of what is decoded is left out.
    std::string kana;
    while (kana.size() < line.size()) {
        kana += "\xe3\x81\x82";
    }
    w.form->resize(1000, 27); // 2000 bytes: 666 characters and two bytes of the next
    bar->setTitle(kana, qirt::Encoding::utf8());
    // Integer division drops the partial character: 2000 / 3 gives 666 whole "あ".
    QCOMPARE(bar->text(), QString(1000 * TitleBar::kBytesPerPixel / 3, QChar(0x3042)));
}

void TFormQIRTTest::wheelStepsTheReaderAndIsConsumed() {
    WindowFixture w;
    QByteArray bytes;
    // Fifty lines ending in CR LF; the line end never appears in the title.
    for (int i = 0; i < 50; ++i) {
        bytes += "line " + QByteArray::number(i) + "\r\n";
    }
    loadFile(w.form->reader(), w.file("fifty.txt", bytes));
    QSlider* slider = w.form->trackBarP();
    // The slider has the focus and would move by itself if the event reached it.
    sendWheel(slider, -120);
    QCOMPARE(w.title(), QStringLiteral("line 1"));
    QCOMPARE(slider->value(), 1);
    QCOMPARE(w.form->labelP()->text(), QStringLiteral("2行目"));
    sendWheel(w.form->bar(), 120);
    QCOMPARE(w.title(), QStringLiteral("line 0"));
    QCOMPARE(slider->value(), 0);
}

void TFormQIRTTest::wheelIsLeftAloneWhileNothingIsLoaded() {
    WindowFixture w;
    // hookWheel returns false when it leaves the event unconsumed.
    QVERIFY(!hookWheel(*w.form, w.form->trackBarP(), -120));
    QCOMPARE(w.title(), QString());
}

void TFormQIRTTest::wheelIsLeftAloneForHorizontalAndWhileAMenuIsOpen() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file("two.txt", "a\nb\n"));
    QVERIFY(!hookWheel(*w.form, w.form->bar(), 0, -120)); // sideways
    w.form->popupMenu()->popup(QPoint(200, 200));
    // The popup must be the active popup before the wheel is sent; the title staying "a" shows
    // that neither wheel moved the reader.
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    QVERIFY(!hookWheel(*w.form, w.form->bar(), -120));
    w.form->popupMenu()->close();
    QCOMPARE(w.title(), QStringLiteral("a"));
}

void TFormQIRTTest::wheelAccumulation_data() {
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("line");
    // Lines 0 to 9 are short, so every whole notch moves one line.
    QTest::newRow("eight small deltas make one notch")
        << QList<int>{-15, -15, -15, -15, -15, -15, -15, -15} << 1;
    QTest::newRow("seven are not enough") << QList<int>{-15, -15, -15, -15, -15, -15, -15} << 0;
    QTest::newRow("two half notches") << QList<int>{-60, -60} << 1;
    QTest::newRow("two notches at once") << QList<int>{-240} << 2;
    QTest::newRow("away from the user at line 0") << QList<int>{120} << 0;
    // −90, then +60 reverses direction and drops the −90; −90 reverses again and drops the 60, and
    // −90 alone is short of a notch.
    QTest::newRow("a flip of direction drops the remainder") << QList<int>{-90, 60, -90} << 0;
    // −180 is one notch plus −60 left over; the next −60 makes −120, a second notch.
    QTest::newRow("the remainder carries over") << QList<int>{-180, -60} << 2;
    QTest::newRow("back after forward") << QList<int>{-240, 120} << 1;
}

void TFormQIRTTest::wheelAccumulation() {
    QFETCH(QList<int>, deltas);
    QFETCH(int, line);
    WindowFixture w;
    loadFile(w.form->reader(), w.file("ten.txt", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n"));
    for (const int dy : deltas) {
        sendWheel(w.form->bar(), dy);
    }
    // Line i holds the text i, so the position and the title agree.
    QCOMPARE(w.form->reader().position(), line);
    QCOMPARE(w.title(), QString::number(line));
}

void TFormQIRTTest::userMovementOfTheSliderShowsTheLine() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file("ten.txt", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n"));
    QSlider* slider = w.form->trackBarP();
    // Right adds 1 and PageDown 2 (1 → 3), Down adds 1 (→ 4), End reaches 9, the last of ten
    // lines, PageUp takes 2 (→ 7) and Home returns to 0.
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(w.title(), QStringLiteral("1"));
    QCOMPARE(w.form->labelP()->text(), QStringLiteral("2行目"));
    QTest::keyClick(slider, Qt::Key_PageDown);
    QCOMPARE(w.title(), QStringLiteral("3"));
    QTest::keyClick(slider, Qt::Key_Down);
    QCOMPARE(w.title(), QStringLiteral("4"));
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(w.title(), QStringLiteral("9"));
    QCOMPARE(w.form->labelP()->text(), QStringLiteral("10行目"));
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(w.title(), QStringLiteral("7"));
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(w.title(), QStringLiteral("0"));
    QCOMPARE(w.form->reader().position(), 0);
}

void TFormQIRTTest::sliderReleaseWithoutAChangeStillShowsTheLine() {
    WindowFixture w;
    const QByteArray longLine(200, 'x');
    loadFile(w.form->reader(), w.file("long.txt", "short\n" + longLine + "\n"));
    sendWheel(w.form->bar(), -120);
    sendWheel(w.form->bar(), -120); // the long line, from byte 12
    // The second notch moves inside the long line, so only 189 of its 200 characters show.
    QCOMPARE(w.title().size(), 189);
    // Emitting sliderReleased directly is a release with no value change; the whole line shows
    // again from its start.
    emit w.form->trackBarP()->sliderReleased();
    QCOMPARE(w.title(), QString::fromLatin1(longLine));
    QCOMPARE(w.form->labelP()->text(), QStringLiteral("2行目"));
}

void TFormQIRTTest::keysBeforeAnyFileChangeNothing() {
    WindowFixture w;
    // With no file open, none of these keys sets a title or a label or raises a box.
    for (const auto key : {Qt::Key_End, Qt::Key_Home, Qt::Key_Right, Qt::Key_PageDown}) {
        QTest::keyClick(w.form->trackBarP(), key);
    }
    QCOMPARE(w.title(), QString());
    QCOMPARE(w.form->labelP()->text(), QString());
    QVERIFY(w.boxes.empty());
}

void TFormQIRTTest::contextMenuOpensThePopup() {
    WindowFixture w;
    w.form->resize(800, 100);
    // Both the position slider and its label open the same popup, placed at the event's global
    // point.
    for (QWidget* target :
         {static_cast<QWidget*>(w.form->trackBarP()), static_cast<QWidget*>(w.form->labelP())}) {
        const QPoint at = target->mapToGlobal(QPoint(2, 2));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), at);
        QApplication::sendEvent(target, &event);
        QVERIFY(QTest::qWaitFor([&] { return w.form->popupMenu()->isVisible(); }));
        // "タイマー", then the additions: the encoding chosen by hand, and after a separator
        // the line only under the pointer and the hide key (none offscreen).
        QStringList items;
        for (const QAction* item : w.form->popupMenu()->actions()) {
            items << item->text();
        }
        // The empty string is the separator's text.
        QCOMPARE(items, QStringList({QStringLiteral("タイマー"), QStringLiteral("文字コード"),
                                     QString(), QStringLiteral("ポインターが乗っている間だけ表示"),
                                     QStringLiteral("隠す: 全体のキーに非対応（Esc で最小化）")}));
        QCOMPARE(w.form->popupMenu()->pos(), at);
        w.form->popupMenu()->close();
    }
}

void TFormQIRTTest::boxText_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    // A "." is added after a final letter, digit, "/" or Japanese character, but not to an empty
    // message or after ".", a space, a tab, "!", ")" or "-".
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("letter") << QByteArray("abc") << QByteArray("abc.");
    QTest::newRow("digit") << QByteArray("7") << QByteArray("7.");
    QTest::newRow("slash sorts above the point") << QByteArray("a/") << QByteArray("a/.");
    QTest::newRow("point") << QByteArray("done.") << QByteArray("done.");
    QTest::newRow("blank") << QByteArray("a ") << QByteArray("a ");
    QTest::newRow("control") << QByteArray("a\t") << QByteArray("a\t");
    QTest::newRow("exclamation") << QByteArray("a!") << QByteArray("a!");
    QTest::newRow("parenthesis") << QByteArray("(0)") << QByteArray("(0)");
    QTest::newRow("hyphen") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("Japanese") << QByteArray("タイマーを取得できません")
                              << QByteArray("タイマーを取得できません.");
}

void TFormQIRTTest::boxText() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(qirt::errorBoxText(message.toStdString())), shown);
}

void TFormQIRTTest::failuresShowInABoxCaptionedWithTheApplicationTitle() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file("one.txt", "some line\n"));
    // Dropping an empty file raises one box captioned "qirt" and keeps the file already shown.
    w.form->WMDropFiles({w.file("empty.txt", "")});
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QCOMPARE(w.boxes[0].caption, QStringLiteral("qirt"));
    QCOMPARE(w.boxes[0].text, QStringLiteral("リストのインデックスが範囲を超えています (0)"));
    QCOMPARE(w.title(), QStringLiteral("some line"));
}

void TFormQIRTTest::everyFailureIsCaught() {
    WindowFixture w;
    const ErrorDisplay& display = w.form->errorDisplay();
    // Every throw is caught: a Failure shows its text, std::bad_alloc shows "std::bad_alloc", each
    // with the point added, and a thrown int shows an empty box.
    guarded(display, [] { throw qirt::Failure::noTimer(); });
    guarded(display, [] { throw std::bad_alloc(); });
    guarded(display, [] { throw 42; });
    QCOMPARE(w.boxes.size(), std::size_t{3});
    QCOMPARE(w.boxes[0].text, QStringLiteral("タイマーを取得できません."));
    QCOMPARE(w.boxes[1].text, QStringLiteral("std::bad_alloc."));
    QCOMPARE(w.boxes[2].text, QString());
}

void TFormQIRTTest::startupFailureEndsTheRunWithAFailureCode() {
    ErrorDisplay errors(QStringLiteral("qirt"));
    QStringList shown;
    errors.setShower([&shown](const QString&, const QString& text) { shown << text; });
    // A factory that throws makes runWindow show the failure once and return 1.
    const int code = runWindow(errors, []() -> TFormQIRT* { throw qirt::Failure::noTimer(); });
    QCOMPARE(code, 1);
    QCOMPARE(shown, QStringList{QStringLiteral("タイマーを取得できません.")});
}

void TFormQIRTTest::closingEndsTheRunWithCodeZero() {
    ErrorDisplay errors(QStringLiteral("qirt"));
    QPointer<TFormQIRT> window;
    const int code = runWindow(errors, [&window] {
        auto* form = new TFormQIRT(QStringLiteral("qirt"));
        // The window closes on the first pass of the event loop; runWindow then returns 0 and
        // deletes it, which the QPointer sees as null.
        QTimer::singleShot(0, form, &QWidget::close);
        window = form;
        return form;
    });
    QCOMPARE(code, 0);
    QVERIFY(window.isNull()); // the run's end destroys the window
}

void TFormQIRTTest::applicationTitle_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    // The directory and everything from the first "." are dropped, letters after the first are
    // lowercased, and the first letter stays as given: "QiRT" gives "Qirt", "qirt" stays "qirt".
    QTest::newRow("as built") << "qirt"
                              << "qirt";
    QTest::newRow("upper case with extension") << "QIRT.BIN"
                                               << "Qirt";
    QTest::newRow("everything from the first point") << "my.reader.bin"
                                                     << "my";
    QTest::newRow("first letter kept") << "QiRT"
                                       << "Qirt";
    QTest::newRow("directory dropped") << "/usr/local/bin/Reader"
                                       << "Reader";
}

void TFormQIRTTest::applicationTitle() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    QCOMPARE(ErrorDisplay::applicationTitle(file), title);
}

QTEST_MAIN(TFormQIRTTest)
#include "tformqirt_test.moc"

using namespace qirt::window;
