// Table engine speed, each figure beside its anchor measured in the same run:
//  - 1,000 appends + one save to a table bound to a file against one `sqlite3` process inserting
//    the same rows into a copy of the same file in one transaction (target: within 2x), with
//    rows of text only and with a 20 KB picture each;
//  - a whole album of about 1 GB (5,000 rows with 200 KB pictures): Open against `cat` of the
//    same file (target: within 1.2x), and reading every picture through its field against `cat`
//    (target: within 3x) with the memory it leaves held (bounded: pictures are not kept);
//  - a catalogue of 1,000 against 10,000 rows with 200 KB pictures (2 GB, past the old 1 GiB cap):
//    open + the first screen of pictures, adding the 10,000th row + save, editing + save, exit
//    encryption of the file, and the memory held after opening (cost linear or better, memory
//    bounded by what is shown);
//  - Locate over 10,000 rows (target: under 1 ms).
// Usage: qm_table_bench [folder]   (default: a temporary folder; needs about 3.5 GB free)

#include "encryption/AESObj.h"
#include "platform/table/ClientDataSet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using platform::FieldType;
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

double timeMs(const std::function<void()>& f)
{
    const auto start = Clock::now();
    f();
    return msSince(start);
}

// A picture of noise: its PNG does not compress (256 x 256: about 200 KB).
QByteArray noisePng(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    quint32 x = 2463534242u;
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

void runQuiet(const QString& program, const QStringList& args);

void defineItems(TClientDataSet& t)
{
    t.SetFieldDefs({{"ID", FieldType::AutoInc, 0},
                    {"MediaList", FieldType::String, 50},
                    {"Name", FieldType::String, 50},
                    {"Path", FieldType::String, 200},
                    {"Image", FieldType::Graphic, 0},
                    {"LastUpdated", FieldType::String, 25}});
}

void appendItem(TClientDataSet& t, int n, const QByteArray& png)
{
    t.Append();
    t.FieldByName("MediaList").SetAsString(QStringLiteral("Album %1").arg(n % 50));
    t.FieldByName("Name").SetAsString(QStringLiteral("photo %1").arg(n, 5, 10, QLatin1Char('0')));
    t.FieldByName("Path").SetAsString(QStringLiteral("/home/user/Pictures/photo%1.jpg").arg(n));
    if (!png.isEmpty())
        t.FieldByName("Image").SetAsBytes(png);
    t.FieldByName("LastUpdated").SetAsString(QStringLiteral("2024030514709"));
    t.Post();
}

// A table of `rows` rows bound to path, saved once.
void buildTable(TClientDataSet& t, const QString& path, int rows, const QByteArray& png)
{
    defineItems(t);
    t.SetIndexFieldNames(QStringLiteral("MediaList;Name"));
    t.SetFileName(path);
    t.CreateDataSet();
    for (int i = 0; i < rows; ++i) {
        appendItem(t, i, png);
        if (i % 500 == 499)
            t.SaveToFile(); // saved pictures are not kept: building holds few at a time
    }
    t.SaveToFile();
}

// Resident memory of this process now, in MB.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / 1e6 : 0;
}

// `cat` of the file into /dev/null: the bytes any reader of the whole file must move.
double catMs(const QString& path)
{
    return timeMs([&] { runQuiet(QStringLiteral("cat"), {path}); });
}

// The bytes `cat` gives for path, counted once, to check it reads the same bytes we do.
qint64 catBytes(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("cat"), {path});
    qint64 n = 0;
    while (p.waitForReadyRead(-1))
        n += p.readAllStandardOutput().size();
    p.waitForFinished(-1);
    return n + p.readAllStandardOutput().size();
}

// Alternates the two tables round by round so that drift in the disk's speed hits both alike.
std::pair<double, double> alternate(TClientDataSet& small, TClientDataSet& large, int rounds,
                                    const std::function<void(TClientDataSet&, int)>& op)
{
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(timeMs([&] { op(small, i); }));
        b.push_back(timeMs([&] { op(large, i); }));
    }
    return {median(a), median(b)};
}

