/*
 * Draws the window's own title bar and handles its mouse input. setTitle keeps at most kKeptBytes
 * of a line, and decode turns into text only the prefix the current width can show. paintEvent
 * draws that text clipped between the icon and the buttons, and resizeEvent decodes more when the
 * bar widens and pins the three buttons to the right edge. A left press either starts a frame
 * resize or, once the pointer has travelled the drag distance, a window-manager move. A
 * double-click, the maximise button and the right-click menu all toggle maximise through
 * toggleMaximized.
 */
#include "titlebar.h"

#include "frameedges.h"
#include "plaintext.h"
#include "readingrules.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace qirt::window {

namespace {

// The three buttons sit flush right, so on a 400-pixel bar minimise starts at 310, textRight is
// 306 and the text area is 280 pixels wide.
constexpr int kButtonWidth = 30;
constexpr int kIconSize = 16;
// The text starts to the right of the 16-pixel icon, which is painted at x 5.
constexpr int kTextLeft = 26;

QToolButton* titleButton(QWidget* parent, QStyle::StandardPixmap pixmap, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(pixmap));
    button->setAutoRaise(true);
    // The keyboard focus stays on the position slider, whatever is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    // The one name serves screen readers and the tooltip alike.
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

} // namespace

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent),
      minimize_(titleButton(this, QStyle::SP_TitleBarMinButton, QStringLiteral("最小化"))),
      maximize_(titleButton(this, QStyle::SP_TitleBarMaxButton, QStringLiteral("最大化"))),
      close_(titleButton(this, QStyle::SP_TitleBarCloseButton, QStringLiteral("閉じる"))),
      windowMenu_(new QMenu(this)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleDescription(QStringLiteral("現在の行"));
    connect(minimize_, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    connect(maximize_, &QToolButton::clicked, this, &TitleBar::toggleMaximized);
    connect(close_, &QToolButton::clicked, this, [this] { window()->close(); });
    windowMenu_->addAction(QStringLiteral("最小化(&N)"), this,
                           [this] { window()->showMinimized(); });
    maximizeAction_ =
        windowMenu_->addAction(QStringLiteral("最大化(&X)"), this, &TitleBar::toggleMaximized);
    windowMenu_->addSeparator();
    windowMenu_->addAction(QStringLiteral("閉じる(&C)"), this, [this] { window()->close(); });
}

void TitleBar::setTitle(std::string_view bytes, const qirt::Encoding& encoding) {
    const std::string_view kept = bytes.substr(0, std::min(bytes.size(), kKeptBytes));
    const bool sameEncoding = decoder_ && decoder_->encoding().name == encoding.name;
    // Both the kept prefix and the encoding name must match for nothing to happen, and then
    // changes_ is not counted either. Two lines that differ only past 64 KiB therefore count as
    // the same title.
    if (kept == bytes_ && sameEncoding) {
        return;
    }
    // A decoder is rebuilt only when the encoding name differs, so any state it holds lasts across
    // lines of one encoding.
    if (!sameEncoding) {
        decoder_.emplace(encoding);
    }
    bytes_.assign(kept);
    decode();
    ++changes_;
}

std::size_t TitleBar::decodeLimit() const {
    // The floor applies while the bar is narrower than kInitialOuterWidth, for instance at width 0
    // before layout. At 1000 pixels wide the limit is 2000 bytes.
    return static_cast<std::size_t>(std::max(width(), qirt::rules::kInitialOuterWidth)) *
           kBytesPerPixel;
}

void TitleBar::decode() {
    // Only what the bar can show, so that a long line costs no more than a short one. A
    // character cut at the end of it is left out: never half shown.
    decoded_ = std::min(bytes_.size(), decodeLimit());
    // Before the first setTitle there is no decoder, and the text stays empty.
    const std::string utf8 =
        decoder_ ? decoder_->toUtf8(std::string_view(bytes_).substr(0, decoded_)) : std::string();
    text_ = shownAsText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
                        TextPlace::Alone);
    // The accessible name is set even while the text is hidden, as setTextShown relies on.
    setAccessibleName(text_);
    update();
}

QRect TitleBar::textRect() const {
    // The width is clamped at zero when a very narrow bar puts the minimise button left of the
    // text start.
    return {kTextLeft, 0, std::max(0, textRight() - kTextLeft), height()};
}

