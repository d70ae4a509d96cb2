// A process killed while it saves leaves the old or the new table, never a damaged one: a child
// saves batches of rows and is killed at a named point of its third save (the table engine's
// QM_TABLE_CRASH_AT hook); the file must then open with exactly the batches saved before that
// point and pass SQLite's integrity check. A process killed after giving IDs to rows it never
// saved leaves those IDs used: no table on that file gives them again.

#include "TableFixtures.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace tabletest;
using platform::TClientDataSet;

namespace {

constexpr int kBatch = 8;

QByteArray noisePng()
{
    QImage img(200, 120, QImage::Format_RGB32);
    quint32 x = 12345;
    for (int y = 0; y < img.height(); ++y)
        for (int i = 0; i < img.width(); ++i) {
            x = x * 1664525u + 1013904223u;
            img.setPixel(i, y, x >> 8);
        }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

constexpr int kKilledSave = 3;

// Runs in the child: arms the hook, then saves batch after batch; never returns.
[[noreturn]] void saveUntilKilled(const QString& path, bool wholeFile, const QByteArray& png,
                                  const std::string& crashAt)
{
    ::setenv("QM_TABLE_CRASH_AT", crashAt.c_str(), 1);
    try {
        TClientDataSet t;
        defineAllKinds(t);
        if (wholeFile) {
            t.CreateDataSet();
        } else {
            t.SetFileName(path);
            t.Open();
        }
        for (int batch = 1; batch <= kKilledSave + 2; ++batch) {
            for (int i = 0; i < kBatch; ++i) {
                t.Append();
                t.FieldByName("Count").SetAsInteger(batch);
                t.FieldByName("Picture").SetAsBytes(png);
                t.Post();
            }
            if (batch % 3 == 0) { // some saves also update rows
                t.First();
                t.Edit();
                t.FieldByName("Notes").SetAsString(QString::number(batch));
                t.Post();
            }
            wholeFile ? t.SaveToFile(path) : t.SaveToFile();
        }
    } catch (...) {
        ::_exit(3);
    }
    ::_exit(4); // never reached the point
}

// Whether a journal or a temporary file of an unfinished save was left behind.
bool leftUnfinished(const QString& path)
{
    const QFileInfo info(path);
    return QFileInfo::exists(path + "-journal") ||
           !info.dir()
                .entryList({"." + info.fileName() + ".*.tmp"}, QDir::Files | QDir::Hidden)
                .isEmpty();
}

void killAt(const QString& path, bool wholeFile, const QByteArray& png, const std::string& crashAt)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        saveUntilKilled(path, wholeFile, png, crashAt);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "the child stopped by itself, status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

void expectWholeBatches(const QString& path, const QByteArray& png, int batches)
{
    TClientDataSet t;
    defineAllKinds(t);
    t.SetFileName(path);
    t.Open(); // rolls an interrupted save back first
    std::map<int, int> rowsPerBatch;
    for (t.First(); !t.Eof(); t.Next()) {
        ++rowsPerBatch[t.FieldByName("Count").AsInteger()];
        ASSERT_EQ(t.FieldByName("Picture").AsBytes(), png);
    }
    ASSERT_EQ(int(rowsPerBatch.size()), batches);
    int expectedBatch = 1;
    for (const auto& [batch, rows] : rowsPerBatch) {
        EXPECT_EQ(batch, expectedBatch++);
        EXPECT_EQ(rows, kBatch) << "batch " << batch << " is partly saved";
    }
    t.Close();
    EXPECT_EQ(sqlite3Cli(path, "PRAGMA integrity_check"), "ok");
}

} // namespace

TEST(TableCrash, AKilledSaveLeavesTheOldOrTheNewTable)
{
    const QByteArray png = noisePng();
    // Rows counted by the hook before the third save's fourth row.
    const int incrementalRow = kBatch * (kKilledSave - 1) + kBatch / 2;
    int wholeRow = kBatch / 2;
    for (int save = 1; save < kKilledSave; ++save)
        wholeRow += kBatch * save; // a whole-file save writes every row again
    const std::string third = ":" + std::to_string(kKilledSave);
    const struct {
        bool wholeFile;
        std::string crashAt;
        int batchesLeft; // whole batches in the file afterwards
        bool unfinished; // a journal or temporary file is left for the next open
    } cases[] = {
        {false, "changes-row:" + std::to_string(incrementalRow), kKilledSave - 1, true},
        {false, "changes-before-commit" + third, kKilledSave - 1, true},
        {false, "changes-after-commit" + third, kKilledSave, false},
        {true, "whole-row:" + std::to_string(wholeRow), kKilledSave - 1, true},
        {true, "whole-before-rename" + third, kKilledSave - 1, true},
        {true, "whole-after-rename" + third, kKilledSave, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crashAt);
        qmtest::DataFolder dir;
        const QString path = dir.file("MediaD.cds");
        if (!c.wholeFile) {
            TClientDataSet empty;
            defineAllKinds(empty);
            empty.SetFileName(path);
            empty.CreateDataSet();
            empty.Close();
        }
        killAt(path, c.wholeFile, png, c.crashAt);
        EXPECT_EQ(leftUnfinished(path), c.unfinished);
        expectWholeBatches(path, png, c.batchesLeft);
    }
}

namespace {

// Runs in the child: waits for the go byte, appends rows (saving after the first `savedFirst`),
// reports each ID given as a line, then waits to be killed without saving the rest.
[[noreturn]] void appendAndWait(const QString& path, int savedFirst, int appended, int goFd,
                                int idFd)
{
    try {
        char go = 0;
        if (::read(goFd, &go, 1) != 1)
            ::_exit(4);
        TClientDataSet t;
        defineHeaders(t);
        t.SetFileName(path);
        t.Open();
        for (int i = 0; i < savedFirst + appended; ++i) {
            addHeader(t, "P", "child");
            const QByteArray line = QByteArray::number(t.FieldByName("ID").AsInteger()) + '\n';
            (void)!::write(idFd, line.constData(), size_t(line.size()));
            if (i + 1 == savedFirst)
                t.SaveToFile();
        }
        (void)!::write(idFd, "end\n", 4);
        for (;;)
            ::pause();
    } catch (...) {
        ::_exit(3);
    }
}

QList<QByteArray> readLinesUntilEnd(int fd)
{
    QByteArray all;
    char buf[4096];
    while (!all.endsWith("end\n")) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        all.append(buf, qsizetype(n));
    }
    return all.split('\n');
}

} // namespace