void printPair(const char* title, int rounds, std::pair<double, double> ms)
{
    std::printf("%s (median of %d)\n", title, rounds);
    std::printf("  table of 1,000 rows       %8.2f ms\n", ms.first);
    std::printf("  table of 10,000 rows      %8.2f ms   ratio %.2f (target <= 10: linear or "
                "better)\n",
                ms.second, ms.second / ms.first);
}

// Open, then the pictures of a first screen of tiles (24), as the Organize tab shows them.
double openFirstScreen(const QString& path, qint64 pictureBytes, double* heldMb)
{
    const double before = residentMb();
    TClientDataSet t;
    const double ms = timeMs([&] {
        defineItems(t);
        t.SetFileName(path);
        t.Open();
        t.First();
        for (int r = 0; r < 24 && !t.Eof(); ++r, t.Next())
            if (t.FieldByName("Image").AsBytes().size() != pictureBytes)
                std::printf("unexpected picture size\n");
    });
    *heldMb = residentMb() - before;
    return ms;
}

// What exit encryption does with each table: the whole file through the cipher.
void benchExitEncryption(const QString& smallPath, const QString& largePath)
{
    encryption::TAESEncryption cipher;
    cipher.setKey(QStringLiteral("0123456789abcdef"));
    const int rounds = 3;
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(timeMs([&] { cipher.EncryptFileW(smallPath, smallPath + ".enc"); }));
        b.push_back(timeMs([&] { cipher.EncryptFileW(largePath, largePath + ".enc"); }));
    }
    const double bytes = double(QFile(smallPath + ".enc").size()),
                 largeBytes = double(QFile(largePath + ".enc").size());
    printPair("Exit encryption of the table file (EncryptFileW)", rounds, {median(a), median(b)});
    std::printf("  files %.0f MB and %.0f MB: %.0f and %.0f MB/s\n", bytes / 1e6, largeBytes / 1e6,
                bytes / 1e3 / median(a), largeBytes / 1e3 / median(b));
    QFile::remove(smallPath + ".enc");
    QFile::remove(largePath + ".enc");
}

void benchCatalogue(const QString& dir, const QByteArray& png, TClientDataSet& large)
{
    TClientDataSet small;
    const QString smallPath = dir + "/small.cds", largePath = dir + "/large.cds";
    buildTable(small, smallPath, 999, png);
    const auto build = Clock::now();
    buildTable(large, largePath, 9999, png);
    std::printf("  (built the 10,000-row table, %.0f MB, in %.1f s)\n",
                QFile(largePath).size() / 1e6, msSince(build) / 1000);
    const int rounds = 7;
    std::vector<double> a, b;
    double heldSmall = 0, heldLarge = 0;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(openFirstScreen(smallPath, png.size(), &heldSmall));
        b.push_back(openFirstScreen(largePath, png.size(), &heldLarge));
    }
    printPair("Open + the first screen's 24 pictures", rounds, {median(a), median(b)});
    std::printf("  memory held while open: %.1f MB vs %.1f MB (bounded by what is shown)\n",
                heldSmall, heldLarge);
    printPair("Adding the 1,000th / 10,000th row with a 200 KB picture + save", 1,
              alternate(small, large, 1, [&](TClientDataSet& t, int i) {
                  appendItem(t, 100000 + i, png);
                  t.SaveToFile();
              }));
    std::printf("  rows now: %d and %d\n", small.RecordCount(), large.RecordCount());
    const int saves = 31;
    printPair("Post + save of one more row with a 200 KB picture", saves,
              alternate(small, large, saves, [&](TClientDataSet& t, int i) {
                  appendItem(t, 200000 + i, png);
                  t.SaveToFile();
              }));
    printPair("Edit + post + save of one row's text (the row holds a 200 KB picture)", saves,
              alternate(small, large, saves, [&](TClientDataSet& t, int i) {
                  t.First();
                  t.Edit();
                  t.FieldByName("LastUpdated").SetAsString(QString::number(i));
                  t.Post();
                  t.SaveToFile();
              }));
    small.Close();
}

