#pragma once

// Bench hook for bench/app/AppBench.cpp, inert unless QM_BENCH_FIRST_SHOWN is set: when the
// watched window has first painted, prints one line with the process's resident memory and
// the count of shared libraries mapped (QM_BENCH_LIBRARIES: each library on a line before), then
// closes the window as the user would, so a benchmark can time a fresh start to the first
// painted window, and the exit that follows, from outside the process. The bench's bare Qt
// window program uses the same hook, so both sides are timed alike.

#include <QEvent>
#include <QFile>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <cstdio>

namespace app {

// Resident memory of this process in KiB, from /proc; -1 when unknown.
inline long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The shared libraries mapped into this process, from /proc.
inline QList<QByteArray> mappedLibraries()
{
    QList<QByteArray> libraries;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return libraries;
    for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
        const int path = line.indexOf('/');
        const QByteArray file = path < 0 ? QByteArray() : line.mid(path).trimmed();
        if (file.contains(".so") && !libraries.contains(file))
            libraries << file;
    }
    return libraries;
}

class FirstPaintMark : public QObject {
public:
    // Watches window when the bench asked for it.
    void watch(QWidget* window)
    {
        if (qEnvironmentVariableIsSet("QM_BENCH_FIRST_SHOWN"))
            window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            auto* window = static_cast<QWidget*>(watched);
            // Queued: runs once this paint has reached the screen.
            QMetaObject::invokeMethod(
                window,
                [window] {
                    const QList<QByteArray> libraries = mappedLibraries();
                    if (qEnvironmentVariableIsSet("QM_BENCH_LIBRARIES"))
                        for (const QByteArray& library : libraries)
                            std::printf("quillmere: mapped %s\n", library.constData());
                    std::printf("quillmere: first window painted, resident %ld KiB, %lld "
                                "libraries\n",
                                residentKiB(), static_cast<long long>(libraries.size()));
                    std::fflush(stdout);
                    window->close();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace app
