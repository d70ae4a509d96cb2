/*
 * Runs the group table through its life on a real file in a temporary folder: field layout, first
 * open, reopen, deletion and a damaged file. OpenDataFile fills an empty or absent file with ten
 * default groups and returns the names for the caller's list, while deleteGroup looks through the
 * item table before it asks its confirm callback. Results are checked through the dataset in use
 * and, where saving matters, through a second dataset that reads the same file.
 */
#include "catalogue/organize/Groups.h"

#include "catalogue/organize/ListFilters.h"
#include "catalogue/tables/GroupsTable.h"
#include "catalogue/tables/MediaTables.h"
#include "support/TestSupport.h"

#include "OrganizeTestSupport.h"

#include <gtest/gtest.h>

using namespace catalogue;
using namespace catalogue::organize;
using platform::TClientDataSet;

namespace {

// A fixed clock handed to OpenDataFile, so that DateCreated can be compared exactly.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// Both lists hold the same ten names. Only the order differs, which lets a test tell a first open
// from a later one.
const QStringList kCreationOrder = {"Family",   "Friends", "Associates", "Doctor", "Dentist",
                                    "Vacation", "Holiday", "Church",     "Work",   "Recent"};
const QStringList kNameOrder = {"Associates", "Church",  "Dentist", "Doctor",   "Family",
                                "Friends",    "Holiday", "Recent",  "Vacation", "Work"};

} // namespace

TEST(Groups, LayoutOfTheGroupTable)
{
    TClientDataSet t;
    defineGroupsTable(t);
    const auto& d = t.FieldDefs();
    ASSERT_EQ(d.size(), 5u);
    const std::tuple<const char*, platform::FieldType, int> expected[] = {
        {"ID", platform::FieldType::AutoInc, 0},
        {"Name", platform::FieldType::String, 20},
        {"Description", platform::FieldType::String, 200},
        {"IconPath", platform::FieldType::String, 200},
        {"DateCreated", platform::FieldType::String, 25},
    };
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].Name, std::get<0>(expected[i]));
        EXPECT_EQ(d[i].DataType, std::get<1>(expected[i]));
        EXPECT_EQ(d[i].Size, std::get<2>(expected[i]));
    }
    EXPECT_EQ(defaultGroupNames(), kCreationOrder);
}

TEST(Groups, FirstOpenMakesTheDefaultsInCreationOrderLaterOpensListByName)
{
    qmtest::DataFolder dir;
    const QString file = dir.file(kGroupsFile);
    TClientDataSet groups;
    const GroupNames first = OpenDataFile(groups, file, kNow);
    // The returned names follow creation order even though the dataset is already indexed by Name,
    // so they cannot come from a plain walk over the index.
    EXPECT_EQ(first.names, kCreationOrder);
    EXPECT_FALSE(first.chooseFirst);
    EXPECT_TRUE(groups.Active());
    EXPECT_EQ(groups.IndexFieldNames(), "Name");
    ASSERT_TRUE(groups.Locate("Name", "Doctor"));
    EXPECT_EQ(groups.FieldByName("Description").AsString(), "Doctor Description");
    EXPECT_TRUE(groups.FieldByName("IconPath").AsString().isEmpty());
    EXPECT_EQ(groups.FieldByName("DateCreated").AsString(), localeDateTime(kNow));

    // Saved already: another object reads the ten.
    TClientDataSet disk;
    defineGroupsTable(disk);
    disk.SetFileName(file);
    disk.Open();
    EXPECT_EQ(disk.RecordCount(), 10);

    // The same object is opened again without a Close. The file now holds rows, so no defaults are
    // added, the names come back sorted and chooseFirst turns true.
    const GroupNames again = OpenDataFile(groups, file, kNow);
    EXPECT_EQ(again.names, kNameOrder);
    EXPECT_TRUE(again.chooseFirst);
}

