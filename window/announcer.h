#pragma once

#include <QAccessible>

#include <vector>

class QObject;
class QString;
class QWidget;

namespace qirt::window {

// What the window says to screen readers beyond what its controls tell them: texts that it asks
// them to speak, and accessibility events of its own controls that it keeps from them while a
// better text follows. The window owns one.
class Announcer {
public:
    Announcer() = default;
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;
    Announcer(Announcer&&) = delete;
    Announcer& operator=(Announcer&&) = delete;
    ~Announcer();

    // While it lives, one kind of accessibility event of one control is not passed on. Guards
    // nest.
    class Quiet {
    public:
        Quiet(Announcer& announcer, const QObject* control, QAccessible::Event type);
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
        Quiet(Quiet&&) = delete;
        Quiet& operator=(Quiet&&) = delete;
        ~Quiet();

    private:
        Announcer& announcer_;
    };

    // Sets the accessible description of a control and tells screen readers the new text, which
    // they speak while the control has the focus: through Qt's own change event where it carries
    // the text (6.8 and later), and otherwise by a change event of the other toolkits' kind.
    void announce(QWidget* control, const QString& text);

private:
    struct Silenced {
        const QObject* control;
        QAccessible::Event type;
    };

    void push(const QObject* control, QAccessible::Event type);
    void pop();
    // Passes an event on unless a guard silences it.
    void update(QAccessibleEvent* event) const;
    static void hook(QAccessibleEvent* event);

    std::vector<Silenced> silenced_;
    // The handler that was in place before this one's guards, called for every other event.
    QAccessible::UpdateHandler forward_ = nullptr;
};

} // namespace qirt::window
