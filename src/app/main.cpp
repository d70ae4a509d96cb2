#include "app/VimbrelM.h"
#include "app/Windows.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Bench hook for bench/app/AppBench.cpp, inert unless QM_BENCH_FIRST_SHOWN is set: prints one
// line when the main window is first shown, then closes it as the user would, so a benchmark
// can time a fresh start and the exit that follows from outside the process.
class FirstShownMark : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            std::fputs("quillmere: first window shown\n", stdout);
            std::fflush(stdout);
            QMetaObject::invokeMethod(static_cast<QWidget*>(watched), &QWidget::close,
                                      Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillmere"));
    AppWindows windows;
    if (windows.startFailed())
        return EXIT_FAILURE;
    FirstShownMark mark;
    if (qEnvironmentVariableIsSet("QM_BENCH_FIRST_SHOWN"))
        windows.mainWindow()->installEventFilter(&mark);
    windows.showMain(app);
    return app.exec();
}
