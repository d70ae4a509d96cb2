// Index order, filters, Locate, the cursor after Post and Delete, events.

#include "TableFixtures.h"

#include <stdexcept>

using namespace tabletest;
using platform::FilterText;
using platform::TClientDataSet;
using platform::TDataSetState;

namespace {

// Checks how a TClientDataSet orders, filters, finds and walks its rows, and when it runs its
// event hooks. Each test gets a fresh table from the fixture, whose fields must be defined before
// CreateDataSet. The tests add rows, set an index or a filter, and read the result back through
// listColumn, which joins one column of the visible rows with '|', or through current() for the
// cursor's row. The index decides the order and the filter decides which rows counting, searching
// and moving can see.
class TableCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        defineHeaders(t);
        t.CreateDataSet();
    }
    void add(const QString& type, const QString& list, const QString& desc = QString())
    {
        addHeader(t, type, list, desc);
    }
    QString current() { return t.FieldByName("MediaList").AsString(); }

    TClientDataSet t;
};

} // namespace

TEST_F(TableCursor, IndexOrderIsCaseInsensitiveWithACaseSensitiveTieBreakNullFirstAndStable)
{
    // The descriptions "1" and "2" tell the two equal "beta" rows apart, so the test can see that
    // equal keys keep the order they were added in.
    add("P", "beta", "1");
    add("P", "Alpha");
    add("P", "alpha");
    add("P", "", "empty");
    t.Append();
    t.FieldByName("MediaType").SetAsString("P"); // MediaList stays null
    t.Post();
    add("P", "Beta");
    add("P", "beta", "2");
    add("P", "gamma");
    t.SetIndexFieldNames("MediaList");
    // Null and the empty string both print as nothing, hence the two leading bars. "Beta" was
    // added after the first "beta" but comes before it: they are equal without case, and the
    // tie-break puts capitals first.
    EXPECT_EQ(listColumn(t, "MediaList"), "||Alpha|alpha|Beta|beta|beta|gamma");
    t.First();
    EXPECT_TRUE(t.FieldByName("MediaList").IsNull());
    // Null comes before empty: the first row has no description and the second says "empty".
    EXPECT_EQ(listColumn(t, "MediaListDesc"), "|empty||||1|2|");

    t.SetIndexFieldNames("MediaType;MediaList");
    add("A", "zzz");
    // "A" sorts before "P" in the first field, so "zzz" leads although it is the highest
    // MediaList.
    EXPECT_EQ(listColumn(t, "MediaList").section('|', 0, 0), "zzz");
    t.SetIndexFieldNames("");
    EXPECT_EQ(listColumn(t, "MediaList").section('|', 0, 1), "beta|Alpha"); // append order
}

TEST_F(TableCursor, FilterAndLocateHandleQuotesAndSeveralFields)
{
    add("P", "Summer");
    add("V", "Summer's End", "video");
    add("P", "Summer's End", "photos");
    add("P", "Winter");
    t.SetIndexFieldNames("MediaList;MediaType");

    EXPECT_EQ(FilterText("MediaList", "Summer's End"), "[MediaList] = 'Summer''s End'");
    t.SetFilter(FilterText("MediaList", "Summer's End"));
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(listColumn(t, "MediaListDesc"), "photos|video");

    // Filtering is already on, so the new text takes effect at once and the count drops from 2 to
    // 1.
    t.SetFilter(FilterText({{"MediaType", "P"}, {"MediaList", "Summer's End"}}));
    EXPECT_EQ(t.Filter(), "[MediaType] = 'P' AND [MediaList] = 'Summer''s End'");
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(listColumn(t, "MediaListDesc"), "photos");

    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 4);
    ASSERT_TRUE(t.Locate("MediaList", QString("Summer's End")));
    EXPECT_EQ(t.FieldByName("MediaListDesc").AsString(), "photos"); // first in index order
    ASSERT_TRUE(t.Locate("MediaType;MediaList", QVariantList{"V", "Summer's End"}));
    EXPECT_EQ(t.FieldByName("MediaListDesc").AsString(), "video");

    // A failed Locate must leave the cursor where it was, so its place is noted first.
    const int before = t.RecNo();
    // Differs from the index, where case matters just for ties.
    EXPECT_FALSE(t.Locate("MediaList", QString("summer's end"))); // exact, case-sensitive
    EXPECT_FALSE(t.Locate("MediaType;MediaList", QVariantList{"T", "Summer's End"}));
    EXPECT_EQ(t.RecNo(), before);

    t.SetFilter("[MediaType] = 'P'");
    t.SetFiltered(true);
    EXPECT_FALSE(t.Locate("MediaList;MediaType", QVariantList{"Summer's End", "V"})); // hidden
    expectTableError([&] { t.Locate("MediaList;Nope", QVariantList{"a", "b"}); }, {"'Nope'"});
    // A single value for two fields is an error and not a search on the first field alone.
    expectTableError([&] { t.Locate("MediaList;MediaType", QVariant("a")); },
                     {"1 values", "2 fields"});
}

