// Backup and restore of the seven catalogue tables with an item table of about 1 GB, each
// beside `cp` of the same seven files measured in the same run (targets: backup at most 1.5x,
// restore at most 2x). Every copy is read back and compared with its source, row by row and
// picture by picture, before the clock runs.
// Usage: qm_backup_bench [runs] [folder] [MB]   (default 3 runs in a temporary folder ("" too), an
// item table of 1000 MB; needs four times that free)

#include "catalogue/backup/BackupTables.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/OptionsTable.h"
#include "catalogue/tables/ShowTables.h"
#include "sharing/mail/MailTables.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using platform::TClientDataSet;

namespace {

using Clock = std::chrono::steady_clock;

double timeMs(const std::function<void()>& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Range {
    double low = 1e300, high = 0;
    void add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// A PNG of noise that does not compress: 512 x 512 is about 0.8 MB.
QByteArray noisePng(quint32 seed)
{
    QImage img(512, 512, QImage::Format_RGB32);
    quint32 x = seed * 2654435761u + 1;
    for (int y = 0; y < img.height(); ++y)
        for (int i = 0; i < img.width(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            img.setPixel(i, y, x);
        }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

struct Table {
    std::function<void(TClientDataSet&)> define;
    QString live, backupName;
};

// The seven tables as the program names them, under root.
std::vector<Table> sevenTables(const QString& root)
{
    const QString shows = root + "/SlideShow/";
    return {{catalogue::defineMediaItemTable, root + "/MediaD.cds", "MediaD.CDS"},
            {catalogue::defineMediaHeaderTable, root + "/MediaH.cds", "MediaH.CDS"},
            {catalogue::defineOptionsTable, root + "/Options.cds", "Options.CDS"},
            {sharing::mail::defineEMailCfgTable, root + "/EMailCfg.cds", "EMailCfg.CDS"},
            {catalogue::defineShowHeaderTable, shows + "SlideShowsHDR.cds", "SlideShowsHDR.CDS"},
            {catalogue::defineSlideTable, shows + "SlideShows.cds", "SlideShows.CDS"},
            {catalogue::defineSoundTable, shows + "SlideShowsAUD.cds", "SlideShowsAUD.CDS"}};
}

// Fills every text field of a new row.
void fillRow(TClientDataSet& t, int n)
{
    for (const platform::TFieldDef& d : t.FieldDefs())
        if (d.DataType == platform::FieldType::String)
            t.FieldByName(d.Name).SetAsString(
                QStringLiteral("%1 %2").arg(d.Name).arg(n).left(std::max(1, d.Size)));
}

void makeTables(const QString& root, qint64 itemBytes)
{
    QDir().mkpath(root + "/SlideShow");
    std::vector<QByteArray> pictures;
    for (quint32 i = 0; i < 4; ++i)
        pictures.push_back(noisePng(i));
    for (const Table& spec : sevenTables(root)) {
        TClientDataSet t;
        spec.define(t);
        t.SetFileName(spec.live);
        t.CreateDataSet();
        const bool items = spec.backupName == QLatin1String("MediaD.CDS");
        qint64 written = 0;
        for (int n = 0; items ? written < itemBytes : n < 20; ++n) {
            t.Append();
            fillRow(t, n);
            if (items) {
                const QByteArray& p = pictures[size_t(n) % pictures.size()];
                t.FieldByName("Image").SetAsBytes(p);
                written += p.size();
            }
            t.Post();
            if (n % 100 == 99)
                t.SaveToFile();
        }
        t.SaveToFile();
    }
}

// The program's table objects, open on their live files.
struct LiveTables {
    std::vector<std::unique_ptr<TClientDataSet>> objects;
    std::vector<catalogue::BackupTable> tables;
    explicit LiveTables(const QString& root)
    {
        for (const Table& spec : sevenTables(root)) {
            auto t = std::make_unique<TClientDataSet>();
            spec.define(*t);
            t->SetFileName(spec.live);
            t->Open();
            tables.push_back({t.get(), spec.live, spec.backupName, spec.backupName, {}, true});
            objects.push_back(std::move(t));
        }
    }
};

// True when the two files hold the same rows, values and pictures.
bool sameRows(const std::function<void(TClientDataSet&)>& define, const QString& a,
              const QString& b)
{
    TClientDataSet x, y;
    define(x);
    define(y);
    const auto open = [](TClientDataSet& t, const QString& path) {
        t.SetReadOnly(true);
        t.SetFileName(path);
        t.Open();
    };
    open(x, a);
    open(y, b);
    if (x.RecordCount() != y.RecordCount() || x.RecordCount() == 0)
        return false;
    for (x.First(), y.First(); !x.Eof(); x.Next(), y.Next())
        for (const platform::TFieldDef& d : x.FieldDefs())
            if (d.DataType == platform::FieldType::Graphic
                    ? x.FieldByName(d.Name).AsBytes() != y.FieldByName(d.Name).AsBytes()
                    : x.FieldByName(d.Name).AsString() != y.FieldByName(d.Name).AsString())
                return false;
    return true;
}

bool sameFiles(const QString& a, const QString& b)
{
    return QProcess::execute(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b}) == 0;
}

void cp(const QStringList& files, const QString& target)
{
    if (QProcess::execute(QStringLiteral("cp"), files + QStringList{target}) != 0)
        qFatal("cp failed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir tmp;
    const QString given = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString dir = given.isEmpty() ? tmp.path() : given;
    const QString root = dir + "/data", ours = dir + "/backup", theirs = dir + "/cp-backup";
    for (const QString& f : {root, ours, theirs})
        QDir().mkpath(f);
    std::printf("Making the tables...\n");
    // 1 GB by default, under the table files' cap.
    const qint64 megabytes = argc > 3 ? std::clamp(atoi(argv[3]), 1, 1000) : 1000;
    makeTables(root, megabytes * 1000 * 1000);
    const auto specs = sevenTables(root);
    QStringList liveFiles, ourCopies, theirCopies;
    for (const Table& t : specs) {
        liveFiles << t.live;
        ourCopies << ours + "/" + t.backupName;
        theirCopies << theirs + "/" + QFileInfo(t.live).fileName();
    }
    std::printf("MediaD.cds: %.0f MB\n", double(QFileInfo(specs[0].live).size()) / 1e6);

    const auto yes = [](const QString&) { return true; };
    LiveTables live(root);

    // Same result first: each copy holds its table's rows; cp's copies are the files.
    catalogue::BackupTables(ours, live.tables, yes);
    cp(liveFiles, theirs);
    for (size_t i = 0; i < specs.size(); ++i)
        if (!sameRows(specs[i].define, specs[i].live, ourCopies[int(i)]) ||
            !sameFiles(specs[i].live, theirCopies[int(i)]))
            qFatal("the copies of %s differ", qPrintable(specs[i].backupName));

    Range backup, backupCp;
    for (int r = 0; r < runs; ++r) {
        backup.add(timeMs([&] { catalogue::BackupTables(ours, live.tables, yes); }));
        backupCp.add(timeMs([&] { cp(liveFiles, theirs); }));
    }
    std::printf("Backup of the seven tables: ours %.0f-%.0f ms, cp %.0f-%.0f ms, ratio of best "
                "%.2fx (target <= 1.5x)\n",
                backup.low, backup.high, backupCp.low, backupCp.high, backup.low / backupCp.low);

    // Restore: our copies back over the live files, against cp of the same copies.
    const auto restoreCp = [&] {
        for (int i = 0; i < liveFiles.size(); ++i)
            cp({ourCopies[i]}, liveFiles[i]);
    };
    catalogue::RestoreTables(ours, live.tables, yes);
    for (size_t i = 0; i < specs.size(); ++i)
        if (!sameRows(specs[i].define, ourCopies[int(i)], specs[i].live))
            qFatal("the restored %s differs from its copy", qPrintable(specs[i].backupName));
    Range restore, restoreAnchor;
    for (int r = 0; r < runs; ++r) {
        restore.add(timeMs([&] { catalogue::RestoreTables(ours, live.tables, yes); }));
        live.objects.clear(); // cp writes under the tables' feet: closed first, opened after
        restoreAnchor.add(timeMs(restoreCp));
        live = LiveTables(root);
    }
    std::printf("Restore of the seven tables: ours %.0f-%.0f ms, cp %.0f-%.0f ms, ratio of best "
                "%.2fx (target <= 2x)\n",
                restore.low, restore.high, restoreAnchor.low, restoreAnchor.high,
                restore.low / restoreAnchor.low);
    return 0;
}
