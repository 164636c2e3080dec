#pragma once

#include <QIcon>
#include <QString>

namespace qirt::window {

// The application's id, as the desktop entry, the icon and the metainfo are named: compositors
// match a window to its menu entry by it.
inline const QString kApplicationId = QStringLiteral(QIRT_APP_ID);

// The application's icon, from the theme where it is installed, otherwise from the program's
// own copy of the same picture; sharp at any size, since every size was drawn from the SVG.
QIcon applicationIcon();

} // namespace qirt::window
