#include "fileloader.h"

#include "leasesignal.h"
#include "lostpages.h"

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qirt::window {

namespace {

// Shows the busy pointer for as long as it lives.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Work that ends sooner shows no busy pointer: a pointer that flickers says nothing, and
// setting it costs the window system more than a short load.
constexpr int kBusyPointerAfterMs = 100;

} // namespace

FileLoader::FileLoader(QObject* parent) : QObject(parent) {}

FileLoader::~FileLoader() = default;

void FileLoader::watchLeaseBreaks(int signal) {
    if (!qirt::LostPages::install() || qirt::LostPages::notifier() < 0) {
        return;
    }
    leaseBreaks_ = std::make_unique<LeaseSignal>(signal);
    if (!leaseBreaks_->watching()) {
        return;
    }
    leaseSignal_ = signal;
    connect(leaseBreaks_.get(), &LeaseSignal::arrived, this, &FileLoader::fileWanted);
    lostPages_ = new QSocketNotifier(qirt::LostPages::notifier(), QSocketNotifier::Read, this);
    connect(lostPages_, &QSocketNotifier::activated, this, &FileLoader::drainLostPages);
}

void FileLoader::drainLostPages() {
    std::uint64_t count = 0;
    (void)!::read(qirt::LostPages::notifier(), &count, sizeof count);
    emit pagesLost();
}

qirt::LineList FileLoader::read(const std::string& path, std::int64_t size,
                                const std::string& encoding) {
    // A large file's first lines come at once, and an IndexJob indexes the rest; text that is
    // converted as it is read is read whole.
    if (encoding.empty() &&
        (size < kReadAsideFrom || qirt::LineList::convertedEncodingOf(path).empty())) {
        return qirt::LineList::begin(path, leaseSignal_);
    }
    const auto readFile = [this, &path, &encoding] {
        if (!encoding.empty()) {
            return qirt::LineList::readIn(path, encoding);
        }
        return maps() ? qirt::LineList::map(path, leaseSignal_) : qirt::LineList::read(path);
    };
    if (size < kReadAsideFrom) {
        return readFile();
    }
    std::optional<qirt::LineList> lines;
    whileAnswering(State::Loading, [&] { lines = readFile(); });
    return std::move(*lines);
}

void FileLoader::letFileGoIfWanted(qirt::Reader& reader) {
    switch (state_) {
    case State::LettingGo:
        return; // the copy under way ends first, and idle() brings the next look
    case State::Loading:
        // The lines shown while another file loads: their copy cannot wait for the load, since
        // the system lets the writer go after its lease-break time all the same.
        reader.letFileGoIfWanted([](const std::function<void()>& work) { work(); });
        return;
    case State::Idle:
        // The copy of a large file takes as long as its read would, and the window answers.
        reader.letFileGoIfWanted(
            [this](const std::function<void()>& work) { whileAnswering(State::LettingGo, work); });
        return;
    }
}

void FileLoader::whileAnswering(State state, const std::function<void()>& work) {
    std::exception_ptr failure;
    QEventLoop loop;
    const auto run = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted, so it is seen even if the work ends before the loop has started.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    };
    std::thread worker;
    try {
        worker = std::thread(run);
    } catch (const std::system_error&) {
        // No thread to be had (no memory for its stack): the work runs here, and the window
        // waits for it. A writer must not wait for the lease-break time instead.
        run();
    }
    {
        std::optional<BusyCursor> pointer;
        QTimer busyLater;
        busyLater.setSingleShot(true);
        connect(&busyLater, &QTimer::timeout, &loop, [&pointer] { pointer.emplace(); });
        busyLater.start(kBusyPointerAfterMs);
        state_ = state;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (worker.joinable()) {
            worker.join();
        }
        state_ = State::Idle;
    }
    emit idle();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace qirt::window
