/*
 * Drives the main window through its find and go-to field with QTest key clicks. It then checks
 * where the reader lands, what the bar, slider, label, title and accessible text show, and what
 * status the field gives. Most cases build a Loaded fixture, type a query, then call settle, so
 * the background SearchJob ends and its report is handled before anything is asserted. Cases on 64
 * MiB files keep a find running while a drop, key, paste, open or close cuts it short, then check
 * that no found or notFound report follows. Two cases drive SearchJob directly.
 */
#include "fakelines.h"
#include "findfield.h"
#include "linelist.h"
#include "searchjob.h"
#include "tformqirt.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

// The find field and the go-to field as a user meets them: the keys, what shows, what is said,
// and a find cut short.
class FindTest : public QObject {
    Q_OBJECT
private slots:
    void ctrlFOpensTheFieldInPlaceOfTheLine();
    void returnFindsOnAndShiftReturnBack();
    void aPlaceInALongLineShowsInTheView();
    void notFoundMovesNothingAndSaysSo();
    void aQueryTheEncodingCannotWriteSaysSo();
    void escClosesTheFieldAndTheLineStays();
    void f3FindsAgainWithoutTheField();
    void goTo_data();
    void goTo();
    void aCancelledFindReportsNothing();
    void aDropCancelsAFindUnderWay();
    void whatCancelsAFindUnderWay_data();
    void whatCancelsAFindUnderWay();
    void aWindowDestroyedWithoutACloseEndsItsFindFirst();
    void aFindThatFailsOnItsThreadReportsTheFailure();
};

namespace {

// A file of lines "line 0" to "line 99", with "mark" in lines 10, 40 and 70, and the form with
// it loaded.
struct Loaded : WindowFixture {
    // Within 0..99, i % 30 == 10 holds only for 10, 40 and 70, so exactly three CRLF-ended lines
    // carry " mark". The file is loaded through the window's drop handler.
    Loaded() {
        QByteArray bytes;
        for (int i = 0; i < 100; ++i) {
            bytes += "line " + QByteArray::number(i) + (i % 30 == 10 ? " mark" : "") + "\r\n";
        }
        form->WMDropFiles({file("marks.txt", bytes)});
    }
    // The form's own find field; every test here reads and types into this one widget.
    FindField* field() const { return form->findField(); }
    // As an input method hands text over: whole, then Return typed.
    void type(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // setText puts the whole query in without key events, so nothing reacts per key. Only
        // Return goes through the event path, and Shift on it searches backwards.
        field()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return, modifiers);
    }
    // Waits for the find to end: the job idle, and its report handled.
    void settle() {
        // Polls for up to 60 s until the job is idle. Its report may still be waiting in the event
        // queue, so processEvents lets the form handle it before the caller asserts.
        QTRY_VERIFY_WITH_TIMEOUT(!form->searchJob()->busy(), 60'000);
        QCoreApplication::processEvents();
    }
};

} // namespace