TEST(TableCrash, IdsGivenBeforeAKillAreNeverGivenAgain)
{
    struct Case {
        int savedFirst; // rows the child saves before appending the rest
        int appended;   // rows appended and never saved
    };
    const Case cases[] = {{0, 1}, {0, 17}, {0, 1100}, {5, 1}, {20, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 rows saved, then %2 appended and killed")
                         .arg(c.savedFirst)
                         .arg(c.appended)
                         .toStdString());
        qmtest::DataFolder dir;
        const QString path = dir.file("MediaH.cds");
        {
            TClientDataSet base;
            defineHeaders(base);
            base.SetFileName(path);
            base.CreateDataSet();
            addHeader(base, "P", "base");
            base.Close();
        }
        int go[2], ids[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(ids), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            ::close(ids[0]);
            appendAndWait(path, c.savedFirst, c.appended, go[0], ids[1]);
        }
        ::close(go[0]);
        ::close(ids[1]);
        // Opened before the child gives any ID, so what this table last read is behind.
        TClientDataSet before;
        defineHeaders(before);
        before.SetFileName(path);
        before.Open();
        (void)!::write(go[1], "g", 1);
        ::close(go[1]);
        int highest = 0;
        bool ended = false;
        for (const QByteArray& line : readLinesUntilEnd(ids[0])) {
            ended = ended || line == "end";
            highest = std::max(highest, line.toInt());
        }
        ::close(ids[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(ended) << "the child failed, status " << status;
        EXPECT_EQ(highest, 1 + c.savedFirst + c.appended);

        addHeader(before, "P", "before");
        EXPECT_GT(before.FieldByName("ID").AsInteger(), highest);
        before.Close();
        TClientDataSet after;
        defineHeaders(after);
        after.SetFileName(path);
        after.Open();
        EXPECT_EQ(after.RecordCount(), 2 + c.savedFirst);
        addHeader(after, "P", "after");
        EXPECT_GT(after.FieldByName("ID").AsInteger(), highest);
        after.Close();
        EXPECT_EQ(sqlite3Cli(path, "PRAGMA integrity_check"), "ok");
    }
}
