// Memory of the batch list: 500 entries of a 24-megapixel photo, each thumbnail decoded and
// shown, against the program's memory idle just before (target: at most 200 MB above idle, at
// the peak). Needs a display (xvfb-run -a).
// Usage: qm_batch_list_memory_bench [entries]   (default 500)

#include "catalogue/copies/CopyTables.h"
#include "catalogue/state/SharedState.h"
#include "platform/table/ClientDataSet.h"
#include "sharing/DistributeTab.h"
#include "support/FakeMainServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

// "VmRSS" or "VmHWM" of this process in MB.
double memoryMB(const char* key)
{
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void resetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    QTemporaryDir dir;
    const QString photo = dir.filePath("photo.jpg");
    // Noise, so the file is as large as a real photo's; made by vips in its own process.
    if (QProcess::execute("vips", {"gaussnoise", photo + "[Q=85]", "6000", "4000"}) != 0)
        return 1;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString p = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        if (::link(QFile::encodeName(photo).constData(), QFile::encodeName(p).constData()) != 0)
            return 1;
        paths << p;
    }
    catalogue::SharedState state;
    qmtest::FakeMainServices main;
    platform::TClientDataSet items, headers;
    catalogue::copies::CopyTables copies;
    sharing::DistributeTab tab(state, main, items, headers, copies);
    tab.resize(1280, 760);
    tab.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents();
    const double idle = memoryMB("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    for (const QString& p : paths)
        tab.AddBatchFile(p);
    const auto allShown = [&] {
        for (int i = 0; i < tab.ListBox2->count(); ++i)
            if (tab.ListBox2->item(i)->icon().isNull())
                return false;
        return true;
    };
    while (!allShown() && t.elapsed() < 600000)
        app.processEvents(QEventLoop::AllEvents, 50);
    if (!allShown()) {
        std::fprintf(stderr, "not every thumbnail arrived\n");
        return 1;
    }
    const double peak = memoryMB("VmHWM:");
    std::printf("batch list of %d 24-megapixel photos: idle %.0f MB, peak %.0f MB, %.0f MB above "
                "idle (target <= 200), all thumbnails in %.1f s\n",
                count, idle, peak, peak - idle, t.elapsed() / 1000.0);
    return 0;
}