// The anchor's script: the rows appendItem gives, with the row ids and IDs the table gives them,
// and the same next ID and next row id, made by one statement in one transaction with the same
// journal and sync settings as the table's connection. The picture is read once from a file.
QString insertScript(int firstId, int rows, const QString& pictureFile)
{
    const QString first = QString::number(firstId), count = QString::number(rows);
    const QString picture =
        pictureFile.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("(SELECT b FROM pic)");
    return "PRAGMA journal_mode=DELETE;\nPRAGMA synchronous=FULL;\nBEGIN;\n"
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           count + " - 1),\n  pic(b) AS MATERIALIZED (SELECT readfile('" + pictureFile +
           "'))\nINSERT INTO data(rowid, \"ID\", \"MediaList\", \"Name\", \"Path\", \"Image\", "
           "\"LastUpdated\")\n  SELECT " +
           first + " + i, " + first +
           " + i, 'Album ' || (i % 50), printf('photo %05d', i),\n"
           "    '/home/user/Pictures/photo' || i || '.jpg', " +
           picture + ", '2024030514709' FROM n;\nUPDATE meta SET value = " + first + " + " + count +
           " WHERE key IN ('next_id', 'next_rowid');\nCOMMIT;\n";
}

// Runs a program to its end, its output thrown away.
void runQuiet(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
}

