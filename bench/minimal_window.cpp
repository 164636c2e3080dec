// The peer of qirt's start-up: the least a Qt Widgets program does to show a frameless window
// of the same size, built with the same flags.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("minimal"));
    window.setGeometry(189, 108, 800, 27);
    window.show();
    return QApplication::exec();
}
