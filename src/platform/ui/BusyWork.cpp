#include "platform/ui/BusyWork.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

#include <exception>
#include <memory>

namespace platform::ui {

void runWhileBusy(QWidget* window, const QString& text, const std::function<void()>& work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QProgressDialog progress(text, QString(), 0, 0, window);
    progress.setObjectName(QStringLiteral("BusyProgress"));
    progress.setWindowTitle(QStringLiteral("Quillmere"));
    progress.setCancelButton(nullptr); // a half-written file helps no one
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.show();
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // The loop also ends when the program quits; the work still owns what it was given.
    thread->wait();
    progress.hide();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform::ui
