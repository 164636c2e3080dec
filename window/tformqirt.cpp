#include "tformqirt.h"

#include "announcer.h"
#include "applicationevents.h"
#include "busypointer.h"
#include "encodingmenu.h"
#include "failure.h"
#include "frameedges.h"
#include "hidekey.h"
#include "intervaltimer.h"
#include "searchjob.h"
#include "titlebar.h"
#include "ui_tformqirt.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <optional>
#include <sys/stat.h>
#include <utility>

namespace qirt::window {

namespace {

constexpr int kInitialInterval = 1000;
// Where the window opens, and its font, are set here only: the layout file has the size, but a
// top-level window's position there is never applied, and a font there cannot list fallbacks
// or a size in pixels.
constexpr QPoint kInitialPosition(189, 108);

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Labels grow to the right from where they stand, as wide as their text. Their accessible
// names say what they are; the text is in their descriptions.
void setLabelText(QLabel* label, std::string_view text) {
    const QString s = fromUtf8(text);
    if (label->text() != s) {
        label->setText(s);
        label->setAccessibleDescription(s);
        label->adjustSize();
    }
}

QString chooseInFileDialog(QWidget* parent) {
    // Qt's dialog goes through the desktop portal where there is one, so that each desktop
    // shows its own.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("ファイルを開く"));
}

// Said on Ctrl+V when the clipboard holds no files, so that nothing happening is heard too.
const QString kNoFilesToPaste = QStringLiteral("クリップボードにファイルがありません");

// Heard once the window is reached, before any file is open: how to open one without a mouse.
const QString kHowToOpen =
    QStringLiteral("Ctrl+O でファイルを開きます。ファイルマネージャーでコピーしたファイルは "
                   "Ctrl+V で開きます。");

// What a find or a go-to that comes to nothing says.
const QString kNotFound = QStringLiteral("見つかりません");
const QString kUnwritable =
    QStringLiteral("見つかりません (この文字コードで書けない文字があります)");
const QString kNotALine = QStringLiteral("行番号か、50% のような割合を入れてください");
const QString kNoLines = QStringLiteral("ファイルが開かれていません");

const QString kHide = QStringLiteral("隠す");
const QString kPointerOnly = QStringLiteral("ポインターが乗っている間だけ表示");

// When the text engine is readied for the first line: the window is on screen by then.
constexpr int kPrepareTextAfterMs = 50;

} // namespace

TFormQIRT::TFormQIRT(const QString& applicationTitle, IntervalTimer* timer, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::TFormQIRT>()),
      errors_(applicationTitle), reader_(*this), gate_([this] { return loader_.busy(); }),
      drops_(gate_, [this](const std::string& name) { return dropName(name); }),
      chooseFile_(chooseInFileDialog), PopupMenu1(new QMenu(this)), findField_(new FindField(this)),
      encodingMenu_(new EncodingMenu(PopupMenu1)), search_(new SearchJob(this)),
      busyPointer_(new BusyPointer(this)), prepareText_(new QTimer(this)),
      Timer1(timer != nullptr ? timer : new IntervalTimer),
      ApplicationEvents1(new ApplicationEvents(
          this, [this](QObject* r, QEvent* e) { return ApplicationEvents1Message(r, e); })) {
    ui_->setupUi(this);
    // Every connection of the window is made here, the layout's controls first. A slider's
    // handler runs on each move by key or click and once when a drag ends: not on every
    // value a drag passes, nor on a move by the reader.
    connect(ui_->TrackBarP, &QSlider::actionTriggered, this, &TFormQIRT::TrackBarPChange);
    connect(ui_->TrackBarP, &QSlider::sliderReleased, this, &TFormQIRT::TrackBarPChange);
    connect(ui_->TrackBarT, &QSlider::actionTriggered, this, &TFormQIRT::TrackBarTChange);
    connect(ui_->TrackBarT, &QSlider::sliderReleased, this, &TFormQIRT::TrackBarTChange);
    connect(ui_->Timer, &QAction::triggered, this, &TFormQIRT::TimerClick);
    reader_.outerWidthChanged(outerWidth());
    // Its number is part of what is said after a move by its keys.
    ui_->TrackBarP->keepValueUnsaid(&announcer_);
    move(kInitialPosition);
    Timer1->setParent(this);
    // Task bars and window lists show the application, never the line.
    setWindowTitle(applicationTitle);
    QFont face = font();
    face.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    face.setPixelSize(12);
    setFont(face);
    setMouseTracking(true);

    PopupMenu1->addAction(ui_->Timer);
    // An addition: the encoding chosen by hand where detection guessed wrong.
    PopupMenu1->addMenu(encodingMenu_);
    // Additions for a reader who must put the line out of sight.
    PopupMenu1->addSeparator();
    pointerOnlyItem_ = PopupMenu1->addAction(kPointerOnly);
    pointerOnlyItem_->setCheckable(true);
    connect(pointerOnlyItem_, &QAction::toggled, this, [this] { showLineFor(underMouse()); });
    hideItem_ = PopupMenu1->addAction(QString());
    connect(hideItem_, &QAction::triggered, this, &TFormQIRT::toggleHidden);
    setHideKey(HideKey::forThisSession(this));
    connect(encodingMenu_, &QMenu::aboutToShow, this,
            [this] { encodingMenu_->showStateOf(reader_.lines(), detectedName_); });
    connect(encodingMenu_, &EncodingMenu::chosen, this, &TFormQIRT::readAs);
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { PopupMenu1->popup(ui_->ClientArea->mapToGlobal(QPoint(0, 0))); });
    // For those who cannot drag: the keys to open a file, and a word on them for screen readers.
    auto* openKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(openKey, &QShortcut::activated, this, &TFormQIRT::openFile);
    auto* pasteKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_V), this);
    connect(pasteKey, &QShortcut::activated, this, &TFormQIRT::pasteFiles);
    setAccessibleDescription(kHowToOpen);
    // Additions for finding one's place: the find field, the go-to field, the find again.
    const auto addKey = [this](const QKeySequence& key, auto&& slot) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, slot);
    };
    addKey(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFindField(FindField::Mode::find); });
    addKey(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { openFindField(FindField::Mode::goTo); });
    addKey(QKeySequence(Qt::Key_F3), [this] { findAgain(qirt::Direction::forward); });
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { findAgain(qirt::Direction::backward); });
    connect(findField_, &FindField::submitted, this, &TFormQIRT::submitFind);
    connect(findField_, &FindField::closed, this, &TFormQIRT::closeFindField);
    connect(search_, &SearchJob::found, this, &TFormQIRT::showFound);
    connect(search_, &SearchJob::notFound, this, [this] {
        cancelFind();
        sayFindStatus(kNotFound);
    });
    connect(search_, &SearchJob::failed, this, [this] {
        const std::exception_ptr error = search_->takeError();
        cancelFind();
        guarded(errors_, [&] { std::rethrow_exception(error); });
    });

    connect(Timer1, &IntervalTimer::timeout, this, &TFormQIRT::Timer1Timer);
    connect(&loader_, &FileLoader::fileWanted, this, &TFormQIRT::letFileGoIfWanted);
    connect(&loader_, &FileLoader::pagesLost, this, &TFormQIRT::checkLines);
    connect(&loader_, &FileLoader::readEnded, this, &TFormQIRT::readEnded);
    connect(&loader_, &FileLoader::copyEnded, this, &TFormQIRT::copyEnded);
    connect(&indexJob_, &IndexJob::grew, this, &TFormQIRT::linesIndexed);
    prepareText_->setSingleShot(true);
    connect(prepareText_, &QTimer::timeout, ui_->Bar, &TitleBar::prepareText);
    if (!Timer1->setInterval(kInitialInterval)) {
        throw qirt::Failure::noTimer();
    }
    readDecimalSeparator();
    qApp->installEventFilter(ApplicationEvents1);
}

