#pragma once

#include <functional>

namespace qirt::window {

class ErrorDisplay;
class TFormQIRT;

// Builds the one window with make, shows it and runs the event loop until it is closed. The
// run's exit code: 0 after a close, 1 when the window could not be built, once errors has
// shown why.
int runWindow(const ErrorDisplay& errors, const std::function<TFormQIRT*()>& make);

} // namespace qirt::window