TEST_F(TableCursor, OnlyTheSimpleFilterFormIsAccepted)
{
    add("P", "a");
    // A working filter is set first, so that the checks after the loop can show that refused text
    // did not replace it.
    t.SetFilter("[MediaList] = 'a'");
    t.SetFiltered(true);
    // Near misses of the accepted form, among them a missing blank before AND, a quote inside the
    // value that is not doubled, and an AND with nothing after it.
    const std::vector<QString> rejected = {
        "MediaList = 'a'",
        "[MediaList] = a",
        "[MediaList] LIKE 'a'",
        "[MediaList] <> 'a'",
        "[MediaList] = 'a' OR [MediaType] = 'P'",
        "[MediaList] = 'a'AND [MediaType] = 'P'",
        "[MediaList] = 'unterminated",
        "[MediaList] = 'it's'",
        "[MediaList] = 'a' AND",
    };
    for (const QString& f : rejected)
        expectTableError([&] { t.SetFilter(f); }, {"Unsupported filter text", f});
    expectTableError([&] { t.SetFilter("[Nope] = 'a'"); }, {"'Nope'"});
    EXPECT_EQ(t.Filter(), "[MediaList] = 'a'"); // the old filter stays
    EXPECT_EQ(t.RecordCount(), 1);
    // Blanks around the parts and the "=" are free, and the word AND may be in small letters.
    t.SetFilter("  [MediaList]='a'   and   [MediaType] = 'P' ");
    EXPECT_EQ(t.RecordCount(), 1);
    // Empty text with filtering still on hides nothing.
    t.SetFilter("");
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(TableCursor, PostLeavesTheCursorOnThePostedRowAndDeleteOnTheNext)
{
    t.SetIndexFieldNames("MediaList");
    add("P", "b");
    add("P", "d");
    add("P", "f");
    add("P", "c");
    // Added last but sorted in: b, c, d, f puts "c" at row 2, counted from 1.
    EXPECT_EQ(current(), "c");
    EXPECT_EQ(t.RecNo(), 2);

    t.Edit();
    // Changing the indexed field moves the row: b, d, f, z makes it row 4, and the cursor goes
    // with it.
    t.FieldByName("MediaList").SetAsString("z");
    t.Post();
    EXPECT_EQ(current(), "z");
    EXPECT_EQ(t.RecNo(), 4);

    ASSERT_TRUE(t.Locate("MediaList", QString("d")));
    t.Delete();
    EXPECT_EQ(current(), "f");
    t.Last();
    t.Delete();
    EXPECT_EQ(current(), "f"); // the new last
    EXPECT_EQ(listColumn(t, "MediaList"), "b|f");

    t.SetFilter("[MediaType] = 'P'");
    t.SetFiltered(true);
    t.First();
    t.Edit();
    // The posted row "b" is no longer visible, so the cursor cannot stay on it and lands on "f".
    t.FieldByName("MediaType").SetAsString("V"); // leaves the filter
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(current(), "f");
}

TEST_F(TableCursor, NavigationWalksTheVisibleRowsAndReportsTheEnds)
{
    // An empty table is at both ends at once, and its row number is 0.
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 0);
    expectTableError([&] { t.Delete(); }, {"no row to delete"});
    expectTableError([&] { t.Edit(); }, {"no row to edit"});
    add("P", "1");
    add("P", "2");
    add("P", "3");
    t.First();
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    QStringList walked;
    // Arriving on the first row by Prior does not yet set Bof, or "1" would be missing from the
    // walk. One more Prior sets it and leaves the cursor there, so the Next below reaches "2".
    for (t.Last(); !t.Bof(); t.Prior())
        walked << current();
    EXPECT_EQ(walked.join(','), "3,2,1");
    t.Next();
    EXPECT_EQ(current(), "2");
    EXPECT_FALSE(t.Eof());
}

// Leaving a new row posts it if a field was set and drops it if none was, so moving about adds no
// blank rows.
TEST_F(TableCursor, MovingOnPostsAChangedRowAndDropsAnUntouchedNewOne)
{
    add("P", "a");
    t.Append();
    t.FieldByName("MediaList").SetAsString("b");
    t.First(); // posts "b"
    EXPECT_EQ(t.RecordCount(), 2);
    t.Append();
    t.First(); // nothing was set: dropped
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
}

TEST_F(TableCursor, OnNewRecordAndBeforePostRunAtTheirMoments)
{
    QStringList events;
    // Runs inside Append, so the type is already set when Append returns.
    t.OnNewRecord = [&](TClientDataSet& ds) {
        events << "new";
        ds.FieldByName("MediaType").SetAsString("P");
    };
    t.BeforePost = [&](TClientDataSet& ds) {
        events << "before post:" + ds.FieldByName("MediaList").AsString();
        if (ds.FieldByName("MediaList").AsString() == "bad")
            throw std::runtime_error("refused");
        // A value set here is saved with the row being posted; a refused row does not get this
        // far.
        ds.FieldByName("DateCreated").SetAsDateTime(QDateTime(QDate(2025, 1, 1), QTime(9, 5, 3)));
    };
    t.Append();
    EXPECT_EQ(t.FieldByName("MediaType").AsString(), "P");
    t.FieldByName("MediaList").SetAsString("good");
    t.Post();
    EXPECT_EQ(t.FieldByName("DateCreated").AsDateTime().date(), QDate(2025, 1, 1));

    t.Append();
    t.FieldByName("MediaList").SetAsString("bad");
    // The hook's own exception comes out of Post unchanged, and the row waits to be corrected or,
    // as here, cancelled.
    EXPECT_THROW(t.Post(), std::runtime_error);
    EXPECT_EQ(t.State(), TDataSetState::dsInsert); // still being inserted
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(events.join(','), "new,before post:good,new,before post:bad");
}
