// The batch list's copy run against `cp` of the same files into an empty folder, measured in
// the same run (target: at most 1.5x). Both copies are compared byte for byte before the
// figures print.
// Usage: qm_batch_copy_bench [count]   (default 2000 JPEGs of 800 x 600)

#include "sharing/distribute/BatchFiles.h"

#include "PhotoFolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::msSince;

// Names go into the hash along with the contents, and QDir::Name fixes the order, so two folders
// give the same digest when the same names hold the same bytes. A file that can't be opened ends
// the run with an empty array.
QByteArray digestOf(const QString& folder)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile f(folder + "/" + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        h.addData(name.toUtf8());
        h.addData(f.readAll());
    }
    return h.result();
}

// Leaves the folder existing but empty. Only the folder is reset; the system's file cache is not
// touched.
void dropCaches(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that atoi can't read gives 0, which becomes 1, so files.first() below has an entry.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString src = dir.filePath("src");
    const QStringList files = bench::writePhotoFolder(src, dir.path(), count, 8, 800, 600);
    const QString viaCp = dir.filePath("cp"), viaUs = dir.filePath("us");
    std::vector<double> cpMs, usMs;
    for (int round = 0; round < 3; ++round) {
        dropCaches(viaCp);
        auto t = Clock::now();
        // execute() blocks until cp exits, so the figure includes starting the process. The folder
        // goes last, as cp's destination.
        QProcess::execute("cp", QStringList{} << files << viaCp);
        cpMs.push_back(msSince(t));
        dropCaches(viaUs);
        t = Clock::now();
        const auto r = sharing::distribute::copyPictures(files, viaUs);
        usMs.push_back(msSince(t));
        if (r.copied != count) {
            std::fprintf(stderr, "copied %d of %d\n", r.copied, count);
            return 1;
        }
    }
    // Each round empties both folders first, so this compares the copies of the third round.
    if (digestOf(viaCp) != digestOf(viaUs)) {
        std::fprintf(stderr, "the two copies differ\n");
        return 1;
    }
    // With three sorted samples, index 1 is the median: 90, 70, 80 gives 80.
    std::sort(cpMs.begin(), cpMs.end());
    std::sort(usMs.begin(), usMs.end());
    std::printf("batch copy of %d JPEGs (%lld KB each): cp %.0f ms, batch copy %.0f ms, "
                "ratio %.2f (target <= 1.5)\n",
                count, qlonglong(QFileInfo(files.first()).size() / 1024), cpMs[1], usMs[1],
                usMs[1] / cpMs[1]);
    return 0;
}
