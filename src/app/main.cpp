/*
 * Creates the windows and runs the event loop, or returns a failure code when the main window
 * could not start.
 */
#include "app/BenchHook.h"
#include "app/Windows.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillmere"));
    // Declared after app, so the windows are destroyed while the application object still exists.
    AppWindows windows;
    if (windows.startFailed())
        return EXIT_FAILURE;
    app::FirstPaintMark mark;
    mark.watch(windows.mainWindow());
    windows.showMain(app);
    return app.exec();
}
