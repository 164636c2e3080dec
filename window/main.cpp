#include "appicon.h"
#include "errordisplay.h"
#include "leasesignal.h"
#include "startup.h"
#include "tformqirt.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's Wayland client can wait for good, as the application is torn down, on its own event
// thread, blocked on a read that the main thread began and never ended: seen under sway on
// Debian 12, the window gone and the process left. By then the window is closed and its file
// let go, and nothing is left to save, so on Wayland the process ends without that teardown.
// The sanitizer build's leak check, which needs the teardown, is left to the runs under X11,
// which run the same code.
[[noreturn]] void endWithoutTeardown(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace qirt::window;
    // Before QApplication, which starts threads of its own.
    const int leaseSignal = LeaseSignal::block();
    QApplication app(argc, argv);
    const QString title = ErrorDisplay::applicationTitle(
        QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QApplication::setApplicationDisplayName(title);
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(kApplicationId);
    const ErrorDisplay startupErrors(title);
    const int code = runWindow(startupErrors, [&title, leaseSignal] {
        auto* form = new TFormQIRT(title);
        form->watchLeaseBreaks(leaseSignal);
        return form;
    });
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        endWithoutTeardown(code);
    }
    return code;
}
