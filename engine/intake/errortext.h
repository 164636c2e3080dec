#pragma once

#include <string>
#include <string_view>

namespace qirt {

// The message as the error box shows it: a "." is added after a last character that sorts
// above "." byte by byte, so not after ".", a blank, a control or one of "!" to "-".
std::string errorBoxText(std::string_view message);

} // namespace qirt