TFormQIRT::~TFormQIRT() {
    qApp->removeEventFilter(ApplicationEvents1);
    // The find job is a child, deleted after the lines: its thread lets go of them first, as
    // at a close, which a window deleted by its owner never gets.
    stopJobsOnLines();
}

TitleBar* TFormQIRT::bar() const {
    return ui_->Bar;
}
QSlider* TFormQIRT::trackBarP() const {
    return ui_->TrackBarP;
}
QSlider* TFormQIRT::trackBarT() const {
    return ui_->TrackBarT;
}
QLabel* TFormQIRT::labelP() const {
    return ui_->LabelP;
}
QLabel* TFormQIRT::labelT() const {
    return ui_->LabelT;
}
QAction* TFormQIRT::timerItem() const {
    return ui_->Timer;
}

void TFormQIRT::setHideKey(HideKey* key) {
    delete hideKey_;
    hideKey_ = key;
    key->setParent(this);
    connect(key, &HideKey::activated, this, &TFormQIRT::toggleHidden);
    connect(key, &HideKey::changed, this, &TFormQIRT::showHideKeyState);
    showHideKeyState();
}

void TFormQIRT::showHideKeyState() {
    switch (hideKey_->state()) {
    case HideKey::State::bound:
        hideItem_->setText(kHide + QLatin1Char('\t') + hideKey_->keyText());
        break;
    case HideKey::State::asking:
        hideItem_->setText(kHide + QStringLiteral(": デスクトップに確認中"));
        break;
    case HideKey::State::unavailable:
        hideItem_->setText(kHide + QStringLiteral(": %1（Esc で最小化）").arg(hideKey_->whyNot()));
        break;
    }
    hideItem_->setEnabled(hideKey_->state() == HideKey::State::bound);
}

