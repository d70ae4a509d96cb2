// The Select tab's own listing of a folder of 10,000 and of 100,000 files, against a bare
// QDirIterator listing of the same folder in the same process. Both sides run on one core (the
// bench pins itself to one), both are warmed first, and both must see the same number of files.
// The tab is timed from BldTileList1 until its last tile is in and the list has painted since:
// what a user waits for (the bench waits for the list's own paint, or asks for one that joins
// any already asked for); the first tiles on screen are timed too. Target: at most 3x the bare
// listing.
// Memory: resident size of the process with the tab filled (freed heap given back first); the
// 100,000-file tab must not take 10x the 10,000-file one.
// Usage: bench_tilelist [work folder]    (under a display: xvfb-run -a)

#include "app/SelectTab.h"
#include "app/VimbrelM.h"
#include "app/Windows.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 7;

void makeFolder(const QString& folder, int files)
{
    QDir().mkpath(folder);
    const char* const extensions[] = {"jpg", "png", "mov", "mp3", "txt", "pdf", "cds"};
    for (int i = 0; i < files; ++i) {
        const QByteArray p = QFile::encodeName(
            QStringLiteral("%1/file%2.%3").arg(folder).arg(i).arg(extensions[i % 7]));
        const int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

// The anchor: every entry of the folder through QDirIterator, its name read.
int bareListing(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        n += it.fileName().isEmpty() ? 0 : 1;
    }
    return n;
}

// Whether the whole list has painted since its tiles last changed.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(platform::ui::TileList& list) : list_(list)
    {
        list.viewport()->installEventFilter(this);
        QAbstractItemModel* model = list.model();
        const auto changed = [this] { painted_ = false; };
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(e)->rect().contains(list_.viewport()->rect()))
            painted_ = true;
        return false;
    }

private:
    platform::ui::TileList& list_;
    bool painted_ = false;
};

struct TabRun {
    double firstMs = -1; // first tiles of the folder in the list
    double allMs = -1;   // every tile in and painted
    int files = 0;
};

TabRun tabListing(catalogue::SelectTab& tab, const QString& folder)
{
    static PaintWatch watch(*tab.TileList1);
    TabRun run;
    QElapsedTimer t;
    t.start();
    tab.BldTileList1(folder);
    while (tab.filling()) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (run.firstMs < 0 && tab.TileList1->count() > 1)
            run.firstMs = t.nsecsElapsed() / 1e6;
    }
    if (!watch.painted()) {
        tab.TileList1->viewport()->update(); // one with a paint already asked for
        while (!watch.painted())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    run.allMs = t.nsecsElapsed() / 1e6;
    run.files = tab.TileList1->count() - 1; // the up tile
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double residentMB()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// One core for the whole process: the tab's reader thread and UI thread share it, as the
// anchor has one.
void pinToOneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) {
            CPU_ZERO(&set);
            CPU_SET(c, &set);
            sched_setaffinity(0, sizeof set, &set);
            std::printf("pinned to core %d\n", c);
            return;
        }
}

// Times both sides on folder; false when they saw different numbers of files.
bool compare(catalogue::SelectTab& tab, const QString& folder, int files, double& mb)
{
    const int bare = bareListing(folder); // warm both
    const TabRun warm = tabListing(tab, folder);
    if (bare != files || warm.files != files) {
        std::printf("%d files, but the bare listing saw %d and the tab %d\n", files, bare,
                    warm.files);
        return false;
    }
    std::vector<double> anchor, ours, first, ratio;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        bareListing(folder);
        anchor.push_back(t.nsecsElapsed() / 1e6);
        const TabRun r = tabListing(tab, folder);
        ours.push_back(r.allMs);
        first.push_back(r.firstMs);
        ratio.push_back(r.allMs / anchor.back());
    }
    mb = residentMB();
    const double x = median(ratio);
    std::printf("%7d files: Select tab %8.1f ms (first tiles %6.1f ms)   bare QDirIterator "
                "%7.1f ms   ratio %5.2fx (target 3x)  %s\n",
                files, median(ours), median(first), median(anchor), x, x <= 3 ? "ok" : "OVER");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    pinToOneCore();
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::ui::ScopedDialogs quiet;
    QTemporaryDir tmp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/qmtiles-XXXXXX"
                               : QDir::tempPath() + "/qmtiles-XXXXXX");
    const QString dir = tmp.path();
    QDir::setCurrent(dir);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + "/config"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QDir().mkpath(dir + "/empty");
    makeFolder(dir + "/f10000", 10000);
    makeFolder(dir + "/f100000", 100000);

    AppWindows windows;
    TVimbrel1& m = *Vimbrel1;
    m.state.options.QKSTRTNO_FLG = true;
    m.resize(1280, 800);
    m.show();
    catalogue::SelectTab& tab = m.Select();
    tabListing(tab, dir + "/empty");
    const double idle = residentMB();

    double mb10 = 0, mb100 = 0;
    if (!compare(tab, dir + "/f10000", 10000, mb10) ||
        !compare(tab, dir + "/f100000", 100000, mb100))
        return 2;
    tabListing(tab, dir + "/empty");
    const double after = residentMB();
    const double grows = mb100 / mb10;
    std::printf("resident, tab filled: empty %.1f MB, 10,000 files %.1f MB, 100,000 files %.1f MB "
                "(%.2fx, target under 10x)  %s\n",
                idle, mb10, mb100, grows, grows < 10 ? "ok" : "OVER");
    std::printf("  above the empty tab: %.1f MB for 10,000, %.1f MB for 100,000 (%.0f bytes a "
                "tile); back to the empty folder: %.1f MB\n",
                mb10 - idle, mb100 - idle, (mb100 - idle) * 1048576 / 100000, after);
    return 0;
}
