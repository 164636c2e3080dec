// The popup menu's choice of encoding, by hand.
#include "conversion.h"
#include "encoding.h"
#include "encodingmenu.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>

class EncodingTest : public QObject {
    Q_OBJECT
private slots:
    void everyItemIsAnEncodingThisProgramReads();
    void aChoiceReadsTheLineAgainUntilTheNextLoad();
    void theViewKeepsItsLineAndItsPlace();
    void textConvertedAsItLoadedOffersNoChoice();
    void withoutLinesNothingCanBeChosen();
};

namespace {

// What the menu shows as it opens.
void open(WindowFixture& w) {
    w.form->encodingMenu()->showStateOf(w.form->reader().lines());
}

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
    // Known to the engine under its own name (not taken for another), with a converter.
    EncodingMenu menu;
    QVERIFY(menu.names().size() > 20);
    for (const QString& name : menu.names()) {
        QCOMPARE(QString::fromStdString(qirt::Encoding::fromDetectorName(name.toStdString()).name),
                 name);
        QVERIFY2((qirt::Conversion(name.toStdString(), "UTF-8"), true), qPrintable(name));
    }
}

void EncodingTest::aChoiceReadsTheLineAgainUntilTheNextLoad() {
    WindowFixture w;
    const QString text = QStringLiteral("一行目の文");
    w.form->WMDropFiles({w.file("sjis.txt", shiftJis(text) + "\r\n" + shiftJis(text) + "\r\n")});
    QCOMPARE(w.title(), text);
    open(w);
    QCOMPARE(w.form->encodingMenu()->item({})->text(), QStringLiteral("自動 (CP932)"));
    QCOMPARE(checkedItem(w), w.form->encodingMenu()->item({}));

    w.form->encodingMenu()->item(QStringLiteral("EUC-JP"))->trigger();
    QCOMPARE(QString::fromStdString(w.form->reader().lines().encoding().name),
             QStringLiteral("EUC-JP"));
    QVERIFY(w.title() != text);
    open(w);
    QCOMPARE(checkedItem(w), w.form->encodingMenu()->item(QStringLiteral("EUC-JP")));

    w.form->encodingMenu()->item({})->trigger();
    QCOMPARE(w.title(), text);

    w.form->encodingMenu()->item(QStringLiteral("EUC-JP"))->trigger();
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
    QCOMPARE(w.form->labelP()->text(), QStringLiteral("2行目"));
}

void EncodingTest::textConvertedAsItLoadedOffersNoChoice() {
    WindowFixture w;
    const QString text = QStringLiteral("\uFEFF一行目\r\n");
    w.form->WMDropFiles({w.file(
        "utf16.txt", QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2))});
    open(w);
    QCOMPARE(w.form->encodingMenu()->item({})->text(), QStringLiteral("自動 (UTF-16LE)"));
    QVERIFY(!w.form->encodingMenu()->item(QStringLiteral("CP932"))->isEnabled());
}

void EncodingTest::withoutLinesNothingCanBeChosen() {
    WindowFixture w;
    open(w);
    QCOMPARE(w.form->encodingMenu()->item({})->text(), QStringLiteral("自動"));
    QVERIFY(!w.form->encodingMenu()->item(QStringLiteral("UTF-8"))->isEnabled());
}

QTEST_MAIN(EncodingTest)
#include "encoding_test.moc"
