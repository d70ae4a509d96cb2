/*
 * Tests the deletions started from the main window and the sizing of its tile lists. deleteItems
 * and deleteAlbum look up their target first, ask through a Confirm callback only if there is
 * something to delete, and report an outcome together with the list concerned. The Catalogue
 * fixture holds the item and header tables that both work on, so the tests can also see which
 * filter, row and index they leave behind. The resize functions are pure mappings from a size to a
 * count.
 */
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
    // Declared before the tables, so it is destroyed after them and the folder still exists while
    // they shut down.
    qmtest::DataFolder dir;
    TClientDataSet items, headers;
};

const Confirm kYes = [](const QString&) { return true; };
const Confirm kNo = [](const QString&) { return false; };

} // namespace

TEST(DeleteItem, QuestionsNameTheChosenItemsAndTheirLists)
{
    EXPECT_EQ(deleteItemQuestion("/home/u/beach.jpg ", "Kids' Trip", '/'),
              "Do You want to Delete this Photo - beach.jpg From Kids' Trip ?");
    EXPECT_EQ(deleteItemQuestion("beach.jpg", "L", '/'),
              "Do You want to Delete this Photo - beach.jpg From L ?");

    // Makes n items with ids from 1 and a trailing blank in each path, which the question must
    // trim away.
    const auto items = [](int n, const QString& list) {
        std::vector<ChosenItem> v;
        for (int i = 1; i <= n; ++i)
            v.push_back({i, QStringLiteral("/p/%1.jpg ").arg(i), list});
        return v;
    };
    std::vector<ChosenItem> twoLists = items(2, "A");
    twoLists.push_back({3, "/q/3.jpg", "B"});
    // One item uses the singular wording without a count. Several are counted and named, and each
    // list appears once however many items share it. At most kNamedItems names are spelled out: 13
    // items give ten names "and 3 more", while exactly 10 have no such ending.
    const struct {
        std::vector<ChosenItem> chosen;
        QString question;
    } cases[] = {
        {items(1, "Kids' Trip"), "Do You want to Delete this Photo - 1.jpg From Kids' Trip ?"},
        {items(2, "A"), "Do You want to Delete these 2 Photos - 1.jpg, 2.jpg From A ?"},
        {twoLists, "Do You want to Delete these 3 Photos - 1.jpg, 2.jpg, 3.jpg From A, B ?"},
        {items(kNamedItems, "A"),
         "Do You want to Delete these 10 Photos - 1.jpg, 2.jpg, 3.jpg, 4.jpg, 5.jpg, 6.jpg, 7.jpg, "
         "8.jpg, 9.jpg, 10.jpg From A ?"},
        {items(kNamedItems + 3, "A"),
         "Do You want to Delete these 13 Photos - 1.jpg, 2.jpg, 3.jpg, 4.jpg, 5.jpg, 6.jpg, 7.jpg, "
         "8.jpg, 9.jpg, 10.jpg and 3 more From A ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deleteItemsQuestion(c.chosen, '/'), c.question);
}

TEST(DeleteItem, OnlyAYesDeletesTheChosenItemsWhateverTheFilterWhichStays)
{
    Catalogue c;
    orgtest::addItem(c.items, "A", "P", "/p/a.jpg");
    // The new row is still current after addItem, so its generated ID can be read at once.
    const int a = c.items.FieldByName("ID").AsInteger();
    orgtest::addItem(c.items, "A", "P", "/p/a2.jpg");
    const int a2 = c.items.FieldByName("ID").AsInteger();
    orgtest::addItem(c.items, "B", "P", "/p/b.jpg");
    const int b = c.items.FieldByName("ID").AsInteger();
    // Another window shows list A, standing on a2.
    c.items.SetFilter(listFilter("A"));
    c.items.SetFiltered(true);
    ASSERT_TRUE(c.items.Locate("ID", a2));

    QStringList asked;
    // Makes a callback with a fixed answer that also records the question, so the test can tell a
    // refusal from a question that was never asked.
    const auto answer = [&](bool yes) {
        return [&asked, yes](const QString& q) {
            asked << q;
            return yes;
        };
    };
    // No item has this id, so the outcome is NotFound and the user is not asked, even though the
    // answer would be yes.
    EXPECT_EQ(deleteItems(c.items, {9999}, '/', answer(true)).outcome, DeleteItemOutcome::NotFound);
    EXPECT_TRUE(asked.isEmpty()) << "nothing to ask about";
    EXPECT_EQ(deleteItems(c.items, {a, b}, '/', answer(false)).outcome,
              DeleteItemOutcome::Declined);
    EXPECT_EQ(asked.back(), "Do You want to Delete these 2 Photos - a.jpg, b.jpg From A, B ?");
    // Item b is hidden by the filter on list A but must be found by its id. The unknown id is
    // skipped, so the question is the singular one for b alone.
    const DeleteItemsResult r = deleteItems(c.items, {b, 9999}, '/', answer(true));
    EXPECT_EQ(r.outcome, DeleteItemOutcome::Deleted);
    EXPECT_EQ(r.list, "B");
    EXPECT_EQ(asked.back(), "Do You want to Delete this Photo - b.jpg From B ?");
    EXPECT_EQ(c.items.Filter(), listFilter("A"));
    // Both the filter and the current row are back as before: the other window still stands on a2.
    EXPECT_EQ(c.items.FieldByName("ID").AsInteger(), a2);
    // This time the current row itself goes, and the cursor ends on a, the one row left in the
    // list.
    EXPECT_EQ(deleteItems(c.items, {a2}, '/', answer(true)).outcome, DeleteItemOutcome::Deleted);
    EXPECT_EQ(c.items.RecordCount(), 1);
    EXPECT_EQ(c.items.FieldByName("ID").AsInteger(), a);
    // Without the filter there is still one row, which shows that b was really deleted and not
    // just hidden.
    c.items.SetFiltered(false);
    EXPECT_EQ(c.items.RecordCount(), 1);
}

TEST(DeleteAlbum, OnlyAnEmptyListOfThatKindAndNameIsDeletedOnYes)
{
    Catalogue c;
    orgtest::addHeader(c.headers, "P", "Full");
    // The next three headers differ only in kind or in letter case, so a deletion that compares
    // too loosely would take the wrong one.
    orgtest::addHeader(c.headers, "V", "Kids' Trip");
    orgtest::addHeader(c.headers, "P", "Kids' Trip");
    orgtest::addHeader(c.headers, "P", "kids' trip");
    orgtest::addItem(c.items, "Full", "P", "/p/a.jpg");

    QStringList asked;
    const Confirm record = [&](const QString& q) {
        asked << q;
        return true;
    };
    // A list that holds an item is refused before any question. The item filter is left on that
    // list, so the items in the way are the ones shown.
    DeleteAlbumResult r = deleteAlbum(c.items, c.headers, "Full", "Photo", record);
    EXPECT_EQ(r.outcome, DeleteAlbumOutcome::HasItems);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(c.items.Filter(), listFilter("Full"));

    EXPECT_EQ(deleteAlbum(c.items, c.headers, "Kids' Trip", "Photo", kNo).outcome,
              DeleteAlbumOutcome::Declined);
    // A music list of this name does not exist. The yes cannot help, because the kind is part of
    // the search as well as the name.
    EXPECT_EQ(deleteAlbum(c.items, c.headers, "Kids' Trip", "Music", kYes).outcome,
              DeleteAlbumOutcome::NotFound);
    EXPECT_EQ(c.headers.RecordCount(), 4);

    r = deleteAlbum(c.items, c.headers, "Kids' Trip", "Photo", record);
    EXPECT_EQ(r.outcome, DeleteAlbumOutcome::Deleted);
    EXPECT_EQ(asked, QStringList{"Do You want to Delete this Photo Album - Kids' Trip ?"});
    EXPECT_EQ(c.headers.RecordCount(), 3);
    // The two neighbours with the same name must survive: the video list and the lower-case photo
    // list.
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
    // The only header left becomes the next list, and its stored letter "T" is returned as the
    // type word "Texts".
    EXPECT_EQ(r.nextList, "Notes");
    EXPECT_EQ(r.nextListType, "Texts");

    // The header window's own table appends a list while the deletion is not saved yet.
    {
        TClientDataSet window;
        defineMediaHeaderTable(window);
        window.SetFileName(c.dir.file(kMediaHFile));
        // This table reads the saved file, where "Songs" still exists, and will write that row
        // back along with its new list.
        window.Open();
        orgtest::addHeader(window, "P", "Photo Album 3");
        window.SaveToFile();
    }
    c.headers.Close(); // writes the deletion; the main window reloads
    c.headers.Open();
    QStringList lists;
    for (c.headers.First(); !c.headers.Eof(); c.headers.Next())
        lists << c.headers.FieldByName("MediaList").AsString();
    // Both changes survive: the deletion made here and the list appended by the other table. A
    // plain overwrite by either side would lose one of them.
    EXPECT_EQ(lists, (QStringList{"Notes", "Photo Album 3"}));

    c.headers.SetIndexFieldNames(kMediaHIndex);
    ASSERT_EQ(deleteAlbum(c.items, c.headers, "Notes", "Texts", kYes).outcome,
              DeleteAlbumOutcome::Deleted);
    r = deleteAlbum(c.items, c.headers, "Photo Album 3", "Photo", kYes);
    ASSERT_EQ(r.outcome, DeleteAlbumOutcome::Deleted);
    // No header remains to move to, so a fixed start list is returned. It need not exist in the
    // table.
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
    // An empty value means that the current count stays. The bounds belong to neither range: 400
    // and 500 change nothing, while 401 and 499 both give 4 columns. Above 900 the columns stay at
    // 7 with no upper bound, but the row count changes only between 700 and 1000, so at 1000 it is
    // left alone.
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
