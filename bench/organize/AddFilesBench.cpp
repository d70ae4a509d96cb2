// Adding files to a list, each figure beside its anchor measured in the same run:
//  - a batch of adds that saves after every file (every added file on disk at once) against
//    the same appends with one save at the end, for music items (text only) and for photos
//    with a 1024 x 683 stored picture;
//  - the cost of an add (with its save) late in a batch against one early in it (target: the
//    1,000th at most 1.5x the 10th);
//  - one add of a 24-megapixel JPEG (decoded small, reduced, stored, saved) into an album of
//    300 items against `vipsthumbnail --size 1024` writing a PNG of it (target <= 1.5x).
// Both sides write the same rows: the row counts on disk are compared before figures print.
// Usage: qm_organize_bench [folder]   (default: a temporary folder)

#include "catalogue/organize/AddFile.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/image/StoredPicture.h"
#include "platform/table/ClientDataSet.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using catalogue::organize::AddFileToList;
using catalogue::organize::NewItem;
using catalogue::organize::newItemFor;
using platform::TClientDataSet;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A photo-like picture: smooth shades with fine grain, so its PNG neither vanishes nor bloats.
QImage photoLike(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 x = 2463534242u;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const int g = int(x & 7);
            img.setPixel(i, y, qRgb((i * 255 / w + g) & 255, (y * 255 / h + g) & 255, 128 + g));
        }
    return img;
}

void openEmpty(TClientDataSet& t, const QString& path)
{
    catalogue::defineMediaItemTable(t);
    t.SetFileName(path);
    t.CreateDataSet();
    t.SetIndexFieldNames(QLatin1String(catalogue::kMediaDIndex));
}

int rowsOnDisk(const QString& path)
{
    TClientDataSet t;
    catalogue::defineMediaItemTable(t);
    t.SetFileName(path);
    t.Open();
    return t.RecordCount();
}

NewItem itemFor(int i, const char* listType)
{
    return newItemFor(QStringLiteral("/home/user/Pictures/file%1.jpg").arg(i), "Album", listType,
                      '/', QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
}

// The same appends with one save after the last.
void appendOnly(TClientDataSet& t, const NewItem& n, const QImage& picture)
{
    t.Append();
    const std::pair<const char*, QString> fields[] = {{"MediaList", n.MediaList},
                                                      {"RecordType", n.RecordType},
                                                      {"Name", n.Name},
                                                      {"Description", n.Description},
                                                      {"Path", n.Path},
                                                      {"IconPath", n.IconPath},
                                                      {"Priority", n.Priority},
                                                      {"Group", n.Group},
                                                      {"Type", n.Type},
                                                      {"SearchWord", n.SearchWord},
                                                      {"SearchWord2", n.SearchWord2},
                                                      {"Comments", n.Comments},
                                                      {"LastUpdated", n.LastUpdated}};
    for (const auto& [f, v] : fields)
        t.FieldByName(QLatin1String(f)).SetAsString(v);
    if (!picture.isNull())
        t.FieldByName("Image").SetAsImage(picture);
    t.Post();
}

struct Batch {
    double ms = 0;
    std::vector<double> perAdd;
};

Batch savePerFile(const QString& path, int n, const char* listType, const QImage& picture)
{
    TClientDataSet t;
    openEmpty(t, path);
    Batch b;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        const auto one = Clock::now();
        AddFileToList(t, itemFor(i, listType), picture);
        b.perAdd.push_back(msSince(one));
    }
    b.ms = msSince(start);
    return b;
}

Batch saveAtEnd(const QString& path, int n, const char* listType, const QImage& picture)
{
    TClientDataSet t;
    openEmpty(t, path);
    Batch b;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i)
        appendOnly(t, itemFor(i, listType), picture);
    t.SaveToFile();
    b.ms = msSince(start);
    return b;
}

