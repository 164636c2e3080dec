#include "tformqirt.h"
#include "urilist.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Blocks of 256 KiB in the big file: 20 MiB, past the size from which a file is indexed on.
constexpr int kBigBlocks = 80;

QByteArray uriOf(const std::string& path) {
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
}

// Drops the paths on the window as a file manager would; the event loop handles the drop.
void offer(TFormQIRT& form, const std::vector<std::string>& paths) {
    QByteArray list;
    for (const auto& p : paths) {
        list += uriOf(p) + "\r\n";
    }
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), list);
    const QPoint at(300, 13);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &dropped);
    QVERIFY(dropped.isAccepted());
}

// Drops the paths on the window, and lets the drop be handled.
void drop(TFormQIRT& form, const std::vector<std::string>& paths) {
    offer(form, paths);
    QVERIFY(settled(form));
}

// How the names reach the window: dropped, pasted after a file manager's copy (as a URI list,
// in KDE's name for one, or in GNOME's form), or picked in the file dialog of Ctrl+O.
enum class Way { Drop, PasteUriList, PasteKde, PasteGnome, Open };

QByteArray uriList(const std::vector<std::string>& paths) {
    QByteArray list;
    for (const auto& p : paths) {
        list += uriOf(p) + "\r\n";
    }
    return list;
}

