#include "startup.h"

#include "errordisplay.h"
#include "tformqirt.h"

#include <QApplication>

#include <cstdlib>

namespace qirt::window {

int runWindow(const ErrorDisplay& errors, const std::function<TFormQIRT*()>& make) {
    guarded(errors, [&] { FormQIRT = make(); });
    if (FormQIRT == nullptr) {
        return EXIT_FAILURE;
    }
    FormQIRT->show();
    const int code = QApplication::exec();
    delete FormQIRT;
    return code;
}

} // namespace qirt::window
