// Packages, each figure beside its anchor in the same run:
//  - the package zip of an album of 2,000 items (20 KB stored pictures) against `zip -q -6` of
//    the same members (target: at most 1.2x); both archives must list the same entries;
//  - merging that package into a catalogue of 50,000 items against merging it into one of
//    1,000 (target: at most 1.5x); both must end with 2,000 more items. Each merge runs in a
//    fresh process of its own, so that memory an earlier round freed favours neither side.
// Usage: qm_package_bench [items] [large catalogue]   (default 2000 50000)

#include "catalogue/copies/CopyTables.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/table/ClientDataSet.h"
#include "sharing/packages/PackageExport.h"
#include "sharing/packages/PackageImport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using platform::TClientDataSet;
namespace pk = sharing::packages;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A PNG of about 20 KB: grain that does not compress away.
QByteArray picture(quint32 seed)
{
    QImage img(100, 70, QImage::Format_RGB32);
    // The + 1 makes seed 0 start from state 1; from state 0 the three xorshift steps below would
    // yield nothing but zeros.
    quint32 x = seed * 2654435761u + 1;
    for (int y = 0; y < img.height(); ++y)
        for (int i = 0; i < img.width(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Each channel stays within a byte: red reaches at most 99 * 2 + 31 = 229, green 69 *
            // 3 + 31 = 238, and blue is the top eight bits of x.
            img.setPixel(i, y, qRgb(i * 2 + int(x & 31), y * 3 + int((x >> 8) & 31), int(x >> 24)));
        }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// The five tables of one catalogue with their files in one folder, used both for the album that is
// exported and for the catalogues it is merged into. cat is declared after the tables because it
// is initialised from them.
struct Tables {
    TClientDataSet items, headers, showHeaders, slides, sounds;
    pk::Catalogue cat{items, headers, showHeaders, slides, sounds};
    explicit Tables(const QString& folder)
    {
        catalogue::defineMediaItemTable(items);
        catalogue::defineMediaHeaderTable(headers);
        catalogue::defineShowHeaderTable(showHeaders);
        catalogue::defineSlideTable(slides);
        catalogue::defineSoundTable(sounds);
        items.SetFiltered(true);
        for (auto [t, name] : {std::pair{&items, "MediaD.cds"}, std::pair{&headers, "MediaH.cds"},
                               std::pair{&showHeaders, "H.cds"}, std::pair{&slides, "S.cds"},
                               std::pair{&sounds, "A.cds"}}) {
            // The file name is set here because addItems later calls SaveToFile without one.
            t->SetFileName(folder + "/" + name);
            t->CreateDataSet();
        }
        items.SetIndexFieldNames(catalogue::kMediaDIndex);
        headers.SetIndexFieldNames(catalogue::kMediaHIndex);
    }
    // Adds one header and count items that carry the same MediaList, which is what ties them to
    // the header. The paths contain the list name, so "Trip" and "Existing" items never share a
    // path.
    void addItems(const QString& list, int count, bool pictures)
    {
        headers.Append();
        headers.FieldByName("MediaType").SetAsString("P");
        headers.FieldByName("MediaList").SetAsString(list);
        headers.Post();
        for (int i = 0; i < count; ++i) {
            items.Append();
            items.FieldByName("MediaList").SetAsString(list);
            items.FieldByName("RecordType").SetAsString("P");
            items.FieldByName("Name").SetAsString(QStringLiteral("photo %1").arg(i));
            items.FieldByName("Path").SetAsString(
                QStringLiteral("/photos/%1/p%2.jpg").arg(list).arg(i));
            // The item number is the seed, so a given item gets the same picture in every run.
            if (pictures)
                items.FieldByName("Image").SetAsBytes(picture(quint32(i)));
            items.FieldByName("LastUpdated").SetAsString("12/15/26 10:30 PM");
            items.Post();
        }
        // The three show tables are saved too, although no records were added to them.
        for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds})
            t->SaveToFile();
    }
};

// The child's side: makes a catalogue of catalogueSize items in folder, merges the package and
// prints the milliseconds of the merge alone.
int mergeChild(const QString& folder, int catalogueSize, const QString& packageFolder,
               int expectAdded)
{
    // The folder has to exist before addItems saves the tables into it.
    QDir().mkpath(folder);
    Tables t(folder);
    t.addItems("Existing", catalogueSize, false);
    catalogue::copies::CopyTables copies;
    const int before = t.items.RecordCount();
    // The clock starts once the catalogue is built and saved, and it is read before the count is
    // checked, so neither is part of the figure.
    const auto start = Clock::now();
    pk::mergePackage(copies, t.cat, pk::PackageFiles::of(packageFolder, "PKG1"),
                     QDateTime::currentDateTime());
    const double ms = msSince(start);
    // Merging 2,000 items into a catalogue of 1,000 has to leave 3,000 records; any other number
    // fails the round through the exit code.
    if (t.items.RecordCount() != before + expectAdded) {
        std::fprintf(stderr, "merge added %d, not %d\n", t.items.RecordCount() - before,
                     expectAdded);
        return 1;
    }
    // The parent parses the child's whole standard output as one number, so nothing else may be
    // printed there; messages go to stderr.
    std::printf("%.3f\n", ms);
    return 0;
}

