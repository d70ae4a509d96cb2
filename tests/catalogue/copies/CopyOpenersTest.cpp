// The copy tables bound by their openers to files this program writes.

#include "catalogue/copies/CopyTables.h"
#include "platform/table/TableFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace catalogue::copies;
using platform::TClientDataSet;

namespace {

// Adds one finished row to an open table. Path goes through reducedPath, so "/photos/a1.jpg" is
// stored as "a1.jpg", which the rebinding test relies on. Nothing here saves the file, so the row
// stays a pending change until the caller saves, closes or rebinds the table.
void appendItem(TClientDataSet& t, const QString& name)
{
    t.Append();
    t.FieldByName("RecordType").SetAsString("P");
    t.FieldByName("Name").SetAsString(name);
    t.FieldByName("Path").SetAsString(reducedPath("/photos/" + name));
    t.FieldByName("LinkName").SetAsString("Holiday");
    // A QImage made from a size alone has uninitialised pixels, so it is filled before it is
    // stored.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    t.FieldByName("Image").SetAsImage(picture);
    t.Post();
}

// Walks the whole table and so moves its current row. A caller that wants to edit a particular row
// has to move to it again afterwards.
QStringList names(TClientDataSet& t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName("Name").AsString();
    return out;
}

TEST(CopyTables, ReducedPathKeepsTheLastPartTrimmedOrAPathWithoutSlashWhole)
{
    // The text is cut after the last slash and only then trimmed: "/home/u/photos/ beach.jpg"
    // gives " beach.jpg", then "beach.jpg". Without a slash nothing is trimmed, and a backslash
    // does not count as one. A path that ends in a slash gives an empty name.
    const std::vector<std::pair<QString, QString>> cases{
        {"/home/u/photos/ beach.jpg", "beach.jpg"},
        {"/home/u/photos/beach.jpg\t \r", "beach.jpg"},
        {" beach.jpg ", " beach.jpg "},
        {"C:\\photos\\ beach.jpg", "C:\\photos\\ beach.jpg"},
        {"/home/u/photos/", ""},
        {"", ""},
        {"a/b/c d.mp3", "c d.mp3"},
    };
    for (const auto& [path, reduced] : cases)
        EXPECT_EQ(reducedPath(path), reduced) << path.toStdString();
}

TEST(CopyTables, TrimmedTextCutsOnlyBlanksAndControlCharactersAtTheEnds)
{
    // Unlike reducedPath, a slash has no meaning here, so "AC/DC Trip" stays whole. Blanks inside
    // the text are kept, and a text made only of control characters becomes empty.
    const std::vector<std::pair<QString, QString>> cases{
        {"AC/DC Trip", "AC/DC Trip"},
        {" \tAC/DC Trip\r\n", "AC/DC Trip"},
        {"../Up", "../Up"},
        {"a / b", "a / b"},
        {"\x01\x1f", ""},
        {"", ""},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(trimmedText(text), trimmed) << text.toStdString();
}

TEST(CopyTables, TheyStartClosedUnboundAndOnlyTheHeaderCopyIsNeverFiltered)
{
    CopyTables c;
    TClientDataSet* all[] = {&c.ClientDataSet7, &c.ClientDataSet8, &c.ClientDataSet9,
                             &c.ClientDataSet10, &c.ClientDataSet11};
    for (TClientDataSet* t : all) {
        EXPECT_FALSE(t->Active());
        EXPECT_TRUE(t->FileName().isEmpty());
        // The expected value comes from comparing addresses: false for ClientDataSet9, true for
        // the other four.
        EXPECT_EQ(t->Filtered(), t != &c.ClientDataSet9);
    }
    // The fields exist before any file is bound. The positions are pinned as well as the names, so
    // a field inserted ahead of one of these shows up here.
    EXPECT_EQ(c.ClientDataSet7.FieldByName("RecordType").Size(), 2);
    EXPECT_EQ(c.ClientDataSet7.Fields(5).FieldName(), "LinkName");
    EXPECT_EQ(c.ClientDataSet8.Fields(2).FieldName(), "Path");
    EXPECT_EQ(c.ClientDataSet10.Fields(12).FieldName(), "DateCreated");
}

TEST(CopyTables, EachOpenerBindsItsOwnTableSetsItsIndexAndAMissingFileGetsTheLayout)
{
    qmtest::DataFolder dir;
    CopyTables c;
    // The table pointers lead into c, which therefore has to outlive the cases.
    struct Case {
        void (*opener)(CopyTables&, const QString&);
        TClientDataSet* table;
        const char* index;
        std::vector<platform::TFieldDef> layout;
    };
    const std::vector<Case> cases{
        {OpenTransferAlbFile, &c.ClientDataSet7, "Name", albumItemCopyLayout()},
        {OpenTransferSlsFile, &c.ClientDataSet8, "Name", slideCopyLayout()},
        {OpenAlbHdrFile, &c.ClientDataSet9, "MediaList", albumHeaderCopyLayout()},
        {OpenSlsHdrFile, &c.ClientDataSet10, "Name", showHeaderCopyLayout()},
        {OpenSlsAudFile, &c.ClientDataSet11, "Name", soundCopyLayout()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString path = dir.file(QString("member%1.cds").arg(i));
        cases[i].opener(c, path);
        EXPECT_TRUE(cases[i].table->Active());
        EXPECT_EQ(cases[i].table->FileName(), path);
        EXPECT_EQ(cases[i].table->IndexFieldNames(), cases[i].index);
        EXPECT_EQ(cases[i].table->RecordCount(), 0);
        // Tables are opened in list order and closed at the end of each round, so the later ones
        // must still be closed. An opener that touches a neighbour's table fails here.
        for (size_t j = i + 1; j < cases.size(); ++j)
            EXPECT_FALSE(cases[j].table->Active()) << i << " opened " << j;
        // Opening a missing file does not create it, so the table is closed before the layout on
        // disk is checked.
        cases[i].table->Close();
        EXPECT_NO_THROW(platform::CheckTableFile(path, cases[i].layout)) << i;
    }
}

TEST(CopyTables, RebindingWritesPendingChangesToTheOldFileAndShowsOnlyTheNewFilesRows)
{
    qmtest::DataFolder dir;
    const QString a = dir.file("PKGA/PKGA_ALBDTL.cds");
    const QString b = dir.file("PKGB/PKGB_ALBDTL.cds");
    // Both package folders are made first because the table files are written inside them.
    QDir().mkpath(dir.file("PKGA"));
    QDir().mkpath(dir.file("PKGB"));
    CopyTables c;
    OpenTransferAlbFile(c, b);
    appendItem(c.ClientDataSet7, "b1.jpg");
    OpenTransferAlbFile(c, a); // writes b
    appendItem(c.ClientDataSet7, "a1.jpg");
    // Saving before the edit leaves "changed in A" as the only pending change. It can reach file a
    // only through the next rebinding.
    c.ClientDataSet7.SaveToFile();
    c.ClientDataSet7.First();
    c.ClientDataSet7.Edit();
    c.ClientDataSet7.FieldByName("Description").SetAsString("changed in A");
    c.ClientDataSet7.Post();

    OpenTransferAlbFile(c, b);
    EXPECT_EQ(names(c.ClientDataSet7), QStringList{"b1.jpg"});
    OpenTransferAlbFile(c, dir.file("PKGC_ALBDTL.cds"));
    EXPECT_EQ(c.ClientDataSet7.RecordCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("PKGC_ALBDTL.cds"))); // not until saved

    OpenTransferAlbFile(c, a);
    // An assertion, because the lines below read fields of the row it has just confirmed.
    ASSERT_EQ(names(c.ClientDataSet7), QStringList{"a1.jpg"});
    EXPECT_EQ(c.ClientDataSet7.FieldByName("Description").AsString(), "changed in A");
    EXPECT_EQ(c.ClientDataSet7.FieldByName("Path").AsString(), "a1.jpg");
}

TEST(CopyTables, AFileThatCannotBeLoadedReachesTheCallerAndTheTableStaysClosed)
{
    qmtest::DataFolder dir;
    const QString bad = dir.write("TransferALB.cds", "not a table");
    CopyTables c;
    // A valid file is bound first, so the failing call also has to deal with an earlier binding:
    // good.cds must be on disk even though the new file is refused.
    OpenTransferAlbFile(c, dir.file("good.cds"));
    EXPECT_THROW(OpenTransferAlbFile(c, bad), platform::TableError);
    EXPECT_FALSE(c.ClientDataSet7.Active());
    EXPECT_EQ(qmtest::readAll(bad), "not a table");
    EXPECT_TRUE(QFileInfo::exists(dir.file("good.cds")));
}

TEST(CopyTables, AFilterIsClearedOnEveryPathSoTheNextUserSeesEveryRow)
{
    qmtest::DataFolder dir;
    CopyTables c;
    OpenTransferAlbFile(c, dir.file("TransferALB.cds"));
    appendItem(c.ClientDataSet7, "a.jpg");
    appendItem(c.ClientDataSet7, "b.jpg");
    try {
        // The throw below destroys the guard while leaving the try block, before the handler runs.
        // The table is declared outside the block, so it outlives its guard and can be examined
        // afterwards.
        FilterReset reset(c.ClientDataSet7);
        c.ClientDataSet7.SetFilter(platform::FilterText("Name", "a.jpg"));
        EXPECT_EQ(c.ClientDataSet7.RecordCount(), 1);
        throw platform::TableError("merge failed half way");
    } catch (const platform::TableError&) {
    }
    EXPECT_EQ(c.ClientDataSet7.Filter(), "");
    EXPECT_EQ(c.ClientDataSet7.RecordCount(), 2);
}

TEST(CopyTables, ReleaseUnbindsWithoutWritingEvenWhenThePackageIsGone)
{
    qmtest::DataFolder dir;
    QDir().mkpath(dir.file("PKG1"));
    const QString member = dir.file("PKG1/PKG1_ALBDTL.cds");
    CopyTables c;
    OpenTransferAlbFile(c, member);
    appendItem(c.ClientDataSet7, "a.jpg");
    c.ClientDataSet7.SaveToFile();
    // The edit is left without Post, so release meets a table in the middle of a change.
    c.ClientDataSet7.Edit();
    c.ClientDataSet7.FieldByName("Name").SetAsString("unsaved");
    // With the folder gone, a write to the old file could only fail or bring the folder back.
    ASSERT_TRUE(QDir(dir.file("PKG1")).removeRecursively());

    release(c.ClientDataSet7);
    EXPECT_FALSE(c.ClientDataSet7.Active());
    EXPECT_TRUE(c.ClientDataSet7.FileName().isEmpty());
    // Binding and closing another file would also write anything still pending for the old one;
    // PKG1 must not reappear.
    OpenTransferAlbFile(c, dir.file("other.cds"));
    c.ClientDataSet7.Close();
    EXPECT_FALSE(QFileInfo::exists(dir.file("PKG1")));
}

} // namespace
