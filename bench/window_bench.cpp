// Steps at scale through the window's own path, offscreen: a wheel event into the window, the
// hook, the engine, the decoding of the title and the bar's paint, each iteration complete.
// Run: QT_QPA_PLATFORM=offscreen build/bench/window_bench
#include "loadfile.h"
#include "tformqirt.h"
#include "titlebar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QSlider>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

using namespace qirt::window;

namespace {

std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& block,
                      std::size_t times) {
    const std::string path = QDir(dir.path()).filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < times; ++i) {
        out << block;
    }
    return path;
}

void notch(const TFormQIRT& form, int dy) {
    QWheelEvent event(QPointF(300, 13), QPointF(300, 13), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.bar(), &event);
    form.bar()->repaint();
}

// Each iteration a notch, forward and back in turn. The loop over state changes it, which
// cppcheck cannot see without the benchmark headers.
// cppcheck-suppress constParameter
void notchBackAndForth(benchmark::State& state, const TFormQIRT& form) {
    int dy = -120;
    for (auto _ : state) {
        notch(form, dy);
        dy = -dy;
    }
}

struct Window {
    Window() : form(std::make_unique<TFormQIRT>(QStringLiteral("qirt"))) { form->show(); }
    QTemporaryDir dir;
    std::unique_ptr<TFormQIRT> form;
};

// A notch on line 20 million of a 1 GiB file of 40-byte lines, forward and back.
// cppcheck sees no benchmark headers, so it cannot tell that the loop over state changes it.
// cppcheck-suppress constParameterCallback
void BM_NotchOnLine20MillionOf1GiB(benchmark::State& state) {
    Window w;
    std::string block;
    for (int i = 0; i < 1 << 14; ++i) {
        block += "line " + std::to_string(1000000000 + i) + std::string(24, 'x') + "\n";
    }
    loadFile(w.form->reader(),
             writeFile(w.dir, "1GiB.txt", block, (std::size_t{1} << 30) / block.size()));
    w.form->reader().setPosition(20000000);
    notchBackAndForth(state, *w.form);
}
BENCHMARK(BM_NotchOnLine20MillionOf1GiB)->Unit(benchmark::kMicrosecond);

// A notch sideways into a 100 MB line of "あ" (UTF-8), forward and back.
// cppcheck-suppress constParameterCallback
void BM_NotchOnA100MBLine(benchmark::State& state) {
    Window w;
    loadFile(w.form->reader(), writeFile(w.dir, "long.txt", "\xe3\x81\x82", 100000000 / 3));
    notch(*w.form, -120);
    notchBackAndForth(state, *w.form);
}
BENCHMARK(BM_NotchOnA100MBLine)->Unit(benchmark::kMicrosecond);

// A tick of auto-advance at speed 1 (0.1 s a line) through mixed lines.
// cppcheck-suppress constParameterCallback
void BM_TickAtSpeed1(benchmark::State& state) {
    Window w;
    std::string block;
    for (int i = 0; i < 1000; ++i) {
        block +=
            i % 3 == 0 ? std::string(400, 'L') + "\n" : "short line " + std::to_string(i) + "\n";
    }
    loadFile(w.form->reader(), writeFile(w.dir, "mixed.txt", block, 100));
    w.form->timerItem()->trigger();
    w.form->trackBarT()->setValue(1);
    for (auto _ : state) {
        w.form->Timer1Timer();
        w.form->bar()->repaint();
    }
}
BENCHMARK(BM_TickAtSpeed1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
