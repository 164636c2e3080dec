#include "session.h"

#include "conversion.h"
#include "searchjob.h"

#include <sys/stat.h>
#include <utility>

namespace qirt::window {

namespace {

// What a find or a go-to that comes to nothing says.
const QString kNotFound = QStringLiteral("見つかりません");
const QString kUnwritable =
    QStringLiteral("見つかりません (この文字コードで書けない文字があります)");
const QString kNotALine = QStringLiteral("行番号か、50% のような割合を入れてください");
const QString kNoLines = QStringLiteral("ファイルが開かれていません");

} // namespace

Session::Session(View& view, const ErrorDisplay& errors, QObject* parent)
    : QObject(parent), view_(view), errors_(errors), reader_(*this),
      gate_([this] { return loader_.busy(); }),
      drops_(gate_, [this](const std::string& name) { return dropName(name); }),
      search_(new SearchJob(this)) {
    connect(search_, &SearchJob::found, this, &Session::showFound);
    connect(search_, &SearchJob::notFound, this, [this] {
        cancelFind();
        say(kNotFound);
    });
    connect(search_, &SearchJob::failed, this, [this] {
        const std::exception_ptr error = search_->takeError();
        cancelFind();
        guarded(errors_, [&] { std::rethrow_exception(error); });
    });
    connect(&loader_, &FileLoader::fileWanted, this, &Session::letFileGoIfWanted);
    connect(&loader_, &FileLoader::pagesLost, this, &Session::checkLines);
    connect(&loader_, &FileLoader::readEnded, this, &Session::readEnded);
    connect(&loader_, &FileLoader::copyEnded, this, &Session::copyEnded);
    connect(&indexJob_, &IndexJob::grew, this, &Session::linesIndexed);
}

Session::~Session() {
    // The find job, a child, is deleted after the lines: its thread lets go of them first, as
    // at a close, which a session deleted by its owner never gets.
    stopJobsOnLines();
}

bool Session::busy() const {
    return loader_.busy() || search_->busy();
}

void Session::updateBusy() {
    if (busy() != busy_) {
        busy_ = !busy_;
        emit busyChanged(busy_);
    }
}

void Session::say(const QString& status) {
    emit findStatus(status);
}

void Session::openNow(const std::vector<std::string>& names) {
    gate_.pass(Gate::Kind::drop, [this, names] { drops_.handleNow(names); });
}

void Session::open(std::vector<std::string> names) {
    drops_.take(std::move(names));
}

DropQueue::Outcome Session::dropName(const std::string& name) {
    cancelFind();
    struct stat st {};
    if (stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return DropQueue::Outcome::done;
    }
    auto outcome = DropQueue::Outcome::failed;
    guarded(errors_, [&] {
        if (!readLines(name, st.st_size, {}, true)) {
            outcome = DropQueue::Outcome::reading;
            return;
        }
        shown(name);
        outcome = DropQueue::Outcome::done;
    });
    indexOn();
    return outcome;
}

bool Session::readLines(const std::string& path, std::int64_t size, const QString& encoding,
                        bool forDrop) {
    const std::string chosen = encoding.toStdString();
    if (FileLoader::readsAside(path, size, chosen)) {
        pendingRead_ = PendingRead{path, encoding, forDrop};
        loader_.readAside(path, chosen);
        updateBusy();
        return false;
    }
    replaceLines(loader_.read(path, chosen));
    return true;
}

void Session::readAs(const QString& name) {
    gate_.pass(Gate::Kind::control, [this, name] { readAsNow(name); });
}

void Session::readAsNow(const QString& name) {
    // A find reads the lines with the encoding's characters in mind: it ends first.
    cancelFind();
    const qirt::LineContainer& lines = reader_.lines();
    if (lines.count() == 0 || (name.isEmpty() && !lines.chosenByHand())) {
        return;
    }
    // Lines converted as they loaded hold no bytes of the file, and lines read in by hand
    // may be neither: the file is read again.
    if (qirt::isConvertedOnRead(name.toStdString()) || !lines.convertedFrom().empty() ||
        readInByHand_) {
        readFileAgainIn(name);
        return;
    }
    std::optional<qirt::Encoding> chosen;
    if (!name.isEmpty()) {
        chosen = qirt::Encoding::fromDetectorName(name.toStdString());
    }
    guarded(errors_, [&] { reader_.readAs(chosen); });
}

void Session::readFileAgainIn(const QString& name) {
    // As a drop of the same file: it may have changed since, and a drop's rules hold for any
    // file.
    guarded(errors_, [&] {
        struct stat st {};
        const std::int64_t size = stat(shownPath_.c_str(), &st) == 0 ? st.st_size : 0;
        if (readLines(shownPath_, size, name, false)) {
            readInByHand_ = !name.isEmpty();
        }
    });
    indexOn();
}

void Session::readEnded() {
    const PendingRead read = std::move(pendingRead_.value());
    pendingRead_.reset();
    bool shownNow = false;
    guarded(errors_, [&] {
        replaceLines(loader_.takeRead());
        shownNow = true;
    });
    if (shownNow && read.forDrop) {
        shown(read.path);
    } else if (shownNow) {
        readInByHand_ = !read.encoding.isEmpty();
    }
    indexOn();
    if (read.forDrop) {
        drops_.nameRead(shownNow);
    }
    // A writer may wait for the file of the lines just read.
    letFileGoIfWanted();
    updateBusy();
    gate_.drain();
}

void Session::copyEnded() {
    guarded(errors_, [this] { loader_.endLettingGo(reader_); });
    indexOn();
    updateBusy();
    gate_.drain();
}

void Session::replaceLines(qirt::LineList fresh) {
    // Nothing will show what the index of the lines replaced would find.
    gate_.forgetLineWaits();
    reader_.loadLines(std::make_unique<qirt::LineList>(std::move(fresh)));
}

void Session::shown(const std::string& path) {
    shownPath_ = path;
    const qirt::LineContainer& lines = reader_.lines();
    detectedName_ = QString::fromStdString(
        lines.convertedFrom().empty() ? lines.detectedEncoding().name : lines.convertedFrom());
    readInByHand_ = false;
}

void Session::stopJobsOnLines() noexcept {
    // The one place where the jobs let go of the lines: before a drop or a read replaces them,
    // before a lost page, a stopped index or a failed copy for a writer frees them, and before
    // the session goes.
    if (search_->busy()) {
        cancelFind();
    }
    // Not waited for: a step stalled on its file system ends unseen, holding the lines.
    indexJob_.abandon();
}

void Session::indexOn() {
    if (reader_.indexing() && !indexJob_.running()) {
        indexJob_.start(reader_.sharedLines());
    }
}

void Session::linesIndexed() {
    guarded(errors_, [this] { reader_.linesIndexed(); });
    if (!reader_.indexing()) {
        indexJob_.stop();
    }
    gate_.drain();
}

void Session::letFileGoIfWanted() {
    // A copy under way lets the file go when it ends.
    if (!reader_.lines().fileWanted() || loader_.copying()) {
        return;
    }
    // The lines are copied while nothing reads them; a find under way goes on afterwards from
    // where it began, over the same lines, or stops with them when they are lost.
    const bool finding = search_->busy() || gate_.holds(Gate::Kind::find);
    cancelFind();
    indexJob_.stop();
    guarded(errors_, [this] { loader_.letFileGoIfWanted(reader_); });
    // The index goes on over the copy, where it stopped: once the copy ends where it is on
    // another thread.
    if (!loader_.copying()) {
        indexOn();
    }
    updateBusy();
    if (finding) {
        findLastAgain();
    }
}

void Session::checkLines() {
    // While the lines are copied on another thread they are not to be touched here: the copy
    // sees the loss itself, and its end reports it.
    gate_.pass(Gate::Kind::control, [this] {
        cancelFind();
        indexJob_.stop();
        guarded(errors_, [this] { reader_.checkLines(); });
        indexOn();
    });
}

void Session::find(const QString& typed, qirt::Direction direction) {
    if (typed.isEmpty()) {
        return;
    }
    lastQuery_ = typed;
    lastDirection_ = direction;
    // A find waits for the lines read or copied on another thread, and for the whole index,
    // which it may have to wrap round.
    if (loader_.busy() || reader_.indexing()) {
        gate_.forget(Gate::Kind::find);
        gate_.pass(
            Gate::Kind::find, [this] { findLastAgain(); }, [this] { return !reader_.indexing(); });
        return;
    }
    const qirt::LineContainer& lines = reader_.lines();
    if (lines.count() == 0) {
        say(kNoLines);
        return;
    }
    std::optional<qirt::Query> query;
    guarded(errors_,
            [&] { query = qirt::Query::inEncoding(typed.toStdString(), lines.encoding()); });
    if (!query) {
        say(kUnwritable);
        return;
    }
    say({});
    search_->start(lines, std::move(*query), reader_.findFrom(), direction);
    updateBusy();
}

void Session::findAgain(qirt::Direction direction) {
    find(lastQuery_, direction);
}

void Session::findLastAgain() {
    find(lastQuery_, lastDirection_);
}

void Session::goTo(const QString& typed) {
    if (typed.trimmed().isEmpty()) {
        return;
    }
    if (loader_.busy()) {
        gate_.pass(Gate::Kind::find, [this, typed] { goTo(typed); });
        return;
    }
    const std::optional<std::int64_t> line =
        qirt::goToLine(typed.toStdString(), reader_.lines().count());
    if (!line && reader_.indexing()) {
        // Maybe a line not indexed yet.
        gate_.pass(
            Gate::Kind::find, [this, typed] { goTo(typed); },
            [this] { return !reader_.indexing(); });
        return;
    }
    if (!line) {
        say(reader_.lines().count() == 0 ? kNoLines : kNotALine);
        return;
    }
    cancelFind();
    say({});
    guarded(errors_, [&] { reader_.reach({*line, 0, 0}); });
}

void Session::showFound(const qirt::Match& place) {
    cancelFind();
    guarded(errors_, [&] { reader_.reach(place); });
}

void Session::cancelFind() {
    gate_.forget(Gate::Kind::find);
    search_->cancel();
    updateBusy();
}

bool Session::wheel(int dy) {
    if (dy == 0 || reader_.lines().count() == 0) {
        return false;
    }
    if (const std::optional<int> delta = wheel_.feed(dy)) {
        // A step that needs a line not indexed yet waits for it, and those after it too.
        gate_.pass(
            Gate::Kind::step,
            [this, d = *delta] { guarded(errors_, [this, d] { reader_.wheelStep(d); }); },
            [this, d = *delta] { return !reader_.wheelWaits(d); });
    }
    return true;
}

void Session::trackBarPChange() {
    // Where the slider is when the lines may be read: a move made while they are copied is
    // taken after.
    gate_.pass(Gate::Kind::control, [this] {
        const int position = view_.trackBarPPosition();
        guarded(errors_, [this, position] { reader_.trackBarPMoved(position); });
    });
}

void Session::trackBarTChange() {
    gate_.pass(Gate::Kind::control,
               [this] { guarded(errors_, [this] { reader_.trackBarTChange(view_.speed()); }); });
}

void Session::timerClick() {
    gate_.pass(Gate::Kind::control, [this] {
        guarded(errors_, [this] { reader_.timerClick(view_.timerChecked(), view_.speed()); });
    });
}

void Session::timer1Timer() {
    // As a busy thread's ticks: held, and as one; also while its line is not indexed yet.
    gate_.pass(
        Gate::Kind::tick,
        [this] {
            guarded(errors_, [this] { reader_.timer1Timer(view_.timerChecked(), view_.speed()); });
        },
        [this] { return !reader_.tickWaits(); });
}

void Session::close() {
    cancelFind();
    indexJob_.abandon();
    const bool copying = loader_.copying();
    loader_.abandon();
    // A copy stopped half-way leaves lines that are neither the file's nor a copy.
    if (copying) {
        guarded(errors_, [this] { reader_.unload(); });
    }
    drops_.abandon();
    pendingRead_.reset();
    updateBusy();
}

} // namespace qirt::window
