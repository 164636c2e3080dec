#include "appicon.h"
#include "errordisplay.h"
#include "startup.h"
#include "tformqirt.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString title = ErrorDisplay::applicationTitle(
        QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QApplication::setApplicationDisplayName(title);
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(kApplicationId);
    const ErrorDisplay startupErrors(title);
    return runWindow(startupErrors, [&title] { return new TFormQIRT(title); });
}