void TFormQIRT::toggleHidden() {
    if (hiddenByKey_) {
        hiddenByKey_ = false;
        setGeometry(shownGeometry_);
        show();
        raise();
        return;
    }
    // Only a key that brings the window back may take it away.
    if (hideKey_->state() != HideKey::State::bound) {
        return;
    }
    PopupMenu1->close();
    shownGeometry_ = geometry();
    hiddenByKey_ = true;
    hide();
}

void TFormQIRT::keyPressEvent(QKeyEvent* event) {
    // Without a key to hide the window, Esc at least puts it out of the way.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        hideKey_->state() != HideKey::State::bound) {
        showMinimized();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormQIRT::enterEvent(QEnterEvent* event) {
    showLineFor(true);
    QWidget::enterEvent(event);
}

void TFormQIRT::leaveEvent(QEvent* event) {
    showLineFor(false);
    QWidget::leaveEvent(event);
}

void TFormQIRT::showLineFor(bool pointerInside) {
    ui_->Bar->setTextShown(!pointerOnlyItem_->isChecked() || pointerInside);
}

void TFormQIRT::FormShow() {
    reader_.formShow();
    setAcceptDrops(true);
    ui_->TrackBarP->setFocus();
    // After the first paint, while the user picks a file.
    prepareText_->start(kPrepareTextAfterMs);
}

void TFormQIRT::dragEnterEvent(QDragEnterEvent* event) {
    acceptFileDrag(event);
}

void TFormQIRT::dragMoveEvent(QDragMoveEvent* event) {
    acceptFileDrag(event);
}

void TFormQIRT::acceptFileDrag(QDropEvent* event) {
    // Only a drag that carries files this machine can open; text or web links are refused.
    guarded(errors_, [event] {
        if (!droppedNames(event->mimeData()).empty()) {
            event->acceptProposedAction();
        }
    });
}

void TFormQIRT::dropEvent(QDropEvent* event) {
    std::vector<std::string> names;
    guarded(errors_, [&] { names = droppedNames(event->mimeData()); });
    if (names.empty()) {
        return;
    }
    // The drop is finished for the dragging program at once; the names are read in turn
    // afterwards, from the event loop, as a message of their own.
    event->acceptProposedAction();
    drops_.take(std::move(names));
}

void TFormQIRT::openFindField(FindField::Mode mode) {
    findField_->setGeometry(ui_->Bar->textRect());
    findField_->open(mode);
}

void TFormQIRT::closeFindField() {
    cancelFind();
    findField_->hide();
    ui_->TrackBarP->setFocus();
}

void TFormQIRT::submitFind(qirt::Direction direction) {
    if (findField_->mode() == FindField::Mode::goTo) {
        goTo(findField_->text());
    } else {
        startFind(findField_->text(), direction);
    }
}

void TFormQIRT::findAgain(qirt::Direction direction) {
    startFind(lastQuery_, direction);
}

void TFormQIRT::findLastAgain() {
    startFind(lastQuery_, lastDirection_);
}

void TFormQIRT::startFind(const QString& typed, qirt::Direction direction) {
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
        sayFindStatus(kNoLines);
        return;
    }
    std::optional<qirt::Query> query;
    guarded(errors_,
            [&] { query = qirt::Query::inEncoding(typed.toStdString(), lines.encoding()); });
    if (!query) {
        sayFindStatus(kUnwritable);
        return;
    }
    findField_->setStatus({});
    search_->start(lines, std::move(*query), reader_.findFrom(), direction);
    busyPointer_->workBegan();
}

