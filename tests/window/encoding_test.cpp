// The popup menu's choice of encoding, by hand.
#include "conversion.h"
#include "encoding.h"
#include "encodingmenu.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>

// Each slot builds its own WindowFixture, so no menu choice or loaded file carries from one test
// to the next.
class EncodingTest : public QObject {
    Q_OBJECT
private slots:
    void everyItemIsAnEncodingThisProgramReads();
    void aChoiceReadsTheLineAgainUntilTheNextLoad();
    void theViewKeepsItsLineAndItsPlace();
    void textConvertedAsItLoadedIsReadAgainFromTheFile();
    void aFileWithoutItsMarkIsReadInUtf16ByHand();
    void aFileGoneSinceTheDropFailsAsADropDoes();
    void withoutLinesNothingCanBeChosen();
};

namespace {

// What the menu shows as it opens.
void open(WindowFixture& w) {
    // Emits the signal directly instead of popping the menu up; the tests read the auto item's
    // label and the check marks only after this call.
    emit w.form->encodingMenu()->aboutToShow();
}

QByteArray utf16(const QString& text) {
    // Raw code units in the host's byte order with no mark added: "ab" gives the four bytes a,
    // NUL, b, NUL, which is UTF-16LE on a little-endian host.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Returns the first checked action, or nullptr when none is checked.
QAction* checkedItem(const WindowFixture& w) {
    for (QAction* action : w.form->encodingMenu()->actions()) {
        if (action->isChecked()) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

void EncodingTest::everyItemIsAnEncodingThisProgramReads() {
    // Converted as it is read, or known to the engine under its own name (not taken for
    // another); either way with a converter.
    EncodingMenu menu;
    // More than 20 names, so an empty or short list fails here instead of passing the loop with
    // nothing checked.
    QVERIFY(menu.names().size() > 20);
    for (const QString& name : menu.names()) {
        const std::string n = name.toStdString();
        // A name the engine reads itself must come back unchanged from fromDetectorName; one
        // mapped to another encoding's name fails the comparison.
        if (!qirt::isConvertedOnRead(n)) {
            QCOMPARE(QString::fromStdString(qirt::Encoding::fromDetectorName(n).name), name);
        }
        // The comma makes the condition true whenever the Conversion is built, so this only fails
        // if building one fails; the name is the failure message.
        QVERIFY2((qirt::Conversion(n, "UTF-8"), true), qPrintable(name));
    }
}

void EncodingTest::aChoiceReadsTheLineAgainUntilTheNextLoad() {
    WindowFixture w;
    const QString text = QStringLiteral("一行目の文");
    w.form->WMDropFiles({w.file("sjis.txt", shiftJis(text) + "\r\n" + shiftJis(text) + "\r\n")});
    QCOMPARE(w.title(), text);
    open(w);
    // The auto item names, in parentheses, the encoding found for the loaded file.
    QCOMPARE(w.form->encodingMenu()->item({})->text(), QStringLiteral("自動 (CP932)"));
    QCOMPARE(checkedItem(w), w.form->encodingMenu()->item({}));

    // Choosing an encoding reads the same line again, so the Shift_JIS bytes decode to other text.
    w.form->encodingMenu()->item(QStringLiteral("EUC-JP"))->trigger();
    QCOMPARE(QString::fromStdString(w.form->reader().lines().encoding().name),
             QStringLiteral("EUC-JP"));
    QVERIFY(w.title() != text);
    open(w);
    QCOMPARE(checkedItem(w), w.form->encodingMenu()->item(QStringLiteral("EUC-JP")));

    // The auto item gives back the detected reading.
    w.form->encodingMenu()->item({})->trigger();
    QCOMPARE(w.title(), text);

    w.form->encodingMenu()->item(QStringLiteral("EUC-JP"))->trigger();
    // A new load drops the hand choice: after it the auto item is the checked one again.
    w.form->WMDropFiles({w.file("again.txt", shiftJis(text) + "\r\n")});
    QCOMPARE(w.title(), text);
    open(w);
    QCOMPARE(checkedItem(w), w.form->encodingMenu()->item({}));
}

void EncodingTest::theViewKeepsItsLineAndItsPlace() {
    WindowFixture w;
    QByteArray bytes;
    for (int i = 0; i < 3; ++i) {
        bytes += shiftJis(novelOpening() + novelOpening()) + "\r\n";
    }
    w.form->WMDropFiles({w.file("novel.txt", bytes)});
    w.form->reader().trackBarPMoved(1);
    w.form->reader().wheelStep(-qirt::Reader::kNotch);
    const std::int64_t offset = w.form->reader().charOffset();
    QVERIFY(offset > 0);
    w.form->encodingMenu()->item(QStringLiteral("GB18030"))->trigger();
    QCOMPARE(w.form->reader().position(), 1);
    QVERIFY(w.form->reader().charOffset() >= offset);
    // The label counts lines from one, so position 1 shows as 2行目.
    QCOMPARE(w.form->labelP()->text(), QStringLiteral("2行目"));
}

void EncodingTest::textConvertedAsItLoadedIsReadAgainFromTheFile() {
    // Its lines hold no bytes of the file: the file is read again, as a drop reads it.
    WindowFixture w;
    w.form->WMDropFiles({w.file("utf16.txt", utf16(QStringLiteral("\uFEFF一行目\r\n二行目\r\n")))});
    w.form->reader().trackBarPMoved(1);
    open(w);
    QCOMPARE(w.form->encodingMenu()->item({})->text(), QStringLiteral("自動 (UTF-16LE)"));
    w.form->encodingMenu()->item(QStringLiteral("CP932"))->trigger();
    QCOMPARE(QString::fromStdString(w.form->reader().lines().encoding().name),
             QStringLiteral("CP932"));
    // The file is read again from its start, as a drop reads it, so the position goes back to 0.
    QCOMPARE(w.form->reader().position(), 0);
    open(w);
    QCOMPARE(checkedItem(w), w.form->encodingMenu()->item(QStringLiteral("CP932")));
    // The auto label still names what was detected, not the hand choice.
    QCOMPARE(w.form->encodingMenu()->item({})->text(), QStringLiteral("自動 (UTF-16LE)"));
    w.form->encodingMenu()->item({})->trigger();
    QCOMPARE(w.title(), QStringLiteral("一行目"));
    QVERIFY(w.boxes.empty());
}

void EncodingTest::aFileWithoutItsMarkIsReadInUtf16ByHand() {
    WindowFixture w;
    // Read as bytes, its first NUL ends the text after "a".
    w.form->WMDropFiles({w.file("nomark.txt", utf16(QStringLiteral("ab 一行目\r\n")))});
    QCOMPARE(w.title(), QStringLiteral("a"));
    // UTF-16LE by hand reads past the NUL that ended the line as bytes.
    w.form->encodingMenu()->item(QStringLiteral("UTF-16LE"))->trigger();
    QCOMPARE(w.title(), QStringLiteral("ab 一行目"));
    open(w);
    QCOMPARE(checkedItem(w), w.form->encodingMenu()->item(QStringLiteral("UTF-16LE")));
    w.form->encodingMenu()->item(QStringLiteral("EUC-JP"))->trigger();
    QCOMPARE(QString::fromStdString(w.form->reader().lines().encoding().name),
             QStringLiteral("EUC-JP"));
    QVERIFY(w.boxes.empty());
}

void EncodingTest::aFileGoneSinceTheDropFailsAsADropDoes() {
    WindowFixture w;
    const std::string path = w.file("gone.txt", shiftJis(QStringLiteral("一行目\r\n")));
    w.form->WMDropFiles({path});
    QVERIFY(QFile::remove(QString::fromStdString(path)));
    // The file is gone, so reading it again fails with one box, and the lines already shown stay.
    w.form->encodingMenu()->item(QStringLiteral("UTF-16LE"))->trigger();
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QVERIFY(w.boxes.front().text.contains(QStringLiteral("は開けません")));
    QCOMPARE(w.title(), QStringLiteral("一行目"));
}

void EncodingTest::withoutLinesNothingCanBeChosen() {
    WindowFixture w;
    open(w);
    // Without a loaded file the auto item names no encoding and the others are disabled.
    QCOMPARE(w.form->encodingMenu()->item({})->text(), QStringLiteral("自動"));
    QVERIFY(!w.form->encodingMenu()->item(QStringLiteral("UTF-8"))->isEnabled());
}

QTEST_MAIN(EncodingTest)
#include "encoding_test.moc"