TEST(Groups, DeleteIsRefusedWhenAnyListUsesTheGroupWhateverTheFilter)
{
    qmtest::DataFolder dir;
    TClientDataSet groups;
    OpenDataFile(groups, dir.file(kGroupsFile), kNow);
    TClientDataSet items;
    orgtest::openItems(items, dir.file(kMediaDFile));
    orgtest::addItem(items, "Trip", "P", "/p/c.jpg", "Family");
    orgtest::addItem(items, "Home", "P", "/p/a.jpg", "Work");
    orgtest::addItem(items, "Home", "P", "/p/b.jpg", "Church");
    // The filter hides the "Trip" row, the one item in group Family. The deletion below must still
    // find it.
    items.SetFilter(organize::listFilter("Home"));
    items.SetFiltered(true);
    // Puts the cursor on a known row, so that a search which moves it and fails to return shows up
    // below.
    ASSERT_TRUE(items.Locate("Path", "/p/b.jpg"));

    int asked = 0;
    auto yes = [&](const QString& q) {
        ++asked;
        EXPECT_EQ(q, deleteGroupQuestion("Holiday"));
        return true;
    };
    ASSERT_TRUE(groups.Locate("Name", "Family"));
    // The use check comes before the question: asked stays 0 although the callback would have
    // agreed.
    EXPECT_EQ(deleteGroup(groups, items, "Family", yes), GroupDeleteOutcome::InUse);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(groups.RecordCount(), 10);
    // The main item table keeps its filter, order and current row.
    EXPECT_TRUE(items.Filtered());
    EXPECT_EQ(items.Filter(), organize::listFilter("Home"));
    EXPECT_EQ(items.IndexFieldNames(), kMediaDIndex);
    EXPECT_EQ(items.RecordCount(), 2);
    EXPECT_EQ(items.FieldByName("Path").AsString(), "/p/b.jpg");

    EXPECT_TRUE(groupInUse(items, "Work"));
    // Group names are compared with case, so "work" does not match the item stored under "Work".
    EXPECT_FALSE(groupInUse(items, "work"));
    EXPECT_FALSE(groupInUse(items, "Holiday"));

    ASSERT_TRUE(groups.Locate("Name", "Holiday"));
    EXPECT_EQ(deleteGroup(groups, items, "Holiday", [](const QString&) { return false; }),
              GroupDeleteOutcome::Declined);
    EXPECT_EQ(groups.RecordCount(), 10);
    EXPECT_EQ(deleteGroup(groups, items, "Holiday", yes), GroupDeleteOutcome::Deleted);
    // Just the last deletion reached this callback. The refused one asked nothing and the declined
    // one had its own lambda.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(groups.Locate("Name", "Holiday"));
    // Nine names come back, since defaults are made for an empty table and not to replace a single
    // missing group.
    EXPECT_EQ(OpenDataFile(groups, dir.file(kGroupsFile), kNow).names.size(), 9);
    EXPECT_EQ(deleteGroupQuestion("Holiday"), "Do you want to Delete this Group - Holiday ?");
    EXPECT_STREQ(kGroupInUseMessage,
                 "This Group is being used in Quillmere. Cannot Delete this Group.");
}

TEST(Groups, DeletingTheLastGroupBringsTheDefaultsBackAtTheNextOpen)
{
    qmtest::DataFolder dir;
    const QString file = dir.file(kGroupsFile);
    TClientDataSet groups;
    OpenDataFile(groups, file, kNow);
    TClientDataSet items;
    orgtest::openItems(items, dir.file(kMediaDFile));
    auto yes = [](const QString&) { return true; };
    // Takes the first row anew in each round because the previous one is gone. The item table is
    // empty, so no group is in use and ten rounds empty the table.
    while (groups.RecordCount() > 0) {
        groups.First();
        const QString name = groups.FieldByName("Name").AsString();
        ASSERT_EQ(deleteGroup(groups, items, name, yes), GroupDeleteOutcome::Deleted);
    }
    // Closed before the second object reads, so the count of 0 is what the file itself holds.
    groups.Close();
    TClientDataSet disk;
    defineGroupsTable(disk);
    disk.SetFileName(file);
    disk.Open();
    EXPECT_EQ(disk.RecordCount(), 0);
    disk.Close();

    const GroupNames back = OpenDataFile(groups, file, kNow);
    EXPECT_EQ(back.names, kCreationOrder);
    EXPECT_EQ(groups.RecordCount(), 10);
}

TEST(Groups, ADamagedGroupFileIsAClearErrorAndStaysAsItWas)
{
    qmtest::DataFolder dir;
    const QString file = dir.write(kGroupsFile, "not a table file at all");
    TClientDataSet groups;
    // Unreadable content must not be treated like an absent file. Filling in defaults here would
    // overwrite data that the user might still recover, so the bytes are compared afterwards.
    EXPECT_THROW(OpenDataFile(groups, file, kNow), platform::TableError);
    EXPECT_EQ(qmtest::readAll(file), "not a table file at all");
}
