// Auto-increment IDs: dense for a table alone, never shared by two table objects on one file,
// never given again after a restore of an older copy, cheap to give in bulk, and never reserved
// past the last one.

#include "TableFixtures.h"

#include "support/TestSupport.h"

#include <QFile>

#include <map>
#include <set>

using namespace tabletest;
using platform::TClientDataSet;

namespace {

// A header file holding `rows` rows with IDs 1..rows.
void writeHeaderFile(const QString& path, int rows)
{
    TClientDataSet t;
    defineHeaders(t);
    t.SetFileName(path);
    t.CreateDataSet();
    for (int i = 0; i < rows; ++i)
        addHeader(t, "P", QStringLiteral("base %1").arg(i));
    t.Close();
}

void openHeaders(TClientDataSet& t, const QString& path)
{
    defineHeaders(t);
    t.SetFileName(path);
    t.Open();
}

// Appends a row named after its owner and returns the ID it was given; the description keeps
// that ID so the file can show which row got which.
int appendRow(TClientDataSet& t, const QString& owner)
{
    t.Append();
    t.FieldByName("MediaList").SetAsString(owner);
    t.Post();
    const int id = t.FieldByName("ID").AsInteger();
    t.Edit();
    t.FieldByName("MediaListDesc").SetAsString(QString::number(id));
    t.Post();
    return id;
}

qint64 nextIdInFile(const QString& path)
{
    return sqlite3Cli(path, "SELECT value FROM meta WHERE key = 'next_id'").toLongLong();
}

// SQLite's file change counter: one more for each committed transaction.
quint32 changeCounter(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray h = f.read(28);
    const auto* p = reinterpret_cast<const uchar*>(h.constData());
    return h.size() < 28 ? 0 : quint32(p[24]) << 24 | p[25] << 16 | p[26] << 8 | p[27];
}

} // namespace

TEST(TableIds, ATableAloneGivesConsecutiveIdsAndLeavesNoGap)
{
    struct Case {
        const char* what;
        bool bound;
        int baseRows; // rows in the file before; 0: no file until the first save
        int saveEvery;
    };
    const Case cases[] = {
        {"not bound, saved elsewhere at the end", false, 0, 0},
        {"bound, file made by the first save", true, 0, 0},
        {"bound to a file with rows", true, 2, 0},
        {"bound, saved every 100 rows", true, 2, 100},
    };
    constexpr int kRows = 1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qmtest::DataFolder dir;
        const QString path = dir.file("MediaH.cds");
        if (c.baseRows > 0)
            writeHeaderFile(path, c.baseRows);
        {
            TClientDataSet t;
            defineHeaders(t);
            if (c.bound)
                t.SetFileName(path);
            c.baseRows > 0 ? t.Open() : t.CreateDataSet();
            // More rows than one reservation holds.
            for (int i = 1; i <= kRows; ++i) {
                ASSERT_EQ(appendRow(t, "t"), c.baseRows + i);
                if (c.saveEvery > 0 && i % c.saveEvery == 0)
                    t.SaveToFile();
            }
            t.Delete(); // the newest row: its ID stays used all the same
            if (!c.bound)
                t.SaveToFile(path);
            t.Close();
        }
        EXPECT_EQ(nextIdInFile(path), c.baseRows + kRows + 1);
        TClientDataSet again;
        openHeaders(again, path);
        EXPECT_EQ(again.RecordCount(), c.baseRows + kRows - 1);
        EXPECT_EQ(appendRow(again, "again"), c.baseRows + kRows + 1);
    }
}

