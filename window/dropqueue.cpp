#include "dropqueue.h"

#include "fileloader.h"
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

DropQueue::DropQueue(const FileLoader& loader, Handler handle, QObject* parent)
    : QObject(parent), loader_(loader), handle_(std::move(handle)) {}

void DropQueue::take(std::vector<std::string> names) {
    drops_.push_back(std::move(names));
    // By name: the functor forms allocate a slot object that clang's analyzer takes for a leak.
    QMetaObject::invokeMethod(this, "takeOne", Qt::QueuedConnection);
}

void DropQueue::resume() {
    for (; waiting_ > 0; --waiting_) {
        QMetaObject::invokeMethod(this, "takeOne", Qt::QueuedConnection);
    }
}

void DropQueue::takeOne() {
    if (loader_.busy()) {
        ++waiting_;
        return;
    }
    // One call was queued for each drop, so there is always one waiting.
    std::vector<std::string> names = std::move(drops_.front());
    drops_.pop_front();
    handle_(names);
}

} // namespace qirt::window
