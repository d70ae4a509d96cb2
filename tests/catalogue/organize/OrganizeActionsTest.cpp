#include "catalogue/organize/OrganizeActions.h"

#include "catalogue/organize/ListFilters.h"
#include "catalogue/tables/MediaTables.h"
#include "support/TestSupport.h"

#include "OrganizeTestSupport.h"

#include <gtest/gtest.h>

using namespace catalogue;
using namespace catalogue::organize;
using platform::TClientDataSet;

namespace {

struct Catalogue {
    Catalogue()
    {
        orgtest::openItems(items, dir.file(kMediaDFile));
        defineMediaHeaderTable(headers);
        headers.SetFileName(dir.file(kMediaHFile));
        headers.CreateDataSet();
        headers.SetIndexFieldNames(kMediaHIndex);
    }
    qmtest::DataFolder dir;
    TClientDataSet items, headers;
};

const Confirm kYes = [](const QString&) { return true; };
const Confirm kNo = [](const QString&) { return false; };

} // namespace

TEST(DeleteItem, QuestionAndOnlyAYesDeletesAnItemTheFilterShows)
{
    EXPECT_EQ(deleteItemQuestion("/home/u/beach.jpg ", "Kids' Trip", '/'),
              "Do You want to Delete this Photo - beach.jpg From Kids' Trip ?");
    EXPECT_EQ(deleteItemQuestion("beach.jpg", "L", '/'),
              "Do You want to Delete this Photo - beach.jpg From L ?");

    Catalogue c;
    orgtest::addItem(c.items, "A", "P", "/p/a.jpg");
    const int a = c.items.FieldByName("ID").AsInteger();
    orgtest::addItem(c.items, "B", "P", "/p/b.jpg");
    const int b = c.items.FieldByName("ID").AsInteger();
    c.items.SetFilter(listFilter("A"));
    c.items.SetFiltered(true);

    EXPECT_EQ(deleteItem(c.items, a, "q", kNo), DeleteItemOutcome::Declined);
    EXPECT_EQ(deleteItem(c.items, b, "q", kYes), DeleteItemOutcome::NotFound); // other list
    EXPECT_EQ(deleteItem(c.items, 9999, "q", kYes), DeleteItemOutcome::NotFound);
    EXPECT_EQ(c.items.RecordCount(), 1);
    EXPECT_EQ(deleteItem(c.items, a, "q", kYes), DeleteItemOutcome::Deleted);
    EXPECT_EQ(c.items.RecordCount(), 0);
    c.items.SetFiltered(false);
    EXPECT_EQ(c.items.RecordCount(), 1);
}

TEST(DeleteAlbum, OnlyAnEmptyListOfThatKindAndNameIsDeletedOnYes)
{
    Catalogue c;
    orgtest::addHeader(c.headers, "P", "Full");
    orgtest::addHeader(c.headers, "V", "Kids' Trip");
    orgtest::addHeader(c.headers, "P", "Kids' Trip");
    orgtest::addHeader(c.headers, "P", "kids' trip");
    orgtest::addItem(c.items, "Full", "P", "/p/a.jpg");

    QStringList asked;
    const Confirm record = [&](const QString& q) {
        asked << q;
        return true;
    };
    DeleteAlbumResult r = deleteAlbum(c.items, c.headers, "Full", "Photo", record);
    EXPECT_EQ(r.outcome, DeleteAlbumOutcome::HasItems);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(c.items.Filter(), listFilter("Full"));

    EXPECT_EQ(deleteAlbum(c.items, c.headers, "Kids' Trip", "Photo", kNo).outcome,
              DeleteAlbumOutcome::Declined);
    EXPECT_EQ(deleteAlbum(c.items, c.headers, "Kids' Trip", "Music", kYes).outcome,
              DeleteAlbumOutcome::NotFound);
    EXPECT_EQ(c.headers.RecordCount(), 4);

    r = deleteAlbum(c.items, c.headers, "Kids' Trip", "Photo", record);
    EXPECT_EQ(r.outcome, DeleteAlbumOutcome::Deleted);
    EXPECT_EQ(asked, QStringList{"Do You want to Delete this Photo Album - Kids' Trip ?"});
    EXPECT_EQ(c.headers.RecordCount(), 3);
    EXPECT_TRUE(c.headers.Locate("MediaType;MediaList", QVariantList{"V", "Kids' Trip"}));
    EXPECT_TRUE(c.headers.Locate("MediaType;MediaList", QVariantList{"P", "kids' trip"}));
    // The current list moves to the first remaining list, and the item filter with it.
    EXPECT_EQ(r.nextList, "Full");
    EXPECT_EQ(r.nextListType, "Photo");
    EXPECT_EQ(c.items.Filter(), listFilter("Full"));
    EXPECT_EQ(c.items.RecordCount(), 1);
}

TEST(DeleteAlbum, DeleteThenNewKeepsBothListsAndTheLastDeletedFallsBackToTheStartList)
{
    Catalogue c;
    orgtest::addHeader(c.headers, "M", "Songs");
    orgtest::addHeader(c.headers, "T", "Notes");
    c.headers.SaveToFile();
    DeleteAlbumResult r = deleteAlbum(c.items, c.headers, "Songs", "Music", kYes);
    ASSERT_EQ(r.outcome, DeleteAlbumOutcome::Deleted);
    EXPECT_EQ(r.nextList, "Notes");
    EXPECT_EQ(r.nextListType, "Texts");

    // The header window's own table appends a list while the deletion is not saved yet.
    {
        TClientDataSet window;
        defineMediaHeaderTable(window);
        window.SetFileName(c.dir.file(kMediaHFile));
        window.Open();
        orgtest::addHeader(window, "P", "Photo Album 3");
        window.SaveToFile();
    }
    c.headers.Close(); // writes the deletion; the main window reloads
    c.headers.Open();
    QStringList lists;
    for (c.headers.First(); !c.headers.Eof(); c.headers.Next())
        lists << c.headers.FieldByName("MediaList").AsString();
    EXPECT_EQ(lists, (QStringList{"Notes", "Photo Album 3"}));

    c.headers.SetIndexFieldNames(kMediaHIndex);
    ASSERT_EQ(deleteAlbum(c.items, c.headers, "Notes", "Texts", kYes).outcome,
              DeleteAlbumOutcome::Deleted);
    r = deleteAlbum(c.items, c.headers, "Photo Album 3", "Photo", kYes);
    ASSERT_EQ(r.outcome, DeleteAlbumOutcome::Deleted);
    EXPECT_EQ(r.nextList, "Photo Album 1");
    EXPECT_EQ(r.nextListType, "Photo");
}

TEST(TileListResize, CountsByExclusiveRangesAndUnchangedOnABound)
{
    struct Case {
        int size;
        std::optional<int> list1Columns, list2Columns, rows;
    };
    const std::optional<int> same;
    const Case cases[] = {
        {0, same, same, same},   {400, same, same, same}, {401, 4, 4, same},
        {499, 4, 4, same},       {500, same, same, same}, {501, 4, 5, same},
        {600, same, same, same}, {650, 5, 6, same},       {700, same, same, same},
        {750, 6, 6, 5},          {800, same, same, same}, {850, 7, 7, 6},
        {900, same, same, same}, {950, 7, 7, 7},          {1000, 7, 7, same},
        {2000, 7, 7, same},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileList1Columns(c.size), c.list1Columns) << c.size;
        EXPECT_EQ(tileList2Columns(c.size), c.list2Columns) << c.size;
        EXPECT_EQ(tileListRows(c.size), c.rows) << c.size;
    }
}
