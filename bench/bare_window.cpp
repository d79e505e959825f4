// Baseline: the least a Qt Widgets program does to put a painted window on screen.
#include "first_paint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(1280, 800);
    QuitAfterFirstPaint quit(&window);
    window.show();
    return QApplication::exec();
}