bool compare(const char* title, const QString& dir, int n, const char* listType,
             const QImage& picture)
{
    const QString a = dir + "/" + listType + "-each.cds";
    const QString b = dir + "/" + listType + "-end.cds";
    const Batch each = savePerFile(a, n, listType, picture);
    const Batch end = saveAtEnd(b, n, listType, picture);
    if (rowsOnDisk(a) != n || rowsOnDisk(b) != n) {
        std::printf("%s: the two sides wrote different rows (%d, %d)\n", title, rowsOnDisk(a),
                    rowsOnDisk(b));
        return false;
    }
    std::printf("%s, %d adds\n", title, n);
    std::printf("  one save at the end (anchor)  %9.1f ms  %7.3f ms per add\n", end.ms, end.ms / n);
    std::printf("  a save after every add        %9.1f ms  %7.3f ms per add   ratio %.2f\n",
                each.ms, each.ms / n, each.ms / end.ms);
    {
        std::vector<double> sorted = each.perAdd;
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "  a save after every add, per add: median %.3f ms, 90th %.3f ms, max %.3f ms\n",
            sorted[sorted.size() / 2], sorted[sorted.size() * 9 / 10], sorted.back());
    }
    if (n >= 100) {
        // Around the 10th add against the last ones.
        const auto early = std::vector<double>(each.perAdd.begin(), each.perAdd.begin() + 20);
        const auto late = std::vector<double>(each.perAdd.end() - 20, each.perAdd.end());
        std::printf("  add with its save: adds 1-20 median %.3f ms, adds %d-%d median %.3f ms"
                    "   ratio %.2f (target <= 1.5)\n",
                    median(early), n - 19, n, median(late), median(late) / median(early));
    }
    return true;
}

bool vipsThumbnail(const QString& photo, const QString& out)
{
    QProcess p;
    p.start("vipsthumbnail", {photo, "--size", "1024", "-o", out + "[compression=1]"});
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One add of a large photo into an album that already holds items, the way Open adds it.
bool oneLargeAdd(const QString& dir)
{
    const QString photo = dir + "/photo24mp.jpg";
    if (!photoLike(6000, 4000).save(photo, "JPG", 90)) {
        std::printf("cannot write %s\n", qPrintable(photo));
        return false;
    }
    const QString table = dir + "/one-add.cds";
    TClientDataSet t;
    openEmpty(t, table);
    const QImage small = photoLike(1024, 683);
    for (int i = 0; i < 300; ++i)
        AddFileToList(t, itemFor(i, "Photo"), small);
    std::vector<double> ours, theirs;
    QSize ourSize, theirSize;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        const auto picture = platform::image::decodeFileForStorage(photo);
        if (!picture.ok())
            return false;
        AddFileToList(t, newItemFor(photo, "Album", "Photo", '/', QDateTime::currentDateTime()),
                      picture.image);
        ours.push_back(msSince(start));
        ourSize = t.FieldByName("Image").AsImage().size();
        const QString out = dir + QStringLiteral("/vips%1.png").arg(run);
        start = Clock::now();
        if (!vipsThumbnail(photo, out)) {
            std::printf("vipsthumbnail failed (is libvips-tools installed?)\n");
            return false;
        }
        theirs.push_back(msSince(start));
        theirSize = QImageReader(out).size();
    }
    if (ourSize != theirSize) {
        std::printf("different results: ours %dx%d, vips %dx%d\n", ourSize.width(),
                    ourSize.height(), theirSize.width(), theirSize.height());
        return false;
    }
    std::printf("One add of a 6000 x 4000 JPEG into an album of 300 items (stored %dx%d)\n",
                ourSize.width(), ourSize.height());
    std::printf("  vipsthumbnail --size 1024 to PNG (anchor)  median %8.1f ms\n", median(theirs));
    std::printf("  decode, reduce, store and save             median %8.1f ms   ratio %.2f "
                "(target <= 1.5)\n",
                median(ours), median(ours) / median(theirs));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    bool ok = compare("Music items (text only)", dir, 1000, "Music", QImage());
    ok =
        compare("Photo items with a 1024 x 683 picture", dir, 300, "Photo", photoLike(1024, 683)) &&
        ok;
    ok = oneLargeAdd(dir) && ok;
    return ok ? 0 : 1;
}
