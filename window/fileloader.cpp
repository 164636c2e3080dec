#include "fileloader.h"

#include "leasesignal.h"
#include "loadjob.h"
#include "lostpages.h"

#include <QSocketNotifier>

#include <cstdint>
#include <unistd.h>
#include <utility>

namespace qirt::window {

FileLoader::FileLoader(QObject* parent) : QObject(parent), job_(std::make_unique<LoadJob>()) {
    connect(job_.get(), &LoadJob::ended, this, &FileLoader::jobEnded);
}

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

bool FileLoader::readsAside(const std::string& path, std::int64_t size,
                            const std::string& encoding) {
    // A large file's first lines come at once, and an IndexJob indexes the rest; text that is
    // converted as it is read is read whole.
    return size >= static_cast<std::int64_t>(qirt::LineList::kIndexAsideFrom) &&
           (!encoding.empty() || !qirt::LineList::convertedEncodingOf(path).empty());
}

namespace {

qirt::LineList readFile(const std::string& path, const std::string& encoding, int leaseSignal) {
    // begin() reads converted text whole, and indexes the rest of anything else on.
    return encoding.empty() ? qirt::LineList::begin(path, leaseSignal)
                            : qirt::LineList::readIn(path, encoding);
}

} // namespace

qirt::LineList FileLoader::read(const std::string& path, const std::string& encoding) const {
    return readFile(path, encoding, leaseSignal_);
}

void FileLoader::readAside(const std::string& path, const std::string& encoding) {
    // A read still under way is left to end unseen: it fills a place of its own, which goes
    // with it, and nothing of this loader.
    abandon();
    copying_ = false;
    read_ = std::make_shared<std::optional<qirt::LineList>>();
    job_->start([read = read_, path, encoding, signal = leaseSignal_](const std::atomic<bool>&) {
        *read = readFile(path, encoding, signal);
    });
}

qirt::LineList FileLoader::takeRead() {
    job_->rethrow();
    qirt::LineList lines = std::move(read_->value());
    read_.reset();
    return lines;
}

void FileLoader::letFileGoIfWanted(qirt::Reader& reader) {
    if (!reader.lines().fileWanted() || copying()) {
        return;
    }
    // The copy works on the lines themselves; the reader leaves them alone meanwhile.
    const std::shared_ptr<qirt::LineContainer> lines = reader.sharedLines();
    if (busy()) {
        const std::atomic<bool> never{false};
        reader.letFileGo(lines->copyOwnBytes(never));
        return;
    }
    job_->abandon();
    copying_ = true;
    kept_ = false;
    // The copy of a large file takes as long as its read would, and the window answers.
    job_->start(
        [this, lines](const std::atomic<bool>& stop) { kept_ = lines->copyOwnBytes(stop); });
}

void FileLoader::endLettingGo(qirt::Reader& reader) {
    reader.letFileGo(std::exchange(kept_, false));
}

void FileLoader::abandon() noexcept {
    // A copy stops within one of its steps and is waited for, so that nothing touches the lines
    // after; a read may take long, and its thread ends unseen.
    if (copying_) {
        job_->abandon();
    } else {
        job_->stop();
    }
}

void FileLoader::jobEnded() {
    if (std::exchange(copying_, false)) {
        emit copyEnded();
    } else {
        emit readEnded();
    }
}

} // namespace qirt::window
