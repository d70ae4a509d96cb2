#include "app/Windows.h"
#include "catalogue/VimbrelM.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillmere"));
    // Closing the main window ends the program, whatever other window is still open.
    app.setQuitOnLastWindowClosed(false);
    AppWindows windows;
    if (Vimbrel1->Refused())
        return 1; // another copy holds the data folder; it was said in a notice
    QObject::connect(Vimbrel1, &TVimbrel1::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    windows.mainWindow()->show();
    return app.exec();
}