TEST(TableIds, TwoTablesAppendingToOneFileNeverShareAnId)
{
    // Steps: "a+N" appends N rows to a, "a-" deletes a's newest unsaved row, "aS" saves a.
    struct Case {
        const char* what;
        QStringList steps;
    };
    const Case cases[] = {
        {"one row each, in turn", {"a+1", "b+1", "a+1", "b+1", "aS", "bS"}},
        {"bursts past a reserved block", {"a+20", "b+20", "a+1100", "b+5", "bS", "aS"}},
        {"a saves between b's appends", {"a+17", "b+1", "aS", "b+16", "a+1", "b+300", "aS", "bS"}},
        {"new rows deleted before saving", {"a+3", "a-", "b+2", "b-", "a+1", "aS", "b-", "bS"}},
        {"both keep appending after saves", {"a+5", "b+5", "bS", "a+5", "b+5", "aS", "bS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qmtest::DataFolder dir;
        const QString path = dir.file("MediaH.cds");
        writeHeaderFile(path, 2);
        std::map<QChar, TClientDataSet> tables;
        std::map<QChar, std::vector<int>> unsaved; // IDs of rows appended and not saved yet
        for (QChar who : {QChar('a'), QChar('b')})
            openHeaders(tables[who], path);
        std::set<int> given;
        int rowsKept = 0;
        for (const QString& step : c.steps) {
            TClientDataSet& t = tables[step[0]];
            if (step[1] == '+') {
                for (int i = step.mid(2).toInt(); i > 0; --i) {
                    const int id = appendRow(t, step.left(1));
                    ASSERT_TRUE(given.insert(id).second) << "ID " << id << " given twice";
                    unsaved[step[0]].push_back(id);
                    ++rowsKept;
                }
            } else if (step[1] == '-') {
                ASSERT_TRUE(t.Locate("ID", unsaved[step[0]].back()));
                unsaved[step[0]].pop_back();
                t.Delete();
                --rowsKept;
            } else {
                t.SaveToFile();
                unsaved[step[0]].clear();
            }
        }
        for (auto& [who, t] : tables)
            t.Close();

        TClientDataSet check;
        openHeaders(check, path);
        EXPECT_EQ(check.RecordCount(), 2 + rowsKept);
        std::set<int> inFile;
        for (check.First(); !check.Eof(); check.Next()) {
            const int id = check.FieldByName("ID").AsInteger();
            EXPECT_TRUE(inFile.insert(id).second) << "ID " << id << " is in the file twice";
            if (id > 2) {
                EXPECT_EQ(check.FieldByName("MediaListDesc").AsString(), QString::number(id));
            }
        }
        EXPECT_GT(nextIdInFile(path), *given.rbegin());
        EXPECT_GT(appendRow(check, "c"), *given.rbegin());
    }
}

TEST(TableIds, RestoringAnOlderCopyKeepsTheIdsAnOpenTableWasGiven)
{
    qmtest::DataFolder dir;
    const QString live = dir.file("MediaH.cds");
    const QString backup = dir.file("MediaH.CDS.bak");
    writeHeaderFile(live, 1);
    ASSERT_TRUE(QFile::copy(live, backup)); // next ID 2
    TClientDataSet a;
    openHeaders(a, live);
    int highest = 0;
    for (int i = 0; i < 20; ++i)
        highest = appendRow(a, "a"); // not saved

    TClientDataSet scratch;
    scratch.LoadFromFile(backup);
    scratch.SaveToFile(live);
    scratch.Close();

    TClientDataSet b;
    openHeaders(b, live);
    ASSERT_EQ(b.RecordCount(), 1);
    EXPECT_GT(appendRow(b, "b"), highest);
}

TEST(TableIds, AppendingAThousandRowsThenSavingCommitsAFewTransactions)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("MediaH.cds");
    writeHeaderFile(path, 2);
    TClientDataSet t;
    openHeaders(t, path);
    const quint32 before = changeCounter(path);
    for (int i = 0; i < 1000; ++i)
        addHeader(t, "P", QStringLiteral("row %1").arg(i));
    t.SaveToFile();
    // Each reservation of IDs is a transaction of its own; a transaction per row would be 1,000.
    EXPECT_LE(changeCounter(path) - before, 6u);
    t.Close();
    EXPECT_EQ(sqlite3Cli(path, "SELECT count(*), min(ID), max(ID) FROM data"), "1002|1|1002");
}

TEST(TableIds, TheLastIdsAreGivenThenAClearErrorAndTheFileStaysReadable)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("MediaH.cds");
    writeHeaderFile(path, 1);
    sqlite3Cli(path, "UPDATE meta SET value = 2147483646 WHERE key = 'next_id'");
    {
        TClientDataSet t;
        openHeaders(t, path);
        EXPECT_EQ(appendRow(t, "t"), 2147483646);
        EXPECT_EQ(appendRow(t, "t"), 2147483647);
        // What is reserved must stay readable even if this process ends before saving.
        EXPECT_EQ(nextIdInFile(path), qint64(1) << 31);
        t.Append();
        expectTableError([&] { t.Post(); }, {path, "no auto-increment IDs are left"});
        t.Cancel();
        t.Close();
    }
    EXPECT_EQ(nextIdInFile(path), qint64(1) << 31);
    TClientDataSet again;
    openHeaders(again, path);
    EXPECT_EQ(again.RecordCount(), 3);
    again.Append();
    expectTableError([&] { again.Post(); }, {"no auto-increment IDs are left"});
}
