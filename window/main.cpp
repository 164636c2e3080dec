#include "appicon.h"
#include "errordisplay.h"
#include "leasesignal.h"
#include "startup.h"
#include "tformqirt.h"

#include <QApplication>
#include <QFileInfo>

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
    return runWindow(startupErrors, [&title, leaseSignal] {
        auto* form = new TFormQIRT(title);
        form->watchLeaseBreaks(leaseSignal);
        return form;
    });
}
