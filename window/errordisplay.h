#pragma once

#include "failure.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QMessageBox;

namespace qirt::window {

// How failures reach the user: a message box captioned with the application title.
class ErrorDisplay {
public:
    using Shower = std::function<void(const QString& caption, const QString& text)>;

    // The application title from the executable's file name: the name up to its first ".",
    // every letter after the first in lower case ("QIRT.BIN" gives "Qirt").
    static QString applicationTitle(const QString& fileName);

    explicit ErrorDisplay(QString caption);

    // The box for a message as the user sees it: critical, application-modal, with one OK
    // button, and its text taken as plain text, whatever a path in it looks like.
    static std::unique_ptr<QMessageBox> box(const QString& caption, const QString& text);

    // Shows the message in a modal box, or hands the text that the box would show to the
    // shower that tests put in place.
    void show(std::string_view message) const;
    void setShower(Shower shower) { shower_ = std::move(shower); }

private:
    QString caption_;
    Shower shower_;
};

// Writes why a failure came, where it is known, to the error output: for a bug report.
void logReason(const qirt::Failure& failure);

// Runs body, and hands any failure that leaves it to the error display. Every entry from Qt
// into the program's code goes through here: no exception may unwind through Qt's frames.
template <class Body> void guarded(const ErrorDisplay& display, Body&& body) noexcept {
    try {
        try {
            body();
        } catch (const qirt::Failure& failure) {
            // The box says what the user may do; why it came goes to the error output.
            logReason(failure);
            display.show(failure.what());
        } catch (const std::exception& e) {
            display.show(e.what());
        } catch (...) {
            display.show({});
        }
    } catch (...) {
        // The display itself failed (out of memory): nothing is left to tell the user with.
    }
}

} // namespace qirt::window
