#pragma once

#include "windowport.h"

#include <QString>

class QWidget;

namespace qirt::window {

class Announcer;
class FindField;
class TitleBar;

// What the window says to screen readers, and when: the policy, over the Announcer, which
// knows how. The position slider always has the focus but while the find field is open, and a
// screen reader speaks for the focus only.
class Speech {
public:
    Speech(Announcer& announcer, TitleBar& bar, QWidget& trackBarP, FindField& findField)
        : announcer_(announcer), bar_(bar), trackBarP_(trackBarP), findField_(findField) {}

    // A new title, as the bar shows it now: said unless it is a tick's sideways view of the
    // line said already, or a line read from a lost page. After a move by the slider's own
    // keys the line number comes first.
    void title(const qirt::Title& title);
    // What came of a find or a go-to, by the control that has the focus.
    void findStatus(const QString& status);
    // A word that the user's act did nothing, such as a paste with no files.
    void nothingDone(const QString& why);

private:
    Announcer& announcer_;
    TitleBar& bar_;
    QWidget& trackBarP_;
    FindField& findField_;
};

} // namespace qirt::window
