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

// Sets the accessible description of a control and asks screen readers to speak the new text,
// which they do while the control has the focus: through Qt's announcement event where Qt has
// it (6.8 and later), and otherwise by a change event of the toolkits' own kind.
void announceDescription(QWidget* control, const QString& text);