int TitleBar::textRight() const {
    return minimize_->x() - 4;
}

void TitleBar::prepareText() const {
    // Latin, kana and kanji, full-width forms and a replacement character: the font files and
    // shaping that a line of a Japanese or English text needs first.
    QImage scratch(64, height(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    painter.setFont(font());
    painter.drawText(scratch.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("Line 0 あア亜ＡｱＡ\uFFFD␊"));
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool active = isActiveWindow();
    // The active bar is darkened more than an inactive one, and changeEvent repaints on activation
    // so the shade follows focus.
    painter.fillRect(rect(),
                     palette()
                         .color(active ? QPalette::Active : QPalette::Inactive, QPalette::Window)
                         .darker(active ? 112 : 104));
    const QIcon icon = window()->windowIcon();
    icon.paint(&painter, QRect(5, (height() - kIconSize) / 2, kIconSize, kIconSize));
    // With the text hidden, only the background and the icon are painted.
    if (!textShown_) {
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // Cut at the right where it does not fit, with no ellipsis.
    const QRect shown = textRect();
    painter.setClipRect(shown);
    painter.drawText(shown, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void TitleBar::setTextShown(bool shown) {
    if (shown != textShown_) {
        textShown_ = shown;
        // Only the text area is repainted, because the icon and the buttons do not change.
        update(textRect());
    }
}

void TitleBar::resizeEvent(QResizeEvent*) {
    // The line is decoded again only if it was cut short before and the new limit is larger. A
    // narrower bar keeps its longer text and leaves the clip to cut it.
    if (decoded_ < bytes_.size() && decoded_ < decodeLimit()) {
        decode(); // wider now: more of the line can show
    }
    const int h = height();
    close_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, h);
    maximize_->setGeometry(width() - 2 * kButtonWidth, 0, kButtonWidth, h);
    minimize_->setGeometry(width() - 3 * kButtonWidth, 0, kButtonWidth, h);
}

void TitleBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A press on a frame edge starts a resize and never a move.
    if (startFrameResize(this, event->position().toPoint())) {
        return;
    }
    // A move begins once the pointer has travelled, so that a double-click still arrives.
    pressed_ = true;
    pressPos_ = event->position().toPoint();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        showFrameCursor(this, event->position().toPoint());
        return;
    }
    // Without a press recorded here, for instance a drag that began elsewhere or a move already
    // started, nothing happens.
    if (!pressed_ || (event->position().toPoint() - pressPos_).manhattanLength() <
                         QApplication::startDragDistance()) {
        return;
    }
    // Clearing the flag first means one press starts at most one move.
    pressed_ = false;
    QWindow* handle = window()->windowHandle();
    // If the platform refuses the move, the release is not synthesised and the real one arrives as
    // usual.
    if (handle->startSystemMove()) {
        // The window manager takes the pointer until the button goes up, and the release
        // may never come back to us; deliver it, or the next click would go astray.
        QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->scenePosition(),
                            event->globalPosition(), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &release);
    }
}

void TitleBar::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = false;
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        toggleMaximized();
    }
}

void TitleBar::contextMenuEvent(QContextMenuEvent* event) {
    windowMenu_->popup(event->globalPos());
    event->accept();
}

void TitleBar::toggleMaximized() {
    QWidget* top = window();
    if (top->isMaximized()) {
        top->showNormal();
    } else {
        top->showMaximized();
    }
}

// toggleMaximized does not call this itself, so the icon, the names and the menu text change only
// when the owner reports the new state.
void TitleBar::updateMaximizeButton() {
    const bool maximized = window()->isMaximized();
    maximize_->setIcon(style()->standardIcon(maximized ? QStyle::SP_TitleBarNormalButton
                                                       : QStyle::SP_TitleBarMaxButton));
    const QString name = maximized ? QStringLiteral("元のサイズに戻す") : QStringLiteral("最大化");
    maximize_->setAccessibleName(name);
    maximize_->setToolTip(name);
    maximizeAction_->setText(maximized ? QStringLiteral("元のサイズに戻す(&R)")
                                       : QStringLiteral("最大化(&X)"));
}

} // namespace qirt::window
