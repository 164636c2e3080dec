#pragma once

#include <QAccessible>

class QString;
class QWidget;

// While it lives, one kind of accessibility event of one control is not passed on to assistive
// technologies. Guards nest; Qt's update handler is the application's, so the first guard puts
// the filter in place and the last one takes it away.
class QuietAccessibility {
public:
    QuietAccessibility(const QObject* control, QAccessible::Event type);
    QuietAccessibility(const QuietAccessibility&) = delete;
    QuietAccessibility& operator=(const QuietAccessibility&) = delete;
    QuietAccessibility(QuietAccessibility&&) = delete;
    QuietAccessibility& operator=(QuietAccessibility&&) = delete;
    ~QuietAccessibility();

private:
    static void update(QAccessibleEvent* event);
};

// Sets the accessible description of a control and tells screen readers the new text, which
// they speak when the control has the focus. Qt 6.4 tells them of the change with a reference
// to the control where the text belongs, and Orca then speaks nothing; this sends the text, as
// other toolkits do, on Qt's own connection to the accessibility bus. Without assistive
// technologies there is no such connection, and nothing is sent.
void announceDescription(QWidget* control, const QString& text);
