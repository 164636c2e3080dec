#include "appicon.h"
#include "errordisplay.h"
#include "leasesignal.h"
#include "startup.h"
#include "tformqirt.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Qt's Wayland client can wait for good, as the application is torn down, on its own event
// thread, blocked on a read that the main thread began and never ended: seen under sway on
// Debian 12, the window gone and the process left. By then the window is closed and its file
// let go, and nothing is left to save, so on Wayland the process ends without that teardown.
[[noreturn]] void endWithoutTeardown(int code) {
#if defined(__SANITIZE_ADDRESS__)
    // The leak check that the exit would run; what Qt still holds is reachable, not leaked.
    __lsan_do_leak_check();
#endif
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
