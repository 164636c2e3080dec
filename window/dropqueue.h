#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace qirt::window {

class Gate;

// The local files that a drag carries; none for text, web links or anything else.
std::vector<std::string> droppedNames(const QMimeData* data);
// The files that a file manager put on the clipboard, in any of the forms that file managers
// use; none when it holds anything else.
std::vector<std::string> copiedNames(const QMimeData* data);

// Drops (and pastes, and files chosen in the dialog), each a message of its own, handled a name
// at a time. Between two names of a drop the event loop handles every event that waits, a drop
// among them: a drop that comes meanwhile is handled in full, nested, and the outer drop then
// goes on with its next name, whose file replaces the nested drop's. Nothing runs an event
// loop inside another: after each name the next is posted behind what waits. A name whose file
// is read on another thread holds its drop until the read has ended (nameRead()).
class DropQueue : public QObject {
    Q_OBJECT

public:
    // How one name went: shown or skipped, read on another thread (nameRead() follows), or
    // failed, which ends the drop.
    enum class Outcome { done, reading, failed };
    using Handler = std::function<Outcome(const std::string& name)>;

    // Each drop that comes waits in the gate for its turn; handle takes its names.
    DropQueue(Gate& gate, Handler handle, QObject* parent = nullptr);

    // Queues names as one drop; the event loop hands it on in its turn.
    void take(std::vector<std::string> names);
    // Handles names as one drop that comes now: the first name at once, nested in any drop
    // under way.
    void handleNow(std::vector<std::string> names);
    // The read of the name taken last has ended: shown, or failed, which ends its drop.
    void nameRead(bool shown);
    // Forgets every drop, queued or under way: the window closes.
    void abandon();
    // Whether a drop is queued, waits in the gate, or is under way.
    bool busy() const;

private:
    struct Drop {
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    // The oldest drop that came starts, nested in any under way.
    Q_INVOKABLE void arrive();
    // The next name of the innermost drop under way, once the events that wait are handled.
    Q_INVOKABLE void step();
    void handleNext();
    void postStep();

    Gate& gate_;
    Handler handle_;
    std::deque<std::vector<std::string>> coming_;
    // Innermost last.
    std::vector<Drop> underWay_;
    bool stepPosted_ = false;
    bool reading_ = false;
};

} // namespace qirt::window
