#include "dropqueue.h"

#include "gate.h"
#include "urilist.h"

#include <QMimeData>

#include <utility>

namespace qirt::window {
namespace {

const QString kUriList = QStringLiteral("text/uri-list");

std::string_view bytesOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

std::vector<std::string> droppedNames(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(kUriList)) {
        return {};
    }
    return localPathsOfUriList(bytesOf(data->data(kUriList)));
}

std::vector<std::string> copiedNames(const QMimeData* data) {
    if (data == nullptr) {
        return {};
    }
    // A URI list (Dolphin and most others, also in KDE's own name for it), or GNOME's form with
    // "copy" or "cut" before the list.
    for (const QString& list : {kUriList, QStringLiteral("application/x-kde4-urilist")}) {
        if (data->hasFormat(list)) {
            return localPathsOfUriList(bytesOf(data->data(list)));
        }
    }
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    return data->hasFormat(gnome) ? localPathsOfCopiedFiles(bytesOf(data->data(gnome)))
                                  : std::vector<std::string>{};
}

DropQueue::DropQueue(Gate& gate, Handler handle, QObject* parent)
    : QObject(parent), gate_(gate), handle_(std::move(handle)) {}

void DropQueue::take(std::vector<std::string> names) {
    // While the lines are read or copied, the drop waits in its place among what the user
    // does meanwhile.
    if (gate_.held()) {
        gate_.pass(Gate::Kind::drop, [this, names = std::move(names)] { handleNow(names); });
        return;
    }
    coming_.push_back(std::move(names));
    // By name: the functor forms allocate a slot object that clang's analyzer takes for a leak.
    QMetaObject::invokeMethod(this, "arrive", Qt::QueuedConnection);
}

void DropQueue::arrive() {
    // One call was queued for each drop, unless the drops were abandoned since.
    if (coming_.empty()) {
        return;
    }
    std::vector<std::string> names = std::move(coming_.front());
    coming_.pop_front();
    gate_.pass(Gate::Kind::drop, [this, names = std::move(names)] { handleNow(names); });
}

void DropQueue::handleNow(std::vector<std::string> names) {
    underWay_.push_back({std::move(names)});
    handleNext();
}

void DropQueue::abandon() {
    coming_.clear();
    underWay_.clear();
    gate_.forget(Gate::Kind::drop);
    reading_ = false;
}

bool DropQueue::busy() const {
    return !coming_.empty() || !underWay_.empty() || gate_.holds(Gate::Kind::drop);
}

void DropQueue::step() {
    stepPosted_ = false;
    // A drop that came before this step and is still queued comes first, nested.
    if (!coming_.empty()) {
        postStep();
        return;
    }
    if (!reading_) {
        gate_.pass(Gate::Kind::drop, [this] { handleNext(); });
    }
}

void DropQueue::handleNext() {
    if (underWay_.empty()) {
        return;
    }
    Drop& drop = underWay_.back();
    if (drop.next == drop.names.size()) {
        underWay_.pop_back();
        postStep();
        return;
    }
    const std::string name = drop.names[drop.next++];
    switch (handle_(name)) {
    case Outcome::done:
        postStep();
        return;
    case Outcome::reading:
        reading_ = true;
        return;
    case Outcome::failed:
        underWay_.pop_back();
        postStep();
        return;
    }
}

void DropQueue::nameRead(bool shown) {
    reading_ = false;
    if (!shown && !underWay_.empty()) {
        underWay_.pop_back();
    }
    postStep();
}

void DropQueue::postStep() {
    // Posted behind every event that waits now, which is handled first; a nested drop's
    // arrival among them.
    if (!underWay_.empty() && !stepPosted_) {
        stepPosted_ = true;
        QMetaObject::invokeMethod(this, "step", Qt::QueuedConnection);
    }
}

} // namespace qirt::window
