// The start-up anchor of qm_app_bench: a bare Qt program that shows one empty QMainWindow of the
// main window's size, with the program's bench hook, so both are timed to their first paint alike.

#include "app/BenchHook.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1298, 670);
    app::FirstPaintMark mark;
    mark.watch(&window);
    window.show();
    return app.exec();
}
