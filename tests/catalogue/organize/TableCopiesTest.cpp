#include "catalogue/organize/TableCopies.h"
#include "OrganizeTestSupport.h"
#include "catalogue/organize/Groups.h"
#include "catalogue/tables/GroupsTable.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using platform::TClientDataSet;
namespace org = catalogue::organize;

namespace {

QStringList paths(const QString& file)
{
    TClientDataSet t;
    catalogue::defineMediaItemTable(t);
    t.SetFileName(file);
    t.Open();
    t.SetIndexFieldNames("Path");
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName("Path").AsString();
    return out;
}

} // namespace

// A window's copy writes its rows without dropping the rows another table object saved,
// whether the copy was made before the file existed or read from it.
TEST(SaveWithoutOverwrite, TheOtherObjectsRowsStayInEveryCase)
{
    const struct {
        const char* name;
        bool fileBeforeCopy; // the copy is read from the file, not made empty
        bool otherSaves;     // another object saves a row after the copy was opened
        QStringList expected;
        int copyRows; // a made copy is read again from the file; a read one writes changes
    } cases[] = {
        {"made, then the file appeared", false, true, {"/mine.jpg", "/other.jpg"}, 2},
        {"made, no file yet", false, false, {"/mine.jpg"}, 1},
        {"read from the file", true, true, {"/first.jpg", "/mine.jpg", "/other.jpg"}, 2},
    };
    for (const auto& c : cases) {
        qmtest::DataFolder dir;
        const QString file = dir.file("MediaD.cds");
        if (c.fileBeforeCopy) {
            TClientDataSet first;
            orgtest::openItems(first, file);
            orgtest::addItem(first, "Trip", "P", "/first.jpg");
            first.Close();
        }
        TClientDataSet copy;
        catalogue::defineMediaItemTable(copy);
        bool made = org::openOrCreateTable(copy, file);
        EXPECT_EQ(made, !c.fileBeforeCopy) << c.name;
        orgtest::addItem(copy, "Trip", "P", "/mine.jpg");
        if (c.otherSaves) {
            TClientDataSet other;
            catalogue::defineMediaItemTable(other);
            org::openOrCreateTable(other, file);
            orgtest::addItem(other, "Trip", "P", "/other.jpg");
            other.SaveToFile();
        }
        org::saveWithoutOverwrite(copy, made);
        EXPECT_FALSE(made) << c.name;
        EXPECT_EQ(paths(file), c.expected) << c.name;
        EXPECT_EQ(copy.RecordCount(), c.copyRows) << c.name;
        // Bound to the file now: a later change is written as a change.
        copy.First();
        copy.Edit();
        copy.FieldByName("Description").SetAsString("later");
        copy.Post();
        org::saveWithoutOverwrite(copy, made);
        EXPECT_EQ(paths(file), c.expected) << c.name;
    }
}

TEST(ReloadAtSameRow, ReadsTheFileAgainAtTheSameItemUnlessSomethingIsUnsaved)
{
    qmtest::DataFolder dir;
    const QString file = dir.file("MediaH.cds");
    TClientDataSet mine, main;
    catalogue::defineMediaHeaderTable(mine);
    catalogue::defineMediaHeaderTable(main);
    org::openOrCreateTable(main, file);
    for (const char* list : {"A", "B", "C"})
        orgtest::addHeader(main, "P", list);
    main.SaveToFile();
    org::openOrCreateTable(mine, file);
    ASSERT_TRUE(mine.Locate("MediaList", "B"));

    ASSERT_TRUE(main.Locate("MediaList", "A"));
    main.Delete();
    main.SaveToFile();
    org::reloadAtSameRow(mine);
    EXPECT_EQ(mine.RecordCount(), 2);
    EXPECT_EQ(mine.FieldByName("MediaList").AsString(), "B");

    // A posted row not saved yet stays: reading the file would lose it.
    orgtest::addHeader(mine, "V", "D");
    ASSERT_TRUE(main.Locate("MediaList", "C"));
    main.Delete();
    main.SaveToFile();
    org::reloadAtSameRow(mine);
    EXPECT_EQ(mine.RecordCount(), 3);
    EXPECT_EQ(mine.FieldByName("MediaList").AsString(), "D");
}

TEST(GroupNamesIn, NameOrderAndNoFileMadeWhenMissing)
{
    qmtest::DataFolder dir;
    const QString file = dir.file("Groups.cds");
    EXPECT_TRUE(org::groupNamesIn(file).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    TClientDataSet groups;
    org::OpenDataFile(groups, file, QDateTime::currentDateTime());
    groups.Close();
    QStringList sorted = catalogue::defaultGroupNames();
    sorted.sort();
    EXPECT_EQ(org::groupNamesIn(file), sorted);
}
