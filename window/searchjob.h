#pragma once

#include "finder.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <thread>

namespace qirt {
class LineContainer;
}

namespace qirt::window {

// One find at a time, on a thread of its own, so that the window paints and answers meanwhile;
// it reports on the window's thread only, and touches no widget.
class SearchJob : public QObject {
    Q_OBJECT
public:
    explicit SearchJob(QObject* parent = nullptr) : QObject(parent) {}
    ~SearchJob() override { cancel(); }
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;
    SearchJob(SearchJob&&) = delete;
    SearchJob& operator=(SearchJob&&) = delete;

    bool busy() const noexcept { return worker_.joinable(); }
    // Finds query in lines from `from` on, in direction; a find under way is cancelled first.
    // The lines must stay as they are until the job reports or is cancelled.
    void start(const qirt::LineContainer& lines, qirt::Query query, qirt::FindFrom from,
               qirt::Direction direction);
    // Stops a find under way and waits for its thread, which then reports nothing.
    void cancel();
    // Why the find that reported failed() failed, once.
    std::exception_ptr takeError();

signals:
    void found(qirt::Match place);
    void notFound();
    // The find failed (out of memory, lines gone): takeError() says why.
    void failed();

private:
    // The find numbered run has ended; a stale number (a cancelled find's) reports nothing.
    Q_INVOKABLE void finish(quint64 run);

    std::thread worker_;
    std::atomic<bool> stop_{false};
    // Counts the finds started, so that the report of a cancelled one is known as stale.
    std::uint64_t runs_ = 0;
    qirt::Query query_;
    std::optional<qirt::Match> result_;
    std::exception_ptr error_;
};

} // namespace qirt::window
