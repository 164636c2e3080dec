/*
 * Builds the window under guarded, so a failure is shown through errors; otherwise shows it and
 * returns what Qt's event loop returns.
 */
#include "startup.h"

#include "errordisplay.h"
#include "tformqirt.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace qirt::window {

int runWindow(const ErrorDisplay& errors, const std::function<TFormQIRT*()>& make) {
    std::unique_ptr<TFormQIRT> form;
    guarded(errors, [&] { form.reset(make()); });
    // Still empty when make failed or returned null: there is no window to show, so the run ends
    // as failed.
    if (form == nullptr) {
        return EXIT_FAILURE;
    }
    form->show();
    return QApplication::exec();
}

} // namespace qirt::window
