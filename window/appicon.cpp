#include "appicon.h"

QIcon applicationIcon() {
    // The pictures are compiled into the window's static library, where nothing else refers
    // to them: without this the linker would leave them out.
    Q_INIT_RESOURCE(qirt);
    QIcon own;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        own.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return QIcon::fromTheme(kApplicationId, own);
}
