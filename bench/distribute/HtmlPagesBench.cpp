// HTML thumbnail pages of a folder of JPEGs at 100 x 80 against `vipsthumbnail -s 100x80` making
// the same thumbnails, measured in the same run (target: at most 1.5x). Both sides must make one
// thumbnail per picture, of the same size, before the figures print.
// Usage: qm_html_pages_bench [count]   (default 1000 JPEGs of 1600 x 1200)

#include "sharing/distribute/HtmlBuild.h"

#include "PhotoFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::msSince;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    const QString src = dir.filePath("src");
    const QStringList files = bench::writePhotoFolder(src, dir.path(), count, 6, 1600, 1200);

    const QString vipsOut = dir.filePath("vips");
    std::vector<double> vipsMs, usMs;
    sharing::distribute::HtmlResult result;
    for (int round = 0; round < 3; ++round) {
        QDir(vipsOut).removeRecursively();
        QDir().mkpath(vipsOut);
        auto t = Clock::now();
        QProcess::execute("vipsthumbnail",
                          QStringList{"-s", "100x80", "-o", vipsOut + "/_%s.jpg"} << files);
        vipsMs.push_back(msSince(t));
        sharing::distribute::HtmlRun run;
        run.pictures = files;
        run.firstPage = dir.filePath("site/index.htm");
        run.box = {100, 80};
        run.perRow = 5;
        run.perCol = 6;
        run.page.title = "Bench";
        QDir().mkpath(dir.filePath("site"));
        t = Clock::now();
        result = sharing::distribute::buildPages(run);
        usMs.push_back(msSince(t));
    }
    const int vipsCount = int(QDir(vipsOut).entryList(QDir::Files).size());
    const QSize vipsSize = QImageReader(vipsOut + "/_photo00000.jpg").size();
    const QSize ourSize = QImageReader(result.thumbFiles.value(0)).size();
    if (result.thumbs != count || vipsCount != count || vipsSize != ourSize) {
        std::fprintf(stderr, "thumbnails differ: ours %d (%dx%d), vips %d (%dx%d)\n", result.thumbs,
                     ourSize.width(), ourSize.height(), vipsCount, vipsSize.width(),
                     vipsSize.height());
        return 1;
    }
    // The zip of the pages, their thumbnails and pictures against `zip -r` of the same files.
    std::vector<double> zipMs, ourZipMs;
    const QString anchorZip = dir.filePath("anchor.zip"), ourZip = dir.filePath("ours.zip");
    for (int round = 0; round < 3; ++round) {
        QFile::remove(anchorZip);
        auto t = Clock::now();
        QProcess zip;
        zip.setWorkingDirectory(dir.path());
        zip.start("zip", {"-q", "-r", anchorZip, "site", "src"});
        zip.waitForFinished(-1);
        zipMs.push_back(msSince(t));
        t = Clock::now();
        sharing::distribute::zipPages(ourZip, result.zip);
        ourZipMs.push_back(msSince(t));
    }
    std::sort(zipMs.begin(), zipMs.end());
    std::sort(ourZipMs.begin(), ourZipMs.end());
    std::sort(vipsMs.begin(), vipsMs.end());
    std::sort(usMs.begin(), usMs.end());
    std::printf("HTML pages of %d JPEGs 1600x1200 at 100x80 (%d pages): vipsthumbnail %.0f ms, "
                "pages %.0f ms, ratio %.2f (target <= 1.5)\n",
                count, result.pages, vipsMs[1], usMs[1], usMs[1] / vipsMs[1]);
    std::printf("zip of the pages, thumbnails and pictures (%zu files): zip -r %.0f ms, zip of the "
                "pages %.0f ms, ratio %.2f (target <= 1.5)\n",
                result.zip.size(), zipMs[1], ourZipMs[1], ourZipMs[1] / zipMs[1]);
    return 0;
}
