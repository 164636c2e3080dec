#pragma once

#include <QString>

namespace qirt::window {

// Where a text from a file's bytes or a file's name is shown.
enum class TextPlace {
    // On its own, as the bar shows a line: bidirectional controls keep their effect there,
    // since they can only reorder the line itself.
    Alone,
    // Inside a sentence of the program's own, as a path in an error message: nothing in it
    // may reorder or break the words around it.
    InSentence,
};

// The text as it is shown: every character that would act instead of showing becomes a visible
// mark. Controls show as their control pictures ("␛" for ESC), line and paragraph separators as
// "␤", other invisible controls as U+FFFD; a byte-order mark shows as nothing. Tabs stay, so
// that a tab in a line is still a gap. Widgets that show the result take it as plain text.
QString shownAsText(const QString& text, TextPlace place);

} // namespace qirt::window
