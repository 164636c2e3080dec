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
#include "speech.h"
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

const QString kHide = QStringLiteral("隠す");
const QString kPointerOnly = QStringLiteral("ポインターが乗っている間だけ表示");

// When the text engine is readied for the first line: the window is on screen by then.
constexpr int kPrepareTextAfterMs = 50;

} // namespace

TFormQIRT::TFormQIRT(const QString& applicationTitle, IntervalTimer* timer, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::TFormQIRT>()),
      errors_(applicationTitle), session_(*this, errors_), chooseFile_(chooseInFileDialog),
      PopupMenu1(new QMenu(this)), findField_(new FindField(this)),
      encodingMenu_(new EncodingMenu(PopupMenu1)), busyPointer_(new BusyPointer(this)),
      prepareText_(new QTimer(this)), Timer1(timer != nullptr ? timer : new IntervalTimer),
      ApplicationEvents1(new ApplicationEvents(
          this, [this](QObject* r, QEvent* e) { return ApplicationEvents1Message(r, e); })) {
    ui_->setupUi(this);
    speech_.emplace(announcer_, *ui_->Bar, *ui_->TrackBarP, *findField_);
    // Every connection of the window is made here, the layout's controls first. A slider's
    // handler runs on each move by key or click and once when a drag ends: not on every
    // value a drag passes, nor on a move by the reader.
    connect(ui_->TrackBarP, &QSlider::actionTriggered, this, &TFormQIRT::TrackBarPChange);
    connect(ui_->TrackBarP, &QSlider::sliderReleased, this, &TFormQIRT::TrackBarPChange);
    connect(ui_->TrackBarT, &QSlider::actionTriggered, this, &TFormQIRT::TrackBarTChange);
    connect(ui_->TrackBarT, &QSlider::sliderReleased, this, &TFormQIRT::TrackBarTChange);
    connect(ui_->Timer, &QAction::triggered, this, &TFormQIRT::TimerClick);
    session_.outerWidthChanged(outerWidth());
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
    // The edges resize the frameless window; elsewhere a click on the bare client area does
    // nothing at all. The client area passes the pointer's moves on, so that its edges show
    // the resize pointer: Qt drops a move without buttons at a widget that does not track them.
    installEventFilter(new FrameEdgeFilter(this));
    ui_->ClientArea->setMouseTracking(true);

    makePopupMenu();
    addKeys();
    showWhatTheSessionSends();
    connect(Timer1, &IntervalTimer::timeout, this, &TFormQIRT::Timer1Timer);
    prepareText_->setSingleShot(true);
    connect(prepareText_, &QTimer::timeout, ui_->Bar, &TitleBar::prepareText);
    if (!Timer1->setInterval(kInitialInterval)) {
        throw qirt::Failure::noTimer();
    }
    readDecimalSeparator();
    qApp->installEventFilter(ApplicationEvents1);
}

void TFormQIRT::makePopupMenu() {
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
    connect(encodingMenu_, &QMenu::aboutToShow, this, [this] {
        encodingMenu_->showStateOf(session_.reader().lines(), session_.detectedName());
    });
    connect(encodingMenu_, &EncodingMenu::chosen, &session_, &Session::readAs);
}

void TFormQIRT::addKeys() {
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
}

void TFormQIRT::showWhatTheSessionSends() {
    connect(&session_, &Session::findStatus, this, &TFormQIRT::sayFindStatus);
    connect(&session_, &Session::busyChanged, this, [this](bool busy) {
        if (busy) {
            busyPointer_->workBegan();
        } else {
            busyPointer_->workEnded();
        }
    });
}

TFormQIRT::~TFormQIRT() {
    qApp->removeEventFilter(ApplicationEvents1);
    // The session goes after the widgets' owner: it says nothing more to them.
    disconnect(&session_, nullptr, this, nullptr);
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
    session_.formShow();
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
    session_.open(std::move(names));
}

void TFormQIRT::openFindField(FindField::Mode mode) {
    findField_->setGeometry(ui_->Bar->textRect());
    findField_->open(mode);
}

void TFormQIRT::closeFindField() {
    session_.cancelFind();
    findField_->hide();
    ui_->TrackBarP->setFocus();
}

void TFormQIRT::submitFind(qirt::Direction direction) {
    if (findField_->mode() == FindField::Mode::goTo) {
        session_.goTo(findField_->text());
    } else {
        session_.find(findField_->text(), direction);
    }
}

void TFormQIRT::findAgain(qirt::Direction direction) {
    session_.findAgain(direction);
}

void TFormQIRT::sayFindStatus(const QString& status) {
    if (status.isEmpty()) {
        findField_->setStatus({}); // a new find or go-to
        return;
    }
    if (findField_->isVisible()) {
        findField_->setStatus(status);
    }
    speech_->findStatus(status);
}

void TFormQIRT::openFile() {
    session_.cancelFind();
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
        session_.open({QFile::encodeName(chosen).toStdString()});
    }
}

void TFormQIRT::pasteFiles() {
    session_.cancelFind();
    std::vector<std::string> names;
    guarded(errors_, [&names] { names = copiedNames(QGuiApplication::clipboard()->mimeData()); });
    if (names.empty()) {
        speech_->nothingDone(kNoFilesToPaste);
        return;
    }
    session_.open(std::move(names));
}

void TFormQIRT::WMDropFiles(const std::vector<std::string>& names) {
    session_.openNow(names);
}

void TFormQIRT::closeEvent(QCloseEvent* event) {
    session_.close();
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
    session_.outerWidthChanged(outerWidth());
    QWidget::resizeEvent(event);
}

void TFormQIRT::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        ui_->Bar->updateMaximizeButton();
        session_.outerWidthChanged(outerWidth());
    } else if (event->type() == QEvent::LocaleChange) {
        readDecimalSeparator();
    }
    QWidget::changeEvent(event);
}

void TFormQIRT::readDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    session_.setDecimalSeparator(point.isEmpty() ? std::string(".") : point.left(1).toStdString());
}

void TFormQIRT::contextMenuEvent(QContextMenuEvent* event) {
    // The bar has its own window menu; anywhere below it, sliders and labels too, this one.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : ui_->ClientArea->mapToGlobal(QPoint(0, 0));
    PopupMenu1->popup(at);
    event->accept();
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
    return session_.wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
}

void TFormQIRT::TrackBarPChange() {
    session_.trackBarPChange();
}

void TFormQIRT::TrackBarTChange() {
    session_.trackBarTChange();
}

void TFormQIRT::TimerClick() {
    session_.timerClick();
}

void TFormQIRT::Timer1Timer() {
    if (hiddenByKey_) {
        return; // resting until the key brings the window back
    }
    session_.timer1Timer();
}

int TFormQIRT::trackBarPPosition() const {
    return ui_->TrackBarP->sliderPosition();
}

bool TFormQIRT::timerChecked() const {
    return ui_->Timer->isChecked();
}

void TFormQIRT::setTitle(const qirt::Title& title) {
    ui_->Bar->setTitle(title.bytes, title.encoding);
    speech_->title(title);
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
