#pragma once

#include "finder.h"

#include <QLineEdit>
#include <QString>

class QLabel;

namespace qirt::window {

// The field where a text to find, or a line to go to, is typed. It takes the place of the
// bar's text, in the same strip, so that the window does not grow. Return asks for the next
// place, Shift+Return for the one before, Esc closes it; what came of a request shows at its
// right end.
class FindField : public QLineEdit {
    Q_OBJECT
public:
    enum class Mode { find, goTo };

    explicit FindField(QWidget* parent = nullptr);

    Mode mode() const noexcept { return mode_; }
    // Shows the field in mode with the last text typed in that mode, selected, and the focus.
    void open(Mode mode);
    // What came of the last request ("見つかりません"); empty clears it.
    void setStatus(const QString& status);
    QString status() const;

signals:
    void submitted(qirt::Direction direction);
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Mode mode_ = Mode::find;
    // The last text of each mode, kept while the field is closed.
    QString kept_[2];
    QLabel* status_;
};

} // namespace qirt::window