void TFormQIRT::goTo(const QString& typed) {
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
        sayFindStatus(reader_.lines().count() == 0 ? kNoLines : kNotALine);
        return;
    }
    cancelFind();
    findField_->setStatus({});
    guarded(errors_, [&] { reader_.reach({*line, 0, 0}); });
}

void TFormQIRT::readAs(const QString& name) {
    if (loader_.busy()) {
        gate_.pass(Gate::Kind::control, [this, name] { readAs(name); });
        return;
    }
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

void TFormQIRT::shown(const std::string& path) {
    shownPath_ = path;
    const qirt::LineContainer& lines = reader_.lines();
    detectedName_ = QString::fromStdString(
        lines.convertedFrom().empty() ? lines.detectedEncoding().name : lines.convertedFrom());
    readInByHand_ = false;
}

void TFormQIRT::readFileAgainIn(const QString& name) {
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

bool TFormQIRT::readLines(const std::string& path, std::int64_t size, const QString& encoding,
                          bool forDrop) {
    const std::string chosen = encoding.toStdString();
    if (FileLoader::readsAside(path, size, chosen)) {
        pendingRead_ = PendingRead{path, encoding, forDrop};
        loader_.readAside(path, chosen);
        return false;
    }
    replaceLines(loader_.read(path, chosen));
    return true;
}

void TFormQIRT::readEnded() {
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
    gate_.drain();
}

void TFormQIRT::copyEnded() {
    guarded(errors_, [this] { loader_.endLettingGo(reader_); });
    indexOn();
    gate_.drain();
}

void TFormQIRT::showFound(const qirt::Match& place) {
    cancelFind();
    guarded(errors_, [&] { reader_.reach(place); });
}

void TFormQIRT::sayFindStatus(const QString& status) {
    if (findField_->isVisible()) {
        findField_->setStatus(status);
    }
    // Said by the control that has the focus, which screen readers speak for.
    announcer_.announce(findField_->hasFocus() ? static_cast<QWidget*>(findField_) : ui_->TrackBarP,
                        status);
}

void TFormQIRT::cancelFind() {
    gate_.forget(Gate::Kind::find);
    search_->cancel();
    busyPointer_->workEnded();
}

void TFormQIRT::openFile() {
    cancelFind();
    const QString chosen = chooseFile_(this);
    // Back from the dialog as from an error box: the window active, with the focus on the
    // position slider, which tells the lines; a screen reader speaks only for the focus.
    // The window manager may hand the focus back while Qt still counts the closing dialog as
    // modal, and Qt then drops it: without this, no key reaches the window, and nothing is said.
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(this);
#else
    activateWindow();
#endif
    ui_->TrackBarP->setFocus();
    if (!chosen.isEmpty()) {
        drops_.take({QFile::encodeName(chosen).toStdString()});
    }
}

void TFormQIRT::pasteFiles() {
    cancelFind();
    std::vector<std::string> names;
    guarded(errors_, [&names] { names = copiedNames(QGuiApplication::clipboard()->mimeData()); });
    if (names.empty()) {
        announcer_.announce(ui_->TrackBarP, kNoFilesToPaste);
        return;
    }
    drops_.take(std::move(names));
}

void TFormQIRT::WMDropFiles(const std::vector<std::string>& names) {
    gate_.pass(Gate::Kind::drop, [this, names] { drops_.handleNow(names); });
}

DropQueue::Outcome TFormQIRT::dropName(const std::string& name) {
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

void TFormQIRT::replaceLines(qirt::LineList fresh) {
    // Nothing will show what the index of the lines replaced would find.
    gate_.forgetLineWaits();
    reader_.loadLines(std::make_unique<qirt::LineList>(std::move(fresh)));
}

void TFormQIRT::linesGoing() noexcept {
    stopJobsOnLines();
}

void TFormQIRT::stopJobsOnLines() noexcept {
    // The one place where the jobs let go of the lines: before a drop or a read replaces them,
    // before a lost page, a stopped index or a failed copy for a writer frees them, and before
    // the window goes.
    if (search_->busy()) {
        cancelFind();
    }
    // Not waited for: a step stalled on its file system ends unseen, holding the lines.
    indexJob_.abandon();
}

void TFormQIRT::indexOn() {
    if (reader_.indexing() && !indexJob_.running()) {
        indexJob_.start(reader_.sharedLines());
    }
}

void TFormQIRT::linesIndexed() {
    guarded(errors_, [this] { reader_.linesIndexed(); });
    if (!reader_.indexing()) {
        indexJob_.stop();
    }
    gate_.drain();
}

void TFormQIRT::letFileGoIfWanted() {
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
    if (finding) {
        findLastAgain();
    }
}

void TFormQIRT::checkLines() {
    // While the lines are copied on another thread they are not to be touched here: the copy
    // sees the loss itself, and its end reports it.
    if (loader_.busy()) {
        gate_.pass(Gate::Kind::control, [this] { checkLines(); });
        return;
    }
    cancelFind();
    indexJob_.stop();
    guarded(errors_, [this] { reader_.checkLines(); });
    indexOn();
}

void TFormQIRT::closeEvent(QCloseEvent* event) {
    cancelFind();
    // Nothing will show what the index, a read, a copy or the rest of a drop would make.
    indexJob_.abandon();
    const bool copying = loader_.copying();
    loader_.abandon();
    // A copy stopped half-way leaves lines that are neither the file's nor a copy.
    if (copying) {
        guarded(errors_, [this] { reader_.unload(); });
    }
    drops_.abandon();
    pendingRead_.reset();
    QWidget::closeEvent(event);
}

void TFormQIRT::showEvent(QShowEvent* event) {
    // The window turning visible; a restore from minimised is not a showing.
    if (!event->spontaneous()) {
        guarded(errors_, [this] { FormShow(); });
    }
    QWidget::showEvent(event);
}

void TFormQIRT::resizeEvent(QResizeEvent* event) {
    ui_->Bar->setGeometry(0, 0, width(), TitleBar::kHeight);
    findField_->setGeometry(ui_->Bar->textRect());
    ui_->ClientArea->setGeometry(0, TitleBar::kHeight, width(),
                                 std::max(0, height() - TitleBar::kHeight));
    reader_.outerWidthChanged(outerWidth());
    QWidget::resizeEvent(event);
}

void TFormQIRT::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        ui_->Bar->updateMaximizeButton();
        reader_.outerWidthChanged(outerWidth());
    } else if (event->type() == QEvent::LocaleChange) {
        readDecimalSeparator();
    }
    QWidget::changeEvent(event);
}

void TFormQIRT::readDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    reader_.setDecimalSeparator(point.isEmpty() ? std::string(".") : point.left(1).toStdString());
}