QByteArray sqliteOutput(const QString& file, const QString& sql)
{
    QProcess p;
    p.start("sqlite3", {"-readonly", file, ".mode quote", sql});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

void benchAppends(const QString& dir, const QByteArray& thumbnail)
{
    const int rows = 1000, baseRows = 10;
    const QString base = dir + "/append-base.cds", ours = dir + "/append-ours.cds",
                  anchor = dir + "/append-anchor.cds", script = dir + "/append.sql",
                  picture = dir + "/append.png";
    {
        TClientDataSet t;
        buildTable(t, base, baseRows, thumbnail);
    }
    {
        QFile f(picture);
        f.open(QIODevice::WriteOnly);
        f.write(thumbnail);
        QFile s(script);
        s.open(QIODevice::WriteOnly);
        s.write(
            insertScript(baseRows + 1, rows, thumbnail.isEmpty() ? QString() : picture).toUtf8());
    }
    const auto fresh = [&](const QString& copy) {
        QFile::remove(copy);
        QFile::copy(base, copy);
    };
    const auto runOurs = [&]() {
        fresh(ours);
        TClientDataSet t;
        defineItems(t);
        t.SetFileName(ours);
        t.Open();
        const double ms = timeMs([&] {
            for (int i = 0; i < rows; ++i)
                appendItem(t, i, thumbnail);
            t.SaveToFile();
        });
        t.Close();
        return ms;
    };
    const auto runAnchor = [&]() {
        fresh(anchor);
        return timeMs([&] { runQuiet("sqlite3", {anchor, ".read '" + script + "'"}); });
    };
    runOurs();
    runAnchor();
    // Everything a save writes: every row with its row id, and the meta records.
    for (const char* sql : {"SELECT rowid, * FROM data ORDER BY rowid", "SELECT * FROM meta"}) {
        const QByteArray got = sqliteOutput(ours, sql);
        if (got != sqliteOutput(anchor, sql) || got.isEmpty()) {
            std::printf("the table and sqlite3 wrote different contents: no figures\n");
            return;
        }
    }
    if (sqliteOutput(ours, "SELECT count(*) FROM data").trimmed().toInt() != baseRows + rows) {
        std::printf("the table holds the wrong number of rows: no figures\n");
        return;
    }
    std::vector<double> oursMs, anchorMs, startMs;
    for (int i = 0; i < 15; ++i) {
        oursMs.push_back(runOurs());
        anchorMs.push_back(runAnchor());
        startMs.push_back(timeMs([&] { runQuiet("sqlite3", {anchor, "SELECT 1"}); }));
    }
    const double o = median(oursMs), a = median(anchorMs), st = median(startMs);
    std::printf(
        "1,000 appends + one save, %s (file of %d rows; median of 15)\n",
        thumbnail.isEmpty()
            ? "rows of text only"
            : qPrintable(QStringLiteral("rows with a %1 KB picture").arg(thumbnail.size() / 1024)),
        baseRows);
    std::printf("  sqlite3, one transaction          %8.1f ms   (of which process start %.1f ms)\n",
                a, st);
    std::printf("  Append x 1,000 + SaveToFile       %8.1f ms   ratio %.2f (target <= 2; %.2f "
                "without sqlite3's start)\n",
                o, o / a, o / std::max(a - st, 0.001));
    for (const QString& f : {base, ours, anchor, script, picture})
        QFile::remove(f);
}

// A whole album of about 1 GB: opening it, then reading every picture through its field, as
// printing, HTML pages, packages and backups do, against `cat` of the same file.
void benchWholeAlbum(const QString& dir, const QByteArray& png)
{
    const int rows = 5000;
    const QString path = dir + "/album.cds";
    {
        TClientDataSet t;
        buildTable(t, path, rows, png);
    }
    const qint64 fileBytes = QFile(path).size();
    if (catBytes(path) != fileBytes) {
        std::printf("cat read other bytes than the file holds: no figures\n");
        return;
    }
    std::vector<double> catTimes, openTimes, readTimes;
    double held = 0;
    for (int i = 0; i < 7; ++i) {
        catTimes.push_back(catMs(path));
        TClientDataSet t;
        openTimes.push_back(timeMs([&] {
            defineItems(t);
            t.SetFileName(path);
            t.Open();
        }));
        if (t.RecordCount() != rows)
            std::printf("unexpected row count %d\n", t.RecordCount());
        const double before = residentMb();
        qint64 read = 0;
        readTimes.push_back(timeMs([&] {
            for (t.First(); !t.Eof(); t.Next())
                read += t.FieldByName("Image").AsBytes().size();
        }));
        held = residentMb() - before;
        if (read != qint64(rows) * png.size())
            std::printf("the pictures read hold %lld bytes, not %lld\n", qlonglong(read),
                        qlonglong(qint64(rows) * png.size()));
    }
    const double cat = median(catTimes), open = median(openTimes), read = median(readTimes);
    std::printf("A whole album: %d rows with 200 KB pictures, file %.0f MB (median of 7)\n", rows,
                fileBytes / 1e6);
    std::printf("  cat of the same file              %8.1f ms\n", cat);
    std::printf(
        "  Open                              %8.1f ms   ratio to cat %.2f (target <= 1.2)\n", open,
        open / cat);
    std::printf("  then every picture read           %8.1f ms   ratio to cat %.2f (target <= 3)\n",
                read, read / cat);
    std::printf("  memory held after reading them    %8.1f MB   (the pictures: %.0f MB)\n", held,
                rows * png.size() / 1e6);
    QFile::remove(path);
}

void benchLocate(TClientDataSet& large)
{
    large.SetIndexFieldNames(QStringLiteral("MediaList;Name"));
    struct Probe {
        const char* what;
        QString fields;
        QVariant value;
    };
    const Probe probes[] = {
        {"one field, match near the end", "Name", QStringLiteral("photo 09999")},
        {"one field, no match (full scan)", "Name", QStringLiteral("photo 99999x")},
        {"two fields, last in index order", "MediaList;Name",
         QVariantList{QStringLiteral("Album 9"), QStringLiteral("photo 09999")}},
    };
    std::printf("Locate over %d rows (mean of 1,000 calls; target < 1 ms)\n", large.RecordCount());
    for (const Probe& p : probes) {
        const int calls = 1000;
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            large.Locate(p.fields, p.value);
        std::printf("  %-34s %7.1f us\n", p.what, msSince(start) * 1000 / calls);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QByteArray png = noisePng(256, 256);
    std::printf("Table engine benchmark in %s (picture %lld bytes)\n", qPrintable(dir),
                qlonglong(png.size()));
    try {
        benchAppends(dir, QByteArray());
        benchAppends(dir, noisePng(80, 80));
        benchWholeAlbum(dir, png);
        TClientDataSet large;
        benchCatalogue(dir, png, large);
        benchLocate(large);
        large.Close();
        benchExitEncryption(dir + "/small.cds", dir + "/large.cds");
        QFile::remove(dir + "/small.cds");
        QFile::remove(dir + "/large.cds");
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
