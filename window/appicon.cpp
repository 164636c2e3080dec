#include "appicon.h"

#include <QPixmap>

// The pictures are compiled into the window's static library, where nothing else refers to
// them: without this the linker would leave them out. Qt's macro works outside any namespace,
// an unnamed one included.
static void loadPictures() {
    Q_INIT_RESOURCE(qirt);
}

namespace qirt::window {

QIcon applicationIcon() {
    loadPictures();
    // Loaded now rather than named with addFile(): for a file added lazily, Qt 6.8 answers a
    // request for 32 pixels at scale 2 with the 32-pixel picture at scale 1, which is drawn
    // enlarged. Six small pictures cost nothing to load.
    QIcon own;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        own.addPixmap(QPixmap(QStringLiteral(":/icons/%1.png").arg(size)));
    }
    return QIcon::fromTheme(kApplicationId, own);
}

} // namespace qirt::window