void TFormQIRT::contextMenuEvent(QContextMenuEvent* event) {
    // The bar has its own window menu; anywhere below it, sliders and labels too, this one.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : ui_->ClientArea->mapToGlobal(QPoint(0, 0));
    PopupMenu1->popup(at);
    event->accept();
}

void TFormQIRT::mousePressEvent(QMouseEvent* event) {
    // The edges resize the frameless window; elsewhere a click on the bare client area does
    // nothing at all.
    if (event->button() == Qt::LeftButton) {
        startFrameResize(this, event->position().toPoint());
    }
}

void TFormQIRT::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) {
        showFrameCursor(this, event->position().toPoint());
    }
}

bool TFormQIRT::ApplicationEvents1Message(QObject* receiver, QEvent* event) {
    // Qt hands a wheel event to the window system's window first and then to each widget
    // it propagates to; take it once, at the first widget.
    if (event->type() != QEvent::Wheel || !receiver->isWidgetType()) {
        return false;
    }
    // While an error box or a menu is open the wheel belongs to them.
    if (QApplication::activeModalWidget() != nullptr ||
        QApplication::activePopupWidget() != nullptr) {
        return false;
    }
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const int dy = wheel->angleDelta().y();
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

void TFormQIRT::TrackBarPChange() {
    // Where the slider is when the lines may be read: a move made while they are copied is
    // taken after.
    gate_.pass(Gate::Kind::control, [this] {
        const int position = ui_->TrackBarP->sliderPosition();
        guarded(errors_, [this, position] { reader_.trackBarPMoved(position); });
    });
}

void TFormQIRT::TrackBarTChange() {
    gate_.pass(Gate::Kind::control,
               [this] { guarded(errors_, [this] { reader_.trackBarTChange(speed()); }); });
}

void TFormQIRT::TimerClick() {
    gate_.pass(Gate::Kind::control, [this] {
        guarded(errors_, [this] { reader_.timerClick(ui_->Timer->isChecked(), speed()); });
    });
}

void TFormQIRT::Timer1Timer() {
    if (hiddenByKey_) {
        return; // resting until the key brings the window back
    }
    // As a busy thread's ticks: held, and as one; also while its line is not indexed yet.
    gate_.pass(
        Gate::Kind::tick,
        [this] {
            guarded(errors_, [this] { reader_.timer1Timer(ui_->Timer->isChecked(), speed()); });
        },
        [this] { return !reader_.tickWaits(); });
}

void TFormQIRT::setTitle(const qirt::Title& title) {
    ui_->Bar->setTitle(title.bytes, title.encoding);
    speakTitle(title);
}

void TFormQIRT::speakTitle(const qirt::Title& title) {
    // The bar never has the focus: the position slider, which always has, carries the line in
    // its description. After a move by the slider's own keys the line number comes first, as
    // LabelP shows it. A tick that stays on its line is left unsaid: the whole line was said
    // already, and five sideways views a second would only cut each other off. A line read
    // from a lost page is never said.
    using Cause = qirt::Title::Cause;
    if (title.cause == Cause::tickOnSameLine || title.cause == Cause::lost) {
        return;
    }
    const QString spoken =
        title.cause == Cause::userMove
            ? QStringLiteral("%1行目 %2").arg(title.line + 1).arg(ui_->Bar->text())
            : ui_->Bar->text();
    if (ui_->TrackBarP->accessibleDescription() != spoken) {
        announcer_.announce(ui_->TrackBarP, spoken);
    }
    // While the find field has the focus, it says the line that a find reached.
    if (findField_->hasFocus()) {
        announcer_.announce(findField_, spoken);
    }
}

int TFormQIRT::outerWidth() const {
    // While minimised, the width the window has when restored; maximised, its full width.
    return isMinimized() ? normalGeometry().width() : width();
}

void TFormQIRT::setLabelP(std::string_view text) {
    setLabelText(ui_->LabelP, text);
}

void TFormQIRT::setTrackBarPMax(int max) {
    const QSignalBlocker block(ui_->TrackBarP);
    const Announcer::Quiet quiet(announcer_, ui_->TrackBarP, QAccessible::ValueChanged);
    ui_->TrackBarP->setMaximum(max);
    // Tick marks at the two ends of the range only.
    ui_->TrackBarP->setTickInterval(std::max(1, max));
}

void TFormQIRT::setTrackBarPPosition(int position) {
    // A move by the reader, not by the user: the new line is spoken, not its number.
    const QSignalBlocker block(ui_->TrackBarP);
    const Announcer::Quiet quiet(announcer_, ui_->TrackBarP, QAccessible::ValueChanged);
    ui_->TrackBarP->setValue(position);
}

int TFormQIRT::speed() const {
    return ui_->TrackBarT->sliderPosition();
}

void TFormQIRT::setSpeedControlsVisible(bool visible) {
    ui_->TrackBarT->setVisible(visible);
    ui_->LabelT->setVisible(visible);
}

void TFormQIRT::setLabelT(std::string_view text) {
    setLabelText(ui_->LabelT, text);
}

bool TFormQIRT::setTimerInterval(std::uint32_t ms) {
    return Timer1->setInterval(ms);
}

} // namespace qirt::window
