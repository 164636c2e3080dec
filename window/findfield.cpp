/*
 * A line edit for finding text or going to a line. It keeps each mode's last text in kept_, chosen
 * by index(), and lays a status label over its right end with a margin reserved so that typed text
 * stays clear of it. Return and Escape both save the text before they emit, so open() can restore
 * it later.
 */
#include "findfield.h"

#include <QKeyEvent>
#include <QLabel>

namespace qirt::window {

namespace {

int index(FindField::Mode mode) {
    return mode == FindField::Mode::find ? 0 : 1;
}

} // namespace

FindField::FindField(QWidget* parent) : QLineEdit(parent), status_(new QLabel(this)) {
    // Clicks pass through the label to the edit beneath.
    status_->setAttribute(Qt::WA_TransparentForMouseEvents);
    status_->setForegroundRole(QPalette::PlaceholderText);
    // Any edit clears the status, which told of the text before it.
    connect(this, &QLineEdit::textEdited, this, [this] { setStatus({}); });
    hide();
}

void FindField::open(Mode mode) {
    if (isVisible()) {
        // Switching modes while the field is open saves the old mode's text before the new mode's
        // text is loaded.
        kept_[index(mode_)] = text();
    }
    mode_ = mode;
    const bool finding = mode == Mode::find;
    setAccessibleName(finding ? QStringLiteral("検索") : QStringLiteral("行へ移動"));
    setPlaceholderText(finding ? QStringLiteral("検索する文字列 (Enter: 次, Shift+Enter: 前)")
                               : QStringLiteral("行番号、または 50% のような割合"));
    setText(kept_[index(mode)]);
    setStatus({});
    selectAll();
    show();
    raise();
    setFocus();
}

void FindField::setStatus(const QString& status) {
    status_->setText(status);
    status_->adjustSize();
    // With a width of 300 and a label 80 wide, the label sits at x 214 and the right margin is 88.
    status_->move(width() - status_->width() - 6, (height() - status_->height()) / 2);
    setTextMargins(0, 0, status.isEmpty() ? 0 : status_->width() + 8, 0);
}

QString FindField::status() const {
    return status_->text();
}

void FindField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        kept_[index(mode_)] = text();
        emit submitted(event->modifiers().testFlag(Qt::ShiftModifier) ? qirt::Direction::backward
                                                                      : qirt::Direction::forward);
        return;
    case Qt::Key_Escape:
        kept_[index(mode_)] = text();
        hide();
        emit closed();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void FindField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // The label's place depends on the width, so it is set again.
    setStatus(status());
}

} // namespace qirt::window