// Runs this same program again with --merge and returns the milliseconds it prints. The argument
// order must match what main passes on to mergeChild. A failed round ends the whole benchmark.
double mergeInto(const QString& folder, int catalogueSize, const QString& packageFolder,
                 int expectAdded)
{
    QProcess child;
    // The child's error messages pass straight through to this process's stderr, while its
    // standard output stays captured for the figure.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--merge", folder, QString::number(catalogueSize), packageFolder,
                 QString::number(expectAdded)});
    // The -1 lifts QProcess's default limit of 30 seconds, as building the large catalogue counts
    // towards the wait. The exit status is checked before the exit code, which means nothing after
    // a crash.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "the merge round failed\n");
        std::exit(1);
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Six arguments are the program name, the flag and the four values from mergeInto. This has to
    // come before the counts are read, or "--merge" would be taken as an item count.
    if (argc == 6 && QByteArray(argv[1]) == "--merge")
        return mergeChild(argv[2], atoi(argv[3]), argv[4], atoi(argv[5]));
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    // The large catalogue is never smaller than the 1,000 items it is compared with.
    const int large = argc > 2 ? std::max(1000, atoi(argv[2])) : 50000;
    QTemporaryDir dir;
    const QString exportFolder = dir.filePath("Export") + "/";
    QDir().mkpath(exportFolder);
    Tables source(dir.path());
    source.addItems("Trip", count, true);
    catalogue::copies::CopyTables copies;
    // The package is made once, outside any timing; its folder then feeds both the zip rounds and
    // every merge.
    pk::createPackage(copies, source.cat, exportFolder, "PKG1",
                      {*pk::albumEntries(source.cat, "Trip")});
    const QString folder = exportFolder + "PKG1/";
    const pk::PackageFiles files = pk::PackageFiles::of(folder, "PKG1");

    std::vector<double> zipMs, oursMs;
    const QString anchorZip = dir.filePath("anchor.zip");
    for (int round = 0; round < 5; ++round) {
        // zip updates an archive that already exists, so without the removal later rounds would do
        // different work from the first.
        QFile::remove(anchorZip);
        auto t = Clock::now();
        // -j stores the bare file names without their folders. The header file comes before the
        // detail file because the listings are compared below in archive order.
        QProcess::execute("zip", {"-q", "-6", "-j", anchorZip, files.albHdr, files.albDtl});
        zipMs.push_back(msSince(t));
        t = Clock::now();
        pk::ZipPackage(folder, "PKG1");
        oursMs.push_back(msSince(t));
    }
    QProcess list;
    list.start("unzip", {"-Z1", anchorZip});
    list.waitForFinished();
    const QByteArray anchorNames = list.readAllStandardOutput();
    list.start("unzip", {"-Z1", files.zip});
    list.waitForFinished();
    // The listings are compared byte for byte, so names and their order must both match. The
    // anchor's output was read before the same QProcess was started again.
    if (anchorNames != list.readAllStandardOutput()) {
        std::fprintf(stderr, "the archives list different entries\n");
        return 1;
    }
    // Of five sorted samples, index 2 is the median, so one slow round doesn't move the ratio.
    std::sort(zipMs.begin(), zipMs.end());
    std::sort(oursMs.begin(), oursMs.end());
    std::printf("package zip of %d items (%lld KB of members): zip -q -6 %.0f ms, ZipPackage %.0f "
                "ms, ratio %.2f (target <= 1.2)\n",
                count,
                qlonglong((QFileInfo(files.albDtl).size() + QFileInfo(files.albHdr).size()) / 1024),
                zipMs[2], oursMs[2], oursMs[2] / zipMs[2]);

    // Each round gets a new folder, such as small0 or big2, so every merge meets a catalogue
    // without the package. Small and large alternate, which spreads a drift in machine speed over
    // both.
    std::vector<double> small, big;
    for (int round = 0; round < 3; ++round) {
        small.push_back(
            mergeInto(dir.filePath(QStringLiteral("small%1").arg(round)), 1000, folder, count));
        big.push_back(
            mergeInto(dir.filePath(QStringLiteral("big%1").arg(round)), large, folder, count));
    }
    // Three rounds each, so index 1 is the median: medians of 200 ms and 260 ms would print a
    // ratio of 1.30.
    std::sort(small.begin(), small.end());
    std::sort(big.begin(), big.end());
    std::printf(
        "merging %d items: into 1,000 %.0f ms, into %d %.0f ms, ratio %.2f (target <= 1.5)\n",
        count, small[1], large, big[1], big[1] / small[1]);
    return 0;
}
