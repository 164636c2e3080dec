#pragma once

#include <QMenu>
#include <QString>

class QAction;
class QActionGroup;

namespace qirt {
class LineContainer;
}

namespace qirt::window {

// The popup menu's choice of encoding: "自動", which names what was detected, and the
// encodings, by language, the single-byte pages in a menu of their own. A choice lasts until
// the next file loads.
class EncodingMenu : public QMenu {
    Q_OBJECT
public:
    explicit EncodingMenu(QWidget* parent = nullptr);

    // Shows what lines are read in: what detection made of their file named on "自動"
    // (detected), the one in use checked. Nothing can be chosen without lines.
    void showStateOf(const qirt::LineContainer& lines, const QString& detected);
    // The encodings that can be chosen, as iconv names them.
    QStringList names() const;
    // The item for an encoding's name, or "自動" for an empty name.
    QAction* item(const QString& name) const;

signals:
    // An encoding was chosen; an empty name asks for the detected one.
    void chosen(const QString& name);

private:
    void addGroup(const QString& title, const QList<QPair<QString, QString>>& encodings);
    void addPages(const QString& title, const QList<QPair<QString, QString>>& encodings);
    void addItems(QMenu* menu, const QList<QPair<QString, QString>>& encodings);

    QActionGroup* group_;
    QAction* automatic_;
};

} // namespace qirt::window
