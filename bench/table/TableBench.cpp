// Table engine speed, each figure beside its anchor measured in the same run:
//  - 1,000 appends + one save to a table bound to a file against one `sqlite3` process inserting
//    the same rows into a copy of the same file in one transaction (target: within 2x), with
//    rows of text only and with a 20 KB picture each;
//  - Post + save of one row with a 200 KB picture in a table of 10 rows and of 10,000 rows
//    (the two should cost the same);
//  - Open of 1,000 rows with 200 KB pictures against `cp` of the same file (target: within 2x),
//    and the first read of a few pictures after it;
//  - Locate over 10,000 rows (target: under 1 ms).
// Usage: qm_table_bench [folder]   (default: a temporary folder; needs about 2.3 GB free)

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
    for (int i = 0; i < rows; ++i)
        appendItem(t, i, png);
    t.SaveToFile();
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
    std::printf("  table of 10 rows          %8.2f ms\n", ms.first);
    std::printf("  table of 10,000 rows      %8.2f ms   ratio %.2f\n", ms.second,
                ms.second / ms.first);
}

void benchPostAndSave(const QString& dir, const QByteArray& png, TClientDataSet& large)
{
    TClientDataSet small;
    buildTable(small, dir + "/small.cds", 10, png);
    const auto build = Clock::now();
    buildTable(large, dir + "/large.cds", 10000, png);
    std::printf("  (built the 10,000-row table, %.0f MB, in %.1f s)\n",
                QFile(dir + "/large.cds").size() / 1e6, msSince(build) / 1000);
    const int rounds = 31;
    printPair("Post + save of one new row with a 200 KB picture", rounds,
              alternate(small, large, rounds, [&](TClientDataSet& t, int i) {
                  appendItem(t, 100000 + i, png);
                  t.SaveToFile();
              }));
    printPair("Edit + post + save of one row's text (the row holds a 200 KB picture)", rounds,
              alternate(small, large, rounds, [&](TClientDataSet& t, int i) {
                  t.First();
                  t.Edit();
                  t.FieldByName("LastUpdated").SetAsString(QString::number(i));
                  t.Post();
                  t.SaveToFile();
              }));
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

void benchLoad(const QString& dir, const QByteArray& png)
{
    const QString path = dir + "/load.cds";
    {
        TClientDataSet t;
        buildTable(t, path, 1000, png);
    }
    const QString copy = dir + "/load-copy.cds";
    std::vector<double> cpTimes, openTimes, readTimes;
    for (int i = 0; i < 7; ++i) {
        cpTimes.push_back(timeMs([&] { QProcess::execute("cp", {path, copy}); }));
        QFile::remove(copy);
        TClientDataSet t;
        openTimes.push_back(timeMs([&] {
            defineItems(t);
            t.SetFileName(path);
            t.Open();
        }));
        if (t.RecordCount() != 1000)
            std::printf("unexpected row count %d\n", t.RecordCount());
        // Pictures are fetched on first access: what a caller pays for the few it shows.
        readTimes.push_back(timeMs([&] {
            t.First();
            for (int r = 0; r < 10; ++r, t.Next())
                if (t.FieldByName("Image").AsBytes().size() != png.size())
                    std::printf("unexpected picture size\n");
        }));
    }
    const double cp = median(cpTimes), open = median(openTimes), read = median(readTimes);
    std::printf("Open of 1,000 rows with 200 KB pictures (file %.0f MB, pictures read on first "
                "access; median of 7)\n",
                QFile(path).size() / 1e6);
    std::printf("  cp of the same file               %8.1f ms\n", cp);
    std::printf("  Open                              %8.1f ms   ratio to cp %.2f (target <= 2)\n",
                open, open / cp);
    std::printf("  then first read of 10 pictures    %8.1f ms\n", read);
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
        benchLoad(dir, png);
        TClientDataSet large;
        benchPostAndSave(dir, png, large);
        benchLocate(large);
        large.Close();
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