// Copies data to the clipboard, as a file manager would, and presses Ctrl+V on the window.
void paste(TFormQIRT& form, const QString& format, const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(form.trackBarP(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(settled(form));
}

// Gives the window the names the way a user would, and lets them be handled.
void give(Way way, TFormQIRT& form, const std::vector<std::string>& paths) {
    switch (way) {
    case Way::Drop:
        drop(form, paths);
        return;
    case Way::PasteUriList:
        paste(form, QStringLiteral("text/uri-list"), uriList(paths));
        return;
    case Way::PasteKde:
        paste(form, QStringLiteral("application/x-kde4-urilist"), uriList(paths));
        return;
    case Way::PasteGnome:
        paste(form, QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uriList(paths));
        return;
    case Way::Open:
        QCOMPARE(paths.size(), std::size_t{1});
        form.setFileChooser([name = QFile::decodeName(QByteArray::fromStdString(paths[0]))](
                                QWidget*) { return name; });
        QTest::keyClick(form.trackBarP(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(settled(form));
        return;
    }
}

} // namespace

Q_DECLARE_METATYPE(Way)

class DropTest : public QObject {
    Q_OBJECT

private slots:
    void dropCases_data();
    void dropCases();
    void sideOffsetIsKept();
    void foreignDragsAreRefused();
    void shiftJisAndUtf8FilesBothReadRight();
    void uriList_data();
    void uriList();
    void copiedFiles_data();
    void copiedFiles();
    void aBigFileShowsItsFirstLineWhileItIsIndexed();
    void aDropStopsTheIndexOfTheFileItReplaces();
    void aCloseStopsTheIndex();
    void ctrlOWhileIndexingOpensTheChosenFile();
    void aDropBetweenTwoNamesIsHandledInFullThenTheOuterGoesOn();
    void aConvertedBigFileIsReadWhileTheWindowAnswers();
    void whatComesDuringAReadFollowsItInItsOrder();
    void aCloseDuringAReadEndsAtOnce();
    void aFailureTellsWhyInTheErrorOutput();
    void pastedTextOpensNothing();
    void aCancelledDialogChangesNothing();
    void theWheelDoesNotReachTheReaderWhileTheDialogIsOpen();
};

// Lines of 64 bytes, "big line " and the line's number, up to just over the size from which a
// file shows its first lines while the rest is indexed.
std::string bigFile(const WindowFixture& w) {
    QByteArray block;
    for (int i = 0; i < 4096; ++i) {
        block += "big line " + QByteArray::number(i).rightJustified(54, '0') + "\n";
    }
    const std::string big = w.file(QStringLiteral("big.txt"), block);
    QFile f(QString::fromStdString(big));
    if (f.open(QIODevice::Append)) {
        for (int i = 1; i < kBigBlocks; ++i) {
            f.write(block);
        }
    }
    return big;
}

QString bigLine(int i) {
    return QStringLiteral("big line ") + QString::number(i).rightJustified(54, QLatin1Char('0'));
}

QString wideLine(int i) {
    return QStringLiteral("wide line ") + QString::number(i).rightJustified(20, QLatin1Char('0'));
}

// The same size in UTF-16 with its mark, which is converted as it is read: read whole, on
// another thread. Lines of 32 characters, "wide line " and the line's number.
std::string wideBigFile(const WindowFixture& w) {
    QByteArray block;
    for (int i = 0; i < 4096; ++i) {
        const QString line = wideLine(i) + QStringLiteral("\r\n");
        block.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    }
    const std::string wide = w.file(QStringLiteral("wide.txt"), QByteArray("\xff\xfe") + block);
    QFile f(QString::fromStdString(wide));
    if (f.open(QIODevice::Append)) {
        for (int i = 1; i < kBigBlocks; ++i) {
            f.write(block);
        }
    }
    return wide;
}

void DropTest::aConvertedBigFileIsReadWhileTheWindowAnswers() {
    auto* timer = new ManualTimer;
    WindowFixture w(timer);
    drop(*w.form, {w.file(QStringLiteral("small.txt"), "old line\n")});
    w.form->timerItem()->trigger();
    w.form->WMDropFiles({wideBigFile(w)});
    // Back at once, with the old line shown while the file is read.
    QVERIFY(w.form->loading());
    QCOMPARE(w.title(), QStringLiteral("old line"));
    // Ticks that come meanwhile are held, and as one.
    timer->tick();
    timer->tick();
    QCOMPARE(w.title(), QStringLiteral("old line"));
    QVERIFY(settled(*w.form));
    QVERIFY(w.boxes.empty());
    QCOMPARE(w.form->reader().lines().count(), std::int64_t{4096} * kBigBlocks);
    QCOMPARE(w.title(), wideLine(1));
}

void DropTest::whatComesDuringAReadFollowsItInItsOrder() {
    WindowFixture w;
    const std::string b = w.file(QStringLiteral("b.txt"), "b0\nb1\nb2\n");
    drop(*w.form, {w.file(QStringLiteral("small.txt"), "old line\n")});
    w.form->WMDropFiles({wideBigFile(w)});
    QVERIFY(w.form->loading());
    // A drop, and a wheel step after it: the step goes to the dropped file.
    offer(*w.form, {b});
    QVERIFY(hookWheel(*w.form, w.form->trackBarP(), -qirt::Reader::kNotch));
    QVERIFY(settled(*w.form));
    QVERIFY(w.boxes.empty());
    QCOMPARE(w.title(), QStringLiteral("b1"));
    QCOMPARE(w.form->trackBarP()->maximum(), 2);
}

void DropTest::aCloseDuringAReadEndsAtOnce() {
    WindowFixture w;
    drop(*w.form, {w.file(QStringLiteral("small.txt"), "old line\n")});
    w.form->WMDropFiles({wideBigFile(w), w.file(QStringLiteral("c.txt"), "c0\n")});
    QVERIFY(w.form->loading());
    QVERIFY(w.form->close());
    QVERIFY(!w.form->isVisible());
    // Nothing waits for the read, and no name of the drop is taken after it.
    QVERIFY(!w.form->loading());
    QCoreApplication::processEvents();
    QCOMPARE(w.title(), QStringLiteral("old line"));
    QVERIFY(w.boxes.empty());
}

void DropTest::aFailureTellsWhyInTheErrorOutput() {
    WindowFixture w;
    const std::string fifo = w.dir.filePath(QStringLiteral("fifo")).toStdString();
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    // The box keeps its text; why it came is for a bug report.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("fifo は開けません: not a regular file$")));
    drop(*w.form, {fifo});
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QVERIFY(w.boxes[0].text.endsWith(QStringLiteral("fifo は開けません.")));
}

void DropTest::aBigFileShowsItsFirstLineWhileItIsIndexed() {
    auto* timer = new ManualTimer;
    WindowFixture w(timer);
    drop(*w.form, {w.file(QStringLiteral("small.txt"), "old line\n")});
    w.form->timerItem()->trigger(); // auto-advance on; its ticks come from the test
    w.form->WMDropFiles({bigFile(w)});
    // Back from the drop with line 0 shown, and the lines indexed so far in the range.
    QVERIFY(w.form->reader().indexing());
    QCOMPARE(w.title(), bigLine(0));
    QCOMPARE(std::int64_t{w.form->trackBarP()->maximum()}, w.form->reader().lines().count() - 1);
    // Ticks and the wheel go on over the lines indexed.
    timer->tick();
    QCOMPARE(w.title(), bigLine(1));
    // The last line indexed by now, and a step past it: it waits for its line if it must.
    const int end = w.form->trackBarP()->maximum();
    w.form->reader().setPosition(end);
    QVERIFY(hookWheel(*w.form, w.form->trackBarP(), -qirt::Reader::kNotch));
    QTRY_VERIFY_WITH_TIMEOUT(!w.form->reader().indexing(), 60000);
    QVERIFY(w.boxes.empty());
    QCOMPARE(w.form->reader().lines().count(), std::int64_t{4096} * kBigBlocks);
    QCOMPARE(w.form->trackBarP()->maximum(), 4096 * kBigBlocks - 1);
    QCOMPARE(w.form->reader().position(), end + 1);
    QCOMPARE(w.title(), bigLine((end + 1) % 4096));
}

void DropTest::aDropStopsTheIndexOfTheFileItReplaces() {
    WindowFixture w;
    const std::string big = bigFile(w);
    const std::string small = w.file(QStringLiteral("small.txt"), "s0\ns1\n");
    w.form->WMDropFiles({big});
    QVERIFY(w.form->reader().indexing());
    w.form->WMDropFiles({small});
    QVERIFY(!w.form->reader().indexing());
    // Reports that the big file's index posted before it stopped change nothing.
    QCoreApplication::processEvents();
    QCOMPARE(w.form->trackBarP()->maximum(), 1);
    QCOMPARE(w.title(), QStringLiteral("s0"));
    QVERIFY(w.boxes.empty());
}

void DropTest::aCloseStopsTheIndex() {
    WindowFixture w;
    w.form->WMDropFiles({bigFile(w)});
    QVERIFY(w.form->reader().indexing());
    QVERIFY(w.form->close());
    QVERIFY(!w.form->isVisible());
}

void DropTest::ctrlOWhileIndexingOpensTheChosenFile() {
    WindowFixture w;
    w.form->WMDropFiles({bigFile(w)});
    QVERIFY(w.form->reader().indexing());
    give(Way::Open, *w.form, {w.file(QStringLiteral("small.txt"), "s0\ns1\ns2\n")});
    QVERIFY(!w.form->reader().indexing());
    QCoreApplication::processEvents();
    QCOMPARE(w.form->trackBarP()->maximum(), 2);
    QCOMPARE(w.title(), QStringLiteral("s0"));
    QVERIFY(w.boxes.empty());
}

void DropTest::aDropBetweenTwoNamesIsHandledInFullThenTheOuterGoesOn() {
    WindowFixture w;
    const std::string a = w.file(QStringLiteral("a.txt"), "a0\na1\na2\n");
    const std::string b = w.file(QStringLiteral("b.txt"), "b0\nb1\n");
    const std::string c = w.file(QStringLiteral("c.txt"), "c0\n");
    const std::string fifo = w.dir.filePath(QStringLiteral("fifo")).toStdString();
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    // The nested drop's last name fails: what the bar shows then tells which names came before.
    QString shownAtFailure;
    w.form->errorDisplay().setShower([&](const QString&, const QString& text) {
        w.boxes.push_back({{}, text});
        shownAtFailure = w.title();
    });
    // Comes in while the window handles the events that wait after the first name.
    QTimer::singleShot(0, [&] { offer(*w.form, {b, fifo}); });
    w.form->WMDropFiles({a, c});
    QVERIFY(settled(*w.form));
    QCOMPARE(w.boxes.size(), std::size_t{1});
    QCOMPARE(shownAtFailure, QStringLiteral("b0"));
    // The outer drop went on with its next name afterwards.
    QCOMPARE(w.title(), QStringLiteral("c0"));
    QCOMPARE(w.form->trackBarP()->maximum(), 0);
}

void DropTest::dropCases_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("longerFileFirst");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("labelP");
    QTest::addColumn<QString>("box");

    struct Case {
        const char* name;
        bool longerFileFirst;
        QList<QByteArray> names;
        QString title;
        int max;
        QString labelP;
        QString box;
    };
    // a.txt: a0 to a2; b.txt: b0, b1; c.txt: c0; ten.txt: t0 to t9, read at position 5.
    const QString cannotOpenFifo = QStringLiteral("ファイル %1/fifo は開けません.");
    const QString emptyList = QStringLiteral("リストのインデックスが範囲を超えています (0)");
    const Case cases[] = {
        {"one file at start", false, {"a.txt"}, "a0", 2, "", ""},
        {"a shorter file after position 5", true, {"a.txt"}, "a0", 2, "1行目", ""},
        {"one line", false, {"c.txt"}, "c0", 0, "", ""},
        {"a directory alone", true, {"sub"}, "t5", 9, "6行目", ""},
        {"a directory and a file", false, {"sub", "b.txt"}, "b0", 1, "", ""},
        {"a name that is gone", false, {"gone.txt", "b.txt"}, "b0", 1, "", ""},
        {"three readable files", false, {"a.txt", "b.txt", "c.txt"}, "c0", 0, "", ""},
        {"a, one that cannot be opened, c",
         false,
         {"a.txt", "fifo", "c.txt"},
         "a0",
         2,
         "",
         cannotOpenFifo},
        {"a name that is not UTF-8",
         false,
         {"\xff.fifo"},
         "",
         0,
         "",
         QStringLiteral("ファイル %1/\uFFFD.fifo は開けません.")},
        {"an empty file", true, {"empty.txt"}, "t5", 9, "6行目", emptyList},
        {"a file that begins with NUL", true, {"nul.txt"}, "t5", 9, "6行目", emptyList},
        {"a file in UTF-16", false, {"utf16.txt"}, "一行目", 1, "", ""},
        {"a file in UTF-32", false, {"utf32.txt"}, "一行目", 1, "", ""},
        {"a file in ISO-2022-JP", false, {"jis.txt"}, "一行目", 1, "", ""},
    };
    const std::pair<Way, const char*> ways[] = {{Way::Drop, "dropped"},
                                                {Way::PasteUriList, "pasted as a URI list"},
                                                {Way::PasteKde, "pasted in KDE's form"},
                                                {Way::PasteGnome, "pasted in GNOME's form"},
                                                {Way::Open, "opened by Ctrl+O"}};
    for (const Case& c : cases) {
        // The file dialog picks one name, and one that it can show as text.
        const bool openable =
            c.names.size() == 1 && QString::fromUtf8(c.names[0]).toUtf8() == c.names[0];
        for (const auto& [way, how] : ways) {
            if (way != Way::Open || openable) {
                QTest::addRow("%s, %s", c.name, how)
                    << way << c.longerFileFirst << c.names << c.title << c.max << c.labelP << c.box;
            }
        }
    }
}

void DropTest::dropCases() {
    QFETCH(Way, way);
    QFETCH(bool, longerFileFirst);
    QFETCH(QList<QByteArray>, names);
    QFETCH(QString, title);
    QFETCH(int, max);
    QFETCH(QString, labelP);
    QFETCH(QString, box);

    WindowFixture w;
    w.file("a.txt", "a0\r\na1\r\na2\r\n");
    w.file("b.txt", "b0\nb1\n");
    w.file("c.txt", "c0");
    w.file("empty.txt", "");
    w.file("nul.txt", QByteArray("\0x\r\n", 4));
    {
        const QString text = QStringLiteral("\uFEFF一行目\r\n二行目\r\n");
        w.file("utf16.txt", QByteArray(reinterpret_cast<const char*>(text.utf16()),
                                       text.size() * 2)); // little-endian, as Notepad saves it
        const QList<uint> ucs4 = text.toUcs4();
        w.file("utf32.txt", QByteArray(reinterpret_cast<const char*>(ucs4.data()),
                                       ucs4.size() * 4)); // little-endian, mark first
        w.file("jis.txt", "\x1B$B0l9TL\\\x1B(B\r\n\x1B$BFs9TL\\\x1B(B\r\n");
    }
    QDir(w.dir.path()).mkdir("sub");
    const QByteArray dir = QFile::encodeName(w.dir.path());
    mkfifo((dir + "/fifo").constData(), 0600);
    mkfifo((dir + "/\xff.fifo").constData(), 0600);
    if (longerFileFirst) {
        drop(*w.form, {w.file("ten.txt", "t0\nt1\nt2\nt3\nt4\nt5\nt6\nt7\nt8\nt9\n")});
        w.form->reader().setPosition(5);
    }
    std::vector<std::string> paths;
    for (const QByteArray& name : names) {
        paths.push_back((dir + "/" + name).toStdString());
    }
    give(way, *w.form, paths);
    // QTemporaryDir cannot remove a name it cannot decode.
    unlink((dir + "/\xff.fifo").constData());

    QCOMPARE(w.title(), title);
    QCOMPARE(w.form->reader().max(), max);
    QCOMPARE(w.form->trackBarP()->maximum(), max);
    QCOMPARE(w.form->labelP()->text(), labelP);
    const int position = title == "t5" ? 5 : 0;
    QCOMPARE(w.form->reader().position(), position);
    QCOMPARE(w.form->trackBarP()->value(), position);
    if (box.isEmpty()) {
        QVERIFY(w.boxes.empty());
    } else {
        QCOMPARE(w.boxes.size(), std::size_t{1});
        QCOMPARE(w.boxes[0].text, box.contains("%1") ? box.arg(w.dir.path()) : box);
    }
}

void DropTest::sideOffsetIsKept() {
    WindowFixture w;
    drop(*w.form, {w.file("long.txt", QByteArray(300, 'x'))});
    QVERIFY(hookWheel(*w.form, w.form->bar(), -240));
    QCOMPARE(w.form->reader().charOffset(), 24);
    drop(*w.form, {w.file("other.txt", "y\n")});
    QCOMPARE(w.title(), QStringLiteral("y"));
    QCOMPARE(w.form->reader().charOffset(), 24);
}

void DropTest::foreignDragsAreRefused() {
    WindowFixture w;
    QMimeData data;
    data.setText(QStringLiteral("just text"));
    data.setData(QStringLiteral("text/uri-list"), "https://example.org/a.txt\r\n");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(w.form.get(), &enter);
    QVERIFY(!enter.isAccepted());
}

void DropTest::shiftJisAndUtf8FilesBothReadRight() {
    WindowFixture w;
    const QString first = novelOpening();
    drop(*w.form, {w.file("neko.txt", shiftJis(first + "\r\n二行目\r\n"))});
    QCOMPARE(w.title(), first);
    QVERIFY(hookWheel(*w.form, w.form->bar(), -120));
    // From byte 12, the second byte of the sixth character: the view starts with the seventh.
    QCOMPARE(w.form->reader().charOffset(), 13);
    QCOMPARE(w.title(), first.mid(6));

    drop(*w.form, {w.file("utf8.txt", QStringLiteral("これは UTF-8 です\n").toUtf8())});
    QCOMPARE(w.title(), QStringLiteral("これは UTF-8 です"));
    drop(*w.form, {w.file("back.txt", shiftJis(QStringLiteral("またシフトJIS\r\n")))});
    QCOMPARE(w.title(), QStringLiteral("またシフトJIS"));
}

void DropTest::uriList_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QList<QByteArray>>("paths");
    QTest::newRow("plain") << QByteArray("file:///tmp/a.txt\r\n")
                           << QList<QByteArray>{"/tmp/a.txt"};
    QTest::newRow("space") << QByteArray("file:///tmp/a%20b.txt\r\n")
                           << QList<QByteArray>{"/tmp/a b.txt"};
    QTest::newRow("percent") << QByteArray("file:///tmp/100%25.txt")
                             << QList<QByteArray>{"/tmp/100%.txt"};
    QTest::newRow("bytes that are not UTF-8") << QByteArray("file:///tmp/%82%a0%FF.txt\r\n")
                                              << QList<QByteArray>{"/tmp/\x82\xa0\xff.txt"};
    QTest::newRow("UTF-8 as sent")
        << QByteArray("file:///tmp/%E6%97%A5.txt") << QList<QByteArray>{"/tmp/\xe6\x97\xa5.txt"};
    QTest::newRow("localhost") << QByteArray("file://localhost/etc/x\r\n")
                               << QList<QByteArray>{"/etc/x"};
    QTest::newRow("another host") << QByteArray("file://server/etc/x\r\n") << QList<QByteArray>{};
    QTest::newRow("a host that only starts like localhost")
        << QByteArray("file://localhostx/etc/x\r\n") << QList<QByteArray>{};
    QTest::newRow("comments and blank lines")
        << QByteArray("# from a file manager\r\n\r\nfile:///a\r\nfile:///b\r\n")
        << QList<QByteArray>{"/a", "/b"};
    QTest::newRow("not file URIs") << QByteArray("http://example.org/a\r\nsmb://h/s/f\r\nfile:///c")
                                   << QList<QByteArray>{"/c"};
    QTest::newRow("single slash form") << QByteArray("file:/a/b") << QList<QByteArray>{"/a/b"};
    QTest::newRow("upper-case scheme") << QByteArray("FILE:///A") << QList<QByteArray>{"/A"};
    QTest::newRow("lines ending in LF alone")
        << QByteArray("file:///a\nfile:///b\n") << QList<QByteArray>{"/a", "/b"};
    QTest::newRow("an escaped NUL is no name")
        << QByteArray("file:///a%00b\r\nfile:///c") << QList<QByteArray>{"/c"};
    // Found by fuzzing: the name would end at the NUL, and /tmp/a.txt would load instead.
    QTest::newRow("a raw NUL is no name")
        << QByteArray("file:///tmp/a.txt\0.evil\r\nfile:///c", 34) << QList<QByteArray>{"/c"};
    QTest::newRow("a broken escape stays")
        << QByteArray("file:///a%zz%4") << QList<QByteArray>{"/a%zz%4"};
    QTest::newRow("longer than 275 bytes, whole")
        << ("file:///" + QByteArray(400, 'n')) << QList<QByteArray>{"/" + QByteArray(400, 'n')};
}

void DropTest::uriList() {
    QFETCH(QByteArray, list);
    QFETCH(QList<QByteArray>, paths);
    QList<QByteArray> got;
    for (const std::string& p : qirt::localPathsOfUriList(list.toStdString())) {
        got.push_back(QByteArray::fromStdString(p));
    }
    QCOMPARE(got, paths);
}

void DropTest::copiedFiles_data() {
    QTest::addColumn<QByteArray>("copied");
    QTest::addColumn<QList<QByteArray>>("paths");
    QTest::newRow("copied") << QByteArray("copy\nfile:///a\nfile:///b")
                            << QList<QByteArray>{"/a", "/b"};
    QTest::newRow("cut") << QByteArray("cut\nfile:///a") << QList<QByteArray>{"/a"};
    QTest::newRow("CR LF") << QByteArray("copy\r\nfile:///a\r\n") << QList<QByteArray>{"/a"};
    QTest::newRow("no action") << QByteArray("file:///a\nfile:///b") << QList<QByteArray>{};
    QTest::newRow("another action") << QByteArray("link\nfile:///a") << QList<QByteArray>{};
    QTest::newRow("the action alone") << QByteArray("copy") << QList<QByteArray>{};
    QTest::newRow("by the URI list's rules")
        << QByteArray("copy\nfile://server/a\nfile:///b%20c") << QList<QByteArray>{"/b c"};
}

void DropTest::copiedFiles() {
    QFETCH(QByteArray, copied);
    QFETCH(QList<QByteArray>, paths);
    QList<QByteArray> got;
    for (const std::string& p : qirt::localPathsOfCopiedFiles(copied.toStdString())) {
        got.push_back(QByteArray::fromStdString(p));
    }
    QCOMPARE(got, paths);
}

void DropTest::pastedTextOpensNothing() {
    WindowFixture w;
    drop(*w.form, {w.file("a.txt", "a0\na1\n")});
    // A path copied as text, from a terminal or an editor, is not a file that was copied.
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(w.file("b.txt", "b0\n")));
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(w.form->trackBarP(), Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(w.title(), QStringLiteral("a0"));
    QVERIFY(w.boxes.empty());
    // A screen reader says why nothing opened.
    QCOMPARE(w.form->trackBarP()->accessibleDescription(),
             QStringLiteral("クリップボードにファイルがありません"));
}

void DropTest::aCancelledDialogChangesNothing() {
    WindowFixture w;
    drop(*w.form, {w.file("a.txt", "a0\na1\na2\n")});
    w.form->reader().setPosition(2);
    w.form->setFileChooser([](QWidget*) { return QString(); });
    QTest::keyClick(w.form->trackBarP(), Qt::Key_O, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(w.title(), QStringLiteral("a2"));
    QCOMPARE(w.form->reader().position(), 2);
    QVERIFY(w.boxes.empty());
}

void DropTest::theWheelDoesNotReachTheReaderWhileTheDialogIsOpen() {
    WindowFixture w;
    drop(*w.form, {w.file("a.txt", "a0\na1\na2\n")});
    bool taken = true;
    w.form->setFileChooser([&](QWidget* parent) {
        QFileDialog dialog(parent);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QTimer::singleShot(0, &dialog, [&] {
            taken = hookWheel(*w.form, w.form->bar(), -120);
            dialog.reject();
        });
        dialog.exec();
        return QString();
    });
    // Pressed on the speed slider, which auto-advance shows and Tab reaches.
    w.form->timerItem()->trigger();
    w.form->trackBarT()->setFocus();
    QTest::keyClick(w.form->trackBarT(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(!taken);
    QCOMPARE(w.form->reader().position(), 0);
    QCOMPARE(w.title(), QStringLiteral("a0"));
    // Back from the dialog, the slider that tells the lines has the focus.
    QCOMPARE(w.form->focusWidget(), w.form->trackBarP());
}

QTEST_MAIN(DropTest)
#include "drop_test.moc"

using namespace qirt::window;
