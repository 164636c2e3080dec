/*
 * Walks the text once, one UTF-16 unit at a time, and gives each unit at most one visible
 * character; byte-order marks give none.
 */
#include "plaintext.h"

namespace qirt::window {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kNewlineMark = 0x2424;
constexpr char16_t kByteOrderMark = 0xFEFF;

bool isBidiControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString shownAsText(const QString& text, TextPlace place) {
    QString shown;
    // The result is never longer than the text, so this one reservation covers the whole loop.
    shown.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x20 && c != u'\t') {
            // ESC, 0x1B, becomes 0x241B; the tab is kept out of this branch so that it still shows
            // as a gap.
            shown.append(QChar(static_cast<char16_t>(0x2400 + c))); // "␀" to "␟"
        } else if (c == 0x7F) {
            shown.append(QChar(u'\u2421')); // "␡"
        } else if (c == 0x85 || c == 0x2028 || c == 0x2029) {
            shown.append(QChar(kNewlineMark));
        } else if ((c >= 0x80 && c < 0xA0) ||
                   (place == TextPlace::InSentence && isBidiControl(c))) {
            shown.append(QChar(kReplacement));
        } else if (c != kByteOrderMark) {
            shown.append(qc);
        }
    }
    return shown;
}

} // namespace qirt::window
