// Text from a file's bytes or a file's name is shown as the characters it holds, wherever it
// shows: in the bar, in its accessible name and in the error box. Each row is checked in what
// is painted, not only in a widget's property.
#include "errordisplay.h"
#include "loadfile.h"
#include "plaintext.h"
#include "tformqirt.h"
#include "titlebar.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The first and last columns of the area where anything differs from the colour just left of
// it.
std::pair<int, int> inkColumns(const QImage& image, const QRect& area) {
    const QRgb background = image.pixel(area.left() - 2, area.top());
    int first = -1;
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (image.pixel(x, y) != background) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Whether any pixel is clearly red: rich text would have painted <font color=red> so.
bool hasRed(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100) {
                return true;
            }
        }
    }
    return false;
}

QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

} // namespace

class PlainTextTest : public QObject {
    Q_OBJECT

private slots:
    void shownLiterally_data();
    void shownLiterally();
    void aByteOrderMarkShowsNothing();
};

void PlainTextTest::aByteOrderMarkShowsNothing() {
    WindowFixture w;
    loadFile(w.form->reader(), w.file(QStringLiteral("bom.txt"), "\xEF\xBB\xBF"
                                                                 "first\nsecond\n"));
    // The three bytes stay in the line and count in its length; nothing shows for them.
    QCOMPARE(w.form->reader().lines().lineAt(0).size(), std::size_t{8});
    QCOMPARE(w.form->bar()->text(), QStringLiteral("first"));
    QCOMPARE(accessibleName(w.form->bar()), QStringLiteral("first"));
}

void PlainTextTest::shownLiterally_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("alone");      // as the bar shows it
    QTest::addColumn<QString>("inSentence"); // as the error box shows it
    // Names cannot hold "/", so no closing tags.
    const QString red = QStringLiteral("<font color=red>REDREDRED<font>");
    QTest::newRow("markup") << red << red << red;
    const QString tags = QStringLiteral("<b>bold<b> <i>x<i> <br> <img src=x>");
    QTest::newRow("tags") << tags << tags << tags;
    const QString entities = QStringLiteral("&lt;tag&gt; &amp; &#x41; &nbsp;");
    QTest::newRow("entities") << entities << entities << entities;
    const QString formats = QStringLiteral("%s%n%d %1 %%");
    QTest::newRow("format directives") << formats << formats << formats;
    QTest::newRow("bidirectional override")
        << QStringLiteral("abc\u202Edef.txt") << QStringLiteral("abc\u202Edef.txt")
        << QStringLiteral("abc\uFFFDdef.txt");
    QTest::newRow("escape sequence")
        << QStringLiteral("\x1b[31mred\x1b[0m") << QStringLiteral("\u241B[31mred\u241B[0m")
        << QStringLiteral("\u241B[31mred\u241B[0m");
    QTest::newRow("bell and delete")
        << QStringLiteral("a\x07z\x7f") << QStringLiteral("a\u2407z\u2421")
        << QStringLiteral("a\u2407z\u2421");
    // A line never holds a line end; a name can.
    QTest::newRow("newline in a name")
        << QStringLiteral("two\nlines") << QString() << QStringLiteral("two\u240Alines");
}

void PlainTextTest::shownLiterally() {
    QFETCH(QString, text);
    QFETCH(QString, alone);
    QFETCH(QString, inSentence);
    WindowFixture w;

    if (!alone.isNull()) {
        loadFile(w.form->reader(), w.file(QStringLiteral("line.txt"), text.toUtf8() + "\n"));
        TitleBar* bar = w.form->bar();
        QCOMPARE(bar->text(), alone);
        QCOMPARE(accessibleName(bar), alone);
        // Painted as these very characters: as wide as the font makes them, never red.
        const QImage painted = bar->grab().toImage();
        const QRect textArea(26, 0, 500, bar->height());
        const auto [first, last] = inkColumns(painted, textArea);
        const int expected = bar->fontMetrics().boundingRect(alone).width();
        QVERIFY2(first >= 0, "nothing painted");
        QVERIFY2(std::abs((last - first + 1) - expected) <= 3,
                 qPrintable(QStringLiteral("painted %1 px, the text is %2 px")
                                .arg(last - first + 1)
                                .arg(expected)));
        QVERIFY(!hasRed(painted));
    }

    // A name that cannot be opened as a file: a FIFO.
    const QByteArray fifo = QFile::encodeName(w.dir.filePath(text));
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    w.form->WMDropFiles({fifo.toStdString()});
    QCOMPARE(w.boxes.size(), std::size_t{1});
    const QString message =
        QStringLiteral("ファイル %1/%2 は開けません.").arg(w.dir.path(), inSentence);
    QCOMPARE(w.boxes[0].text, message);

    const auto box = ErrorDisplay::box(w.boxes[0].caption, w.boxes[0].text);
    box->show();
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), message);
    QCOMPARE(accessibleName(label), message);
    // Painted as the same text in a plain-text label of the same font and size.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(label->wordWrap());
    plain.setFont(label->font());
    plain.setText(message);
    plain.resize(label->size());
    const QImage painted = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted, plain.grab().toImage().convertToFormat(QImage::Format_RGB32));
    QVERIFY(!hasRed(painted));
}

QTEST_MAIN(PlainTextTest)
#include "plaintext_test.moc"

using namespace qirt::window;
