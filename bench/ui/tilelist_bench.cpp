// Lists a folder of 10,000 files as tiles the way the Select tab does (one update, pending
// events run after every tile) and shows them; against the bare directory listing of the same
// folder. Target: all tiles listed and drawn in <= 1 s. Run under a display (xvfb-run -a).

#include "platform/ui/TileList.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 5;

void makeFolder(const QString& folder)
{
    const char* const extensions[] = {"jpg", "png", "mov", "mp3", "txt", "pdf", "cds"};
    for (int i = 0; i < kFiles; ++i) {
        QFile f(QStringLiteral("%1/file%2.%3")
                    .arg(folder)
                    .arg(i, 5, 10, QChar('0'))
                    .arg(extensions[i % 7]));
        f.open(QIODevice::WriteOnly);
    }
}

int listOnly(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        n += info.suffix().isEmpty() ? 0 : 1;
    }
    return n;
}

int listAsTiles(const QString& folder, platform::ui::TileList& list)
{
    {
        platform::ui::TileList::UpdateGuard guard(list);
        list.clear();
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            platform::ui::Tile tile;
            tile.Caption = info.fileName();
            tile.Notes = info.filePath();
            tile.Badge = QLatin1Char('.') + info.suffix().toUpper();
            list.addTile(tile);
            QApplication::processEvents();
        }
    }
    list.showFirstPage();
    QApplication::processEvents();
    list.viewport()->repaint();
    return list.count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    makeFolder(dir.path());
    platform::ui::TileList list;
    list.resize(1200, 800);
    list.show();
    QApplication::processEvents();

    std::vector<double> bare, tiles;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (listOnly(dir.path()) != kFiles)
            return 2;
        bare.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        if (listAsTiles(dir.path(), list) != kFiles)
            return 2;
        tiles.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double ms = median(tiles);
    std::printf("folder listing alone:        %7.1f ms  (median of %d)\n", median(bare), kRuns);
    std::printf("listed as %d tiles, shown: %7.1f ms  (target <= 1000)  %s\n", kFiles, ms,
                ms <= 1000 ? "ok" : "MISSED");
    std::printf("tiles / listing:             %7.1f x\n", ms / median(bare));
    return ms <= 1000 ? 0 : 1;
}
