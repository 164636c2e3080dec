#include "speech.h"

#include "announcer.h"
#include "findfield.h"
#include "titlebar.h"

namespace qirt::window {

void Speech::title(const qirt::Title& title) {
    // The bar never has the focus: the position slider, which always has, carries the line in
    // its description. A tick that stays on its line is left unsaid: the whole line was said
    // already, and five sideways views a second would only cut each other off.
    using Cause = qirt::Title::Cause;
    if (title.cause == Cause::tickOnSameLine || title.cause == Cause::lost) {
        return;
    }
    const QString spoken = title.cause == Cause::userMove
                               ? QStringLiteral("%1行目 %2").arg(title.line + 1).arg(bar_.text())
                               : bar_.text();
    if (trackBarP_.accessibleDescription() != spoken) {
        announcer_.announce(&trackBarP_, spoken);
    }
    // While the find field has the focus, it says the line that a find reached.
    if (findField_.hasFocus()) {
        announcer_.announce(&findField_, spoken);
    }
}

void Speech::findStatus(const QString& status) {
    announcer_.announce(findField_.hasFocus() ? static_cast<QWidget*>(&findField_) : &trackBarP_,
                        status);
}

void Speech::nothingDone(const QString& why) {
    announcer_.announce(&trackBarP_, why);
}

} // namespace qirt::window
