// Opening an album of 1,000 photos on the Organize tab of the real program: time until the
// first screen of tiles has its pictures, against the Select tab showing a folder of the same
// 1,000 pictures (target <= 1.5x), and the memory the open album takes above the idle program
// (target <= 150 MB). Both lists must show the same number of tiles before figures print.
// The album is made once (the photos added as Open adds them); the figures come from a fresh
// process, so that nothing the making left in memory counts.
// Run under a display:  xvfb-run -a qm_organize_open_bench [work-folder]

#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/VimbrelM.h"
#include "app/Windows.h"
#include "catalogue/organize/AddFile.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/image/StoredPicture.h"
#include "platform/image/ThumbnailLoader.h"
#include "platform/ui/TileList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTabWidget>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kPhotos = 1000;
const char* const kAlbum = "Bench Album";

QImage photo(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 x = 2463534242u + quint32(seed) * 7919u;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int i = 0; i < w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const int g = int(x & 7);
            line[i] = qRgb((i * 255 / w + seed * 37 + g) & 255, (y * 255 / h + g) & 255,
                           (seed * 91 + g) & 255);
        }
    }
    return img;
}

double rssMb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Tiles on screen that show a picture decoded in the background.
int picturesOnScreen(platform::ui::TileList& list)
{
    int n = 0;
    const QRect screen = list.viewport()->rect();
    for (int i = 0; i < list.count(); ++i) {
        const auto& t = list.tile(i);
        if (list.tileRect(i).intersects(screen) &&
            (!t.BitmapKey.isEmpty() || !t.BitmapPath.isEmpty()))
            ++n;
    }
    return n;
}

// Milliseconds from now until every picture of the first screen is decoded.
double untilFirstScreen(platform::ui::TileList& list, QElapsedTimer& since)
{
    auto& loader = list.thumbnailLoader();
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 2);
        const int wanted = picturesOnScreen(list);
        if (wanted > 0 && loader.pendingCount() == 0 && loader.cache().count() >= wanted)
            return double(since.nsecsElapsed()) / 1e6;
        if (since.elapsed() > 120000)
            return -1;
    }
}

bool makeAlbum(const QString& work)
{
    const QString photos = work + "/photos";
    QDir().mkpath(photos);
    QStringList paths;
    for (int i = 0; i < kPhotos; ++i) {
        const QString p = photos + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QChar('0'));
        if (!QFileInfo::exists(p) && !photo(1600, 1200, i).save(p, "JPG", 88))
            return false;
        paths << p;
    }
    const QString data = work + "/data";
    if (QFileInfo::exists(data + "/MediaD.cds"))
        return true;
    QDir().mkpath(data);
    QDir::setCurrent(data);
    AppWindows windows;
    TVimbrel1& m = *Vimbrel1;
    m.ClientDataSet2.Append();
    m.ClientDataSet2.FieldByName("MediaType").SetAsString("P");
    m.ClientDataSet2.FieldByName("MediaList").SetAsString(kAlbum);
    m.ClientDataSet2.Post();
    m.ClientDataSet2.SaveToFile();
    m.state.current.CURRENT_LIST = kAlbum;
    m.state.current.CURRENT_LISTTYPE = "Photo";
    const auto result = m.Organize().addFiles(paths);
    std::printf("album made: %d photos added\n", result.added);
    m.close();
    return result.added == kPhotos;
}

int measure(const QString& work)
{
    QDir::setCurrent(work + "/data");
    AppWindows windows;
    TVimbrel1& m = *Vimbrel1;
    m.resize(1280, 800);
    m.show();
    m.TabControl1->setCurrentWidget(m.TabItem2);
    settle(1500);
    const double idle = rssMb();

    auto& organize = m.Organize();
    auto& tiles2 = *organize.TileList2;
    int header = -1;
    for (int i = 0; i < tiles2.count(); ++i)
        if (tiles2.tile(i).Caption == kAlbum)
            header = i;
    if (header < 0) {
        std::printf("the album is missing\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    tiles2.setSelected(header);
    organize.TileList2TileClick(header);
    const double click = double(t.nsecsElapsed()) / 1e6;
    const double album = untilFirstScreen(tiles2, t);
    settle(300);
    const double open = rssMb();

    m.TabControl1->setCurrentWidget(m.TabItem1);
    settle(300);
    auto& tiles1 = *m.Select().TileList1;
    t.restart();
    m.BldTileList1(work + "/photos/");
    const double folder = untilFirstScreen(tiles1, t);
    while (m.Select().filling()) // the folder's tiles fill in after its first screen
        QApplication::processEvents(QEventLoop::AllEvents, 2);

    const int shown2 = picturesOnScreen(tiles2), shown1 = picturesOnScreen(tiles1);
    if (tiles2.count() != tiles1.count() || album < 0 || folder < 0) {
        std::printf("the two lists differ: album %d tiles, folder %d tiles\n", tiles2.count(),
                    tiles1.count());
        return 1;
    }
    std::printf("Opening an album of %d photos (%d tiles with pictures on the first screen; "
                "the folder's first screen shows %d)\n",
                kPhotos, shown2, shown1);
    std::printf("  Select tab, folder of the same pictures (anchor)  %8.1f ms\n", folder);
    std::printf("  Organize tab, the album                          %8.1f ms   ratio %.2f "
                "(target <= 1.5)\n",
                album, album / folder);
    std::printf("  (of which the click, tiles built: %.1f ms)\n", click);
    std::printf("  memory: idle %.1f MB, album open %.1f MB: %.1f MB above idle "
                "(target <= 150)\n",
                idle, open, open - idle);
    m.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == "--measure")
        return measure(args[2]);
    const QString work =
        args.size() > 1 ? args[1] : QDir::tempPath() + QStringLiteral("/qm-bench-album");
    if (!makeAlbum(work)) {
        std::printf("cannot make the album in %s\n", qPrintable(work));
        return 1;
    }
    QProcess fresh;
    fresh.setProcessChannelMode(QProcess::ForwardedChannels);
    fresh.start(app.applicationFilePath(), {"--measure", work});
    fresh.waitForFinished(-1);
    return fresh.exitCode();
}
