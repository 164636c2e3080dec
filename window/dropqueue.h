#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QMimeData;

namespace qirt::window {

class FileLoader;

// The local files that a drag carries; none for text, web links or anything else.
std::vector<std::string> droppedNames(const QMimeData* data);
// The files that a file manager put on the clipboard, in any of the forms that file managers
// use; none when it holds anything else.
std::vector<std::string> copiedNames(const QMimeData* data);

// Drops (and pastes, and files chosen in the dialog) waiting for the event loop, each handed to
// the handler in its turn. The handler lets the event loop run between two names of one drop,
// and a drop that came meanwhile is handled then, in full, nested: the outer drop goes on
// with its next name afterwards, whose file replaces the nested drop's. Drops that wait
// together are handled in the order they came. A drop that comes while the loader reads or
// copies on another thread waits for it to end.
class DropQueue : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const std::vector<std::string>& names)>;

    DropQueue(const FileLoader& loader, Handler handle, QObject* parent = nullptr);

    // Queues names as one drop; the event loop hands it to the handler in its turn.
    void take(std::vector<std::string> names);
    // The loader is idle again: the drops that waited for it go on, in their order.
    void resume();

private:
    // Handles the oldest drop that is waiting.
    Q_INVOKABLE void takeOne();

    const FileLoader& loader_;
    Handler handle_;
    std::deque<std::vector<std::string>> drops_;
    // Calls to takeOne that came while the loader was busy.
    int waiting_ = 0;
};

} // namespace qirt::window
