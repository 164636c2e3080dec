#pragma once

#include "intervaltimer.h"
#include "tformqirt.h"
#include "titlebar.h"

#include <QApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace qirt::window;

// The opening lines of a Japanese novel, longer than the bar: two bytes a character in
// Shift-JIS, three in UTF-8.
inline QString novelOpening() {
    return QStringLiteral(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
        "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。");
}

// The text in Shift-JIS, as a Japanese file would hold it.
inline QByteArray shiftJis(const QString& text) {
    QStringEncoder toShiftJis("Shift_JIS");
    return toShiftJis(text);
}

// A timer that ticks only when the test says so.
class ManualTimer : public IntervalTimer {
public:
    void tick() { emit timeout(); }

protected:
    bool restart(std::uint32_t) override { return true; }
};

// Lets the event loop run until no drop is under way and nothing is read or copied on another
// thread; false, with a warning that says what the bar shows, when that does not come.
inline bool settled(const TFormQIRT& form) {
    if (QTest::qWaitFor([&form] { return !form.loading(); }, 60'000)) {
        return true;
    }
    qWarning("still loading after a minute; the bar shows \"%s\"", qPrintable(form.bar()->text()));
    return false;
}

// One shown window with its error boxes caught instead of shown, and a folder for files.
struct WindowFixture {
    struct Box {
        QString caption;
        QString text;
    };

    explicit WindowFixture(IntervalTimer* timer = nullptr)
        : form(std::make_unique<TFormQIRT>(QStringLiteral("qirt"), timer)) {
        form->errorDisplay().setShower([this](const QString& caption, const QString& text) {
            boxes.push_back({caption, text});
        });
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get())) {
            qWarning("the window did not become active");
        }
    }

    // Writes bytes to a file in the folder; its path, as bytes.
    std::string file(const QString& name, const QByteArray& bytes) const {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QFile::encodeName(path).toStdString();
    }

    // The bar's text as the bytes of a line would decode.
    QString title() const { return form->bar()->text(); }

    QTemporaryDir dir;
    std::vector<Box> boxes;
    std::unique_ptr<TFormQIRT> form;
};

// A wheel event as a mouse or touchpad sends it, with a vertical and a horizontal delta.
inline std::unique_ptr<QWheelEvent> wheelEvent(int dy, int dx = 0, QPointF global = QPointF(5, 5)) {
    return std::make_unique<QWheelEvent>(QPointF(5, 5), global, QPoint(), QPoint(dx, dy),
                                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
}

// Sends a wheel event to target the way Qt delivers it, through the application's filters.
inline bool sendWheel(QWidget* target, int dy, int dx = 0) {
    return QApplication::sendEvent(target,
                                   wheelEvent(dy, dx, target->mapToGlobal(QPointF(5, 5))).get());
}

// Offers a wheel event for receiver to the window's hook alone; true when the hook took it.
inline bool hookWheel(TFormQIRT& form, QObject* receiver, int dy, int dx = 0) {
    return form.ApplicationEvents1Message(receiver, wheelEvent(dy, dx).get());
}
