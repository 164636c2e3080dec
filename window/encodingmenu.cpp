/*
 * Builds the encoding menu around one exclusive QActionGroup that holds 「自動」 and every encoding
 * item, including those in the single-byte submenu, so a single check spans both menus. Each
 * encoding item keeps its name as data and shows its label as text. The group's triggered signal
 * becomes chosen() with that name, which is empty for 「自動」. showStateOf() sets the text of 「自動」,
 * the enabled state and the check from the lines, and names() and item() search the group's
 * actions in the order they were added.
 */
#include "encodingmenu.h"

#include "linelist.h"

#include <QActionGroup>

namespace qirt::window {

namespace {

// Where the encoding's name is kept on its item; "自動" keeps none.
QString nameOf(const QAction* action) {
    // An item with no data, as 「自動」 has, yields an empty string, which is how chosen() and item()
    // come to treat an empty name as 「自動」.
    return action->data().toString();
}

} // namespace

EncodingMenu::EncodingMenu(QWidget* parent)
    : QMenu(QStringLiteral("文字コード"), parent), group_(new QActionGroup(this)),
      automatic_(addAction(QStringLiteral("自動"))) {
    group_->setExclusive(true);
    automatic_->setCheckable(true);
    automatic_->setChecked(true);
    group_->addAction(automatic_);
    // Each pair is {name, label}: the name goes into the item's data and out through chosen(), and
    // the label is what the menu shows.
    addGroup(QStringLiteral("Unicode"), {{"UTF-8", "UTF-8"},
                                         {"UTF-16LE", "UTF-16LE"},
                                         {"UTF-16BE", "UTF-16BE"},
                                         {"UTF-32LE", "UTF-32LE"},
                                         {"UTF-32BE", "UTF-32BE"}});
    addGroup(QStringLiteral("日本語"), {{"CP932", "Shift_JIS (CP932)"},
                                        {"EUC-JP", "EUC-JP"},
                                        {"ISO-2022-JP-2", "ISO-2022-JP (JIS)"}});
    addGroup(QStringLiteral("中国語"),
             {{"GB18030", "GB18030 (簡体字)"}, {"CP950", "Big5 (CP950, 繁体字)"}});
    addGroup(QStringLiteral("韓国語"), {{"CP949", "EUC-KR (CP949)"}});
    // The single-byte pages are many: a menu of their own keeps this one short.
    addPages(QStringLiteral("1 バイトの文字コード"),
             {{"WINDOWS-1252", "Windows-1252 (西欧)"},
              {"ISO-8859-1", "ISO-8859-1 (西欧)"},
              {"ISO-8859-15", "ISO-8859-15 (西欧)"},
              {"WINDOWS-1250", "Windows-1250 (中欧)"},
              {"ISO-8859-2", "ISO-8859-2 (中欧)"},
              {"IBM852", "IBM852 (中欧)"},
              {"MAC-CENTRALEUROPE", "Mac Central European (中欧)"},
              {"ISO-8859-16", "ISO-8859-16 (南東欧)"},
              {"ISO-8859-3", "ISO-8859-3 (南欧)"},
              {"WINDOWS-1251", "Windows-1251 (キリル)"},
              {"KOI8-R", "KOI8-R (キリル)"},
              {"KOI8-U", "KOI8-U (キリル)"},
              {"IBM866", "IBM866 (キリル)"},
              {"ISO-8859-5", "ISO-8859-5 (キリル)"},
              {"IBM855", "IBM855 (キリル)"},
              {"MAC-CYRILLIC", "Mac Cyrillic (キリル)"},
              {"WINDOWS-1253", "Windows-1253 (ギリシャ)"},
              {"ISO-8859-7", "ISO-8859-7 (ギリシャ)"},
              {"WINDOWS-1254", "Windows-1254 (トルコ)"},
              {"ISO-8859-9", "ISO-8859-9 (トルコ)"},
              {"WINDOWS-1255", "Windows-1255 (ヘブライ)"},
              {"ISO-8859-8", "ISO-8859-8 (ヘブライ)"},
              {"IBM862", "IBM862 (ヘブライ)"},
              {"WINDOWS-1256", "Windows-1256 (アラビア)"},
              {"ISO-8859-6", "ISO-8859-6 (アラビア)"},
              {"WINDOWS-1257", "Windows-1257 (バルト)"},
              {"ISO-8859-13", "ISO-8859-13 (バルト)"},
              {"ISO-8859-4", "ISO-8859-4 (北欧)"},
              {"ISO-8859-10", "ISO-8859-10 (北欧)"},
              {"IBM865", "IBM865 (北欧)"},
              {"WINDOWS-1258", "Windows-1258 (ベトナム)"},
              {"TIS-620", "TIS-620 (タイ)"},
              {"ISO-8859-11", "ISO-8859-11 (タイ)"}});
    // Connected once every item has joined the group, which is triggered by the submenu's items
    // too.
    connect(group_, &QActionGroup::triggered, this,
            [this](QAction* action) { emit chosen(nameOf(action)); });
}

void EncodingMenu::addGroup(const QString& title, const QList<QPair<QString, QString>>& encodings) {
    addSection(title);
    addItems(this, encodings);
}

void EncodingMenu::addPages(const QString& title, const QList<QPair<QString, QString>>& encodings) {
    addSeparator();
    // The submenu's items still join group_, so choosing one there unchecks whatever was checked
    // in this menu.
    addItems(addMenu(title), encodings);
}

void EncodingMenu::addItems(QMenu* menu, const QList<QPair<QString, QString>>& encodings) {
    for (const auto& [name, label] : encodings) {
        QAction* action = menu->addAction(label);
        action->setData(name);
        action->setCheckable(true);
        group_->addAction(action);
    }
}

void EncodingMenu::showStateOf(const qirt::LineContainer& lines, const QString& detected) {
    const bool any = lines.count() != 0;
    // With lines and detected as "CP932", the item reads 「自動 (CP932)」; without lines, or with
    // nothing detected, it reads plain 「自動」.
    automatic_->setText(any && !detected.isEmpty() ? QStringLiteral("自動 (%1)").arg(detected)
                                                   : QStringLiteral("自動"));
    group_->setEnabled(any);
    // Text converted on reading names its source encoding in convertedFrom(); otherwise the
    // encoding's own name is the one in use.
    const std::string& inUse =
        lines.convertedFrom().empty() ? lines.encoding().name : lines.convertedFrom();
    // Unless the encoding was chosen by hand, 「自動」 is checked; a hand-chosen name that has no item
    // here falls back to it too.
    QAction* current = lines.chosenByHand() ? item(QString::fromStdString(inUse)) : automatic_;
    (current != nullptr ? current : automatic_)->setChecked(true);
}

QStringList EncodingMenu::names() const {
    QStringList all;
    for (const QAction* action : group_->actions()) {
        if (action != automatic_) {
            // Names come in group order, Unicode first and the single-byte pages last.
            all << nameOf(action);
        }
    }
    return all;
}

QAction* EncodingMenu::item(const QString& name) const {
    for (QAction* action : group_->actions()) {
        // A linear scan; only 「自動」 has an empty name, so an empty name finds it.
        if (nameOf(action) == name) {
            return action;
        }
    }
    return nullptr;
}

} // namespace qirt::window
