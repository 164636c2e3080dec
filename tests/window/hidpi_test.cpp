// The window at a scale factor of 2 (run with QT_SCALE_FACTOR=2): everything is drawn at twice
// the pixels, while the reader still counts the window's width in logical pixels.
#include "appicon.h"
#include "loadfile.h"
#include "tformqirt.h"
#include "titlebar.h"
#include "windowfixture.h"

#include <QLabel>
#include <QSlider>
#include <QtTest>

class HiDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everythingIsDrawnAtTwiceThePixels();
    void theCaptionCapacityCountsLogicalPixels();
    void aNotchOnShiftJisStillKeepsCharactersWhole();
    void theIconIsDrawnForTheScaleNotEnlarged();
};

void HiDpiTest::initTestCase() {
    if (qgetenv("QT_SCALE_FACTOR") != "2") {
        QSKIP("run with QT_SCALE_FACTOR=2");
    }
}

void HiDpiTest::everythingIsDrawnAtTwiceThePixels() {
    WindowFixture w;
    w.form->resize(800, 80);
    loadFile(w.form->reader(), w.file(QStringLiteral("a.txt"), "a line\nanother\n"));
    QCOMPARE(w.form->devicePixelRatio(), 2.0);
    const QImage painted = w.form->grab().toImage();
    QCOMPARE(painted.size(), QSize(1600, 160));
    // Each control keeps its logical size and is drawn at twice as many pixels.
    for (QWidget* control :
         std::initializer_list<QWidget*>{w.form->bar(), w.form->trackBarP(), w.form->labelP()}) {
        QCOMPARE(control->grab().size(), control->size() * 2);
    }
    QCOMPARE(w.form->bar()->height(), TitleBar::kHeight);
    // The text is drawn scaled too: a 12-pixel font whose "Hg" spans more than 12 device pixels
    // from the top of the H to the foot of the g.
    loadFile(w.form->reader(), w.file(QStringLiteral("hg.txt"), "Hg\n"));
    const QImage bar = w.form->bar()->grab().toImage();
    const QRgb background = bar.pixel(2 * 24, 0);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < bar.height(); ++y) {
        for (int x = 2 * 26; x < 2 * 60; ++x) {
            if (bar.pixel(x, y) != background) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    QVERIFY2(bottom - top + 1 > 16,
             qPrintable(QStringLiteral("text %1 px high").arg(bottom - top + 1)));
}

void HiDpiTest::theCaptionCapacityCountsLogicalPixels() {
    WindowFixture w;
    QCOMPARE(w.form->width(), 800);
    QCOMPARE(w.form->reader().captionCapacity(), 133);
}

void HiDpiTest::aNotchOnShiftJisStillKeepsCharactersWhole() {
    WindowFixture w;
    const QString novel = novelOpening();
    loadFile(w.form->reader(), w.file(QStringLiteral("neko.txt"), shiftJis(novel + "\r\n")));
    QVERIFY(hookWheel(*w.form, w.form->bar(), -120));
    QCOMPARE(w.form->reader().charOffset(), 13);
    QCOMPARE(w.title(), novel.mid(6));
}

void HiDpiTest::theIconIsDrawnForTheScaleNotEnlarged() {
    // The bar's icon is 16 logical pixels: at this scale, the picture drawn at 32.
    const QIcon icon = applicationIcon();
    QImage drawn = icon.pixmap(QSize(16, 16), 2.0).toImage();
    drawn.setDevicePixelRatio(1);
    QCOMPARE(drawn.size(), QSize(32, 32));
    QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(QStringLiteral(":/icons/32.png"))
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QImage large = icon.pixmap(QSize(32, 32), 2.0).toImage();
    large.setDevicePixelRatio(1);
    QCOMPARE(large.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(QStringLiteral(":/icons/64.png"))
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QTEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"

using namespace qirt::window;
