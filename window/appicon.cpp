#include "appicon.h"

QIcon applicationIcon() {
    QIcon own;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        own.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return QIcon::fromTheme(kApplicationId, own);
}