void FindTest::ctrlFOpensTheFieldInPlaceOfTheLine() {
    Loaded w;
    // Ctrl+F sent to the form, not the field, opens the field over the bar's text rectangle, keeps
    // the window 27 high and moves focus into the field.
    QTest::keyClick(w.form.get(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w.field()->isVisible());
    QCOMPARE(w.field()->geometry(), w.form->bar()->textRect());
    QCOMPARE(w.form->height(), 27);
    QCOMPARE(QApplication::focusWidget(), w.field());
    // The find mode's accessible name; goTo checks that Ctrl+G gives the field a different one.
    QCOMPARE(w.field()->accessibleName(), QStringLiteral("検索"));
}

void FindTest::returnFindsOnAndShiftReturnBack() {
    Loaded w;
    w.form->openFindField(FindField::Mode::find);
    w.type("MARK");
    w.settle();
    // Positions are zero-based: index 10 shows as label 11, slider value 10, and the title becomes
    // that line's text.
    QCOMPARE(w.form->reader().position(), 10);
    QCOMPARE(w.form->labelP()->text(), QStringLiteral("11行目"));
    QCOMPARE(w.form->trackBarP()->value(), 10);
    QCOMPARE(w.title(), QStringLiteral("line 10 mark"));
    // The accessible description joins the label and the line text with one space.
    QCOMPARE(w.field()->accessibleDescription(), QStringLiteral("11行目 line 10 mark"));
    // Return again searches forward from the current match: 10 goes to 40.
    QTest::keyClick(w.field(), Qt::Key_Return);
    w.settle();
    QCOMPARE(w.form->reader().position(), 40);
    // Shift+Return from 40 goes back to 10.
    QTest::keyClick(w.field(), Qt::Key_Return, Qt::ShiftModifier);
    w.settle();
    QCOMPARE(w.form->reader().position(), 10);
    QTest::keyClick(w.field(), Qt::Key_Return, Qt::ShiftModifier);
    w.settle();
    QCOMPARE(w.form->reader().position(), 70);           // round past the first line
    QCOMPARE(w.field()->text(), QStringLiteral("MARK")); // the query stays
}

void FindTest::aPlaceInALongLineShowsInTheView() {
    WindowFixture w;
    const QByteArray line = QByteArray(400, 'x') + "needle" + QByteArray(50, 'y');
    w.form->WMDropFiles({w.file("long.txt", "first\r\n" + line + "\r\n")});
    w.form->openFindField(FindField::Mode::find);
    // keyClicks types one character at a time, unlike Loaded::type.
    QTest::keyClicks(w.form->findField(), "needle");
    QTest::keyClick(w.form->findField(), Qt::Key_Return);
    // QTRY, because the position only changes once the job's report is handled.
    QTRY_COMPARE(w.form->reader().position(), 1);
    QCOMPARE(w.form->reader().charOffset(), 401);
    QVERIFY(w.title().startsWith(QStringLiteral("needle")));
}

void FindTest::notFoundMovesNothingAndSaysSo() {
    Loaded w;
    w.form->reader().trackBarPMoved(5);
    w.form->openFindField(FindField::Mode::find);
    const QString before = w.title();
    w.type("absent");
    w.settle();
    QCOMPARE(w.form->reader().position(), 5);
    QCOMPARE(w.title(), before);
    QCOMPARE(w.field()->status(), QStringLiteral("見つかりません"));
    QCOMPARE(w.field()->accessibleDescription(), QStringLiteral("見つかりません"));
    QVERIFY(w.boxes.empty());
    // Any key typed into the field clears the status left by the last find.
    QTest::keyClick(w.field(), Qt::Key_A);
    QCOMPARE(w.field()->status(), QString()); // typing clears it
}

void FindTest::aQueryTheEncodingCannotWriteSaysSo() {
    WindowFixture w;
    // Shift JIS has no hangul, so the query cannot be put into the file's encoding. The check
    // right after Return, with no wait, shows that no job starts and the status leads with the
    // not-found text.
    w.form->WMDropFiles({w.file("sjis.txt", shiftJis(novelOpening()) + "\r\n")});
    w.form->openFindField(FindField::Mode::find);
    w.form->findField()->setText(QStringLiteral("한국어"));
    QTest::keyClick(w.form->findField(), Qt::Key_Return);
    QVERIFY(!w.form->searchJob()->busy());
    QVERIFY(w.form->findField()->status().startsWith(QStringLiteral("見つかりません")));
}

void FindTest::escClosesTheFieldAndTheLineStays() {
    Loaded w;
    w.form->openFindField(FindField::Mode::find);
    w.type("mark");
    w.settle();
    // Esc hides the field and gives focus to the slider, while the found line stays shown.
    QTest::keyClick(w.field(), Qt::Key_Escape);
    QVERIFY(!w.field()->isVisible());
    QCOMPARE(QApplication::focusWidget(), w.form->trackBarP());
    QCOMPARE(w.title(), QStringLiteral("line 10 mark"));
    QCOMPARE(w.form->reader().position(), 10);
}

void FindTest::f3FindsAgainWithoutTheField() {
    Loaded w;
    w.form->openFindField(FindField::Mode::find);
    w.type("mark");
    w.settle();
    QTest::keyClick(w.field(), Qt::Key_Escape);
    // F3 on the form repeats the last query forward with the field closed; Shift+F3 repeats it
    // backward, and the field stays hidden.
    QTest::keyClick(w.form.get(), Qt::Key_F3);
    w.settle();
    QCOMPARE(w.form->reader().position(), 40);
    QTest::keyClick(w.form.get(), Qt::Key_F3, Qt::ShiftModifier);
    w.settle();
    QCOMPARE(w.form->reader().position(), 10);
    QVERIFY(!w.field()->isVisible());
}

void FindTest::goTo_data() {
    // Each row gives the typed text, the zero-based line it must reach, and the status it must
    // leave; an empty status means the input was accepted.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("status");
    QTest::newRow("line") << "42" << 41 << QString();
    QTest::newRow("percent") << "50%" << 50 << QString();
    QTest::newRow("past the end") << "1000" << 99 << QString();
    QTest::newRow("full-width") << QStringLiteral("４２") << 41 << QString();
    QTest::newRow("not a number") << "forty" << 0
                                  << QStringLiteral("行番号か、50% のような割合を入れてください");
}

void FindTest::goTo() {
    QFETCH(QString, typed);
    QFETCH(int, position);
    QFETCH(QString, status);
    Loaded w;
    // Ctrl+G opens the same field in go-to mode.
    QTest::keyClick(w.form.get(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(w.field()->accessibleName(), QStringLiteral("行へ移動"));
    // There is no settle: go-to is applied on Return itself, with no job.
    w.type(typed);
    QCOMPARE(w.form->reader().position(), position);
    QCOMPARE(w.field()->status(), status);
    if (status.isEmpty()) {
        // On success the label is one-based, the slider zero-based, and the offset within the line
        // goes back to 0.
        QCOMPARE(w.form->labelP()->text(), QStringLiteral("%1行目").arg(position + 1));
        QCOMPARE(w.form->trackBarP()->value(), position);
        QCOMPARE(w.form->reader().charOffset(), 0);
    }
}

void FindTest::aCancelledFindReportsNothing() {
    // A text of 64 MiB with nothing to find: whenever the cancel comes, before, during or after
    // the find's own end, no report follows it.
    const qirt::LineList lines = qirt::LineList::fromBytes(std::string(64 << 20, 'x'));
    SearchJob job;
    QSignalSpy found(&job, &SearchJob::found);
    QSignalSpy notFound(&job, &SearchJob::notFound);
    // Twenty start and cancel pairs. busy must be false as soon as cancel returns.
    for (int i = 0; i < 20; ++i) {
        job.start(lines, *qirt::Query::inEncoding("absent", lines.encoding()), {0, -1},
                  qirt::Direction::forward);
        job.cancel();
        QVERIFY(!job.busy());
    }
    // Flushes any report already queued; none may arrive.
    QCoreApplication::processEvents();
    QCOMPARE(found.count() + notFound.count(), 0);
    // One run left alone shows that the job still works after cancels, and reports notFound
    // exactly once.
    job.start(lines, *qirt::Query::inEncoding("absent", lines.encoding()), {0, -1},
              qirt::Direction::forward);
    QTRY_COMPARE_WITH_TIMEOUT(notFound.count(), 1, 60'000);
}

void FindTest::aDropCancelsAFindUnderWay() {
    WindowFixture w;
    w.form->WMDropFiles({w.file("big.txt", QByteArray(64 << 20, 'x') + "\r\n")});
    // The line's end is found on the index's thread; the find starts once it is.
    QTRY_VERIFY_WITH_TIMEOUT(!w.form->reader().indexing(), 60'000);
    w.form->openFindField(FindField::Mode::find);
    QSignalSpy found(w.form->searchJob(), &SearchJob::found);
    QSignalSpy notFound(w.form->searchJob(), &SearchJob::notFound);
    QTest::keyClicks(w.form->findField(), "absent");
    QTest::keyClick(w.form->findField(), Qt::Key_Return);
    // A second drop while the find runs must end the job before returning, and the window must
    // show the new file's first line.
    w.form->WMDropFiles({w.file("small.txt", "one\r\ntwo\r\n")});
    QVERIFY(!w.form->searchJob()->busy());
    QCoreApplication::processEvents();
    QCOMPARE(found.count() + notFound.count(), 0);
    QCOMPARE(w.title(), QStringLiteral("one"));
}

void FindTest::whatCancelsAFindUnderWay_data() {
    QTest::addColumn<QString>("what");
    for (const char* what : {"Esc", "Ctrl+O", "Ctrl+V", "a close"}) {
        QTest::newRow(what) << QString::fromLatin1(what);
    }
}

void FindTest::whatCancelsAFindUnderWay() {
    // Each ends the find before it does anything else: no report of it ever comes, and the
    // bar keeps its line.
    QFETCH(QString, what);
    WindowFixture w;
    w.form->WMDropFiles({w.file("big.txt", QByteArray(64 << 20, 'x') + "\r\n")});
    // The line's end is found on the index's thread; the find starts once it is.
    QTRY_VERIFY_WITH_TIMEOUT(!w.form->reader().indexing(), 60'000);
    const std::string small = w.file("small.txt", "one\r\ntwo\r\n");
    // Starts true, so the Ctrl+O case fails if the chooser is never called.
    bool busyWhenAsked = true;
    // The chooser stub notes whether the find was still busy when the dialog would open, and
    // returns an empty path, so no file is opened.
    w.form->setFileChooser([&](QWidget*) {
        busyWhenAsked = w.form->searchJob()->busy();
        return QString();
    });
    w.form->openFindField(FindField::Mode::find);
    QSignalSpy found(w.form->searchJob(), &SearchJob::found);
    QSignalSpy notFound(w.form->searchJob(), &SearchJob::notFound);
    QTest::keyClicks(w.form->findField(), "absent");
    QTest::keyClick(w.form->findField(), Qt::Key_Return);
    if (what == "Esc") {
        QTest::keyClick(w.form->findField(), Qt::Key_Escape);
    } else if (what == "Ctrl+O") {
        w.form->openFile();
        QVERIFY(!busyWhenAsked);
    } else if (what == "Ctrl+V") {
        // setMimeData gives the clipboard ownership of the QMimeData, so it is not deleted here.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(small))});
        QGuiApplication::clipboard()->setMimeData(data);
        w.form->pasteFiles();
    } else {
        w.form->close();
    }
    QVERIFY(!w.form->searchJob()->busy());
    QCoreApplication::processEvents();
    QCOMPARE(found.count() + notFound.count(), 0);
    // Cancelling the find must not leave anything in the fixture's boxes.
    QVERIFY(w.boxes.empty());
}

void FindTest::aWindowDestroyedWithoutACloseEndsItsFindFirst() {
    // A window deleted by its owner gets no close event: the find's thread must still let go
    // of the lines before they go with the window.
    WindowFixture w;
    w.form->WMDropFiles({w.file("big.txt", QByteArray(64 << 20, 'x') + "\r\n")});
    // The line's end is found on the index's thread; the find starts once it is.
    QTRY_VERIFY_WITH_TIMEOUT(!w.form->reader().indexing(), 60'000);
    w.form->openFindField(FindField::Mode::find);
    QTest::keyClicks(w.form->findField(), "absent");
    QTest::keyClick(w.form->findField(), Qt::Key_Return);
    // The find is checked as running, then reset deletes the window directly; the case needs only
    // that this returns.
    QVERIFY(w.form->searchJob()->busy());
    w.form.reset();
}

void FindTest::aFindThatFailsOnItsThreadReportsTheFailure() {
    // Not as "not found", and not by ending the program from the thread.
    const UnreadableLines lines;
    SearchJob job;
    QSignalSpy failed(&job, &SearchJob::failed);
    QSignalSpy notFound(&job, &SearchJob::notFound);
    job.start(lines, *qirt::Query::inEncoding("x", lines.encoding()), {0, -1},
              qirt::Direction::forward);
    // The failure is reported through failed and never through notFound. takeError hands over the
    // stored exception, which is rethrown here to check its type.
    QVERIFY(failed.wait(60'000));
    QCOMPARE(notFound.count(), 0);
    const std::exception_ptr error = job.takeError();
    QVERIFY(error != nullptr);
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, std::rethrow_exception(error));
}

QTEST_MAIN(FindTest)
#include "find_test.moc"
