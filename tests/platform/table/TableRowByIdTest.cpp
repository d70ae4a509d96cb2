// A row reached by its ID whatever filter and cursor another user of the table set, and both
// put back afterwards.

#include "TableFixtures.h"

#include "platform/table/RowById.h"

#include <map>
#include <stdexcept>

using namespace tabletest;
using platform::FilterText;
using platform::KeptView;
using platform::TClientDataSet;
using platform::withRowById;

namespace {

// Photo lists a to d and a video list x; another user shows the photo lists, standing on one.
struct Lists {
    // Rows are added before the filter is set, and the index on MediaList gives the order a, b, c,
    // d, x. With the filter on, x exists but is hidden. The cursor then goes to the row named by
    // at, by default one with neighbours on both sides.
    explicit Lists(const QString& at = "c")
    {
        defineHeaders(t);
        t.CreateDataSet();
        t.SetIndexFieldNames("MediaList");
        for (const char* list : {"a", "b", "c", "d"})
            add("P", list);
        add("V", "x");
        t.SetFilter(FilterText("MediaType", "P"));
        t.SetFiltered(true);
        EXPECT_TRUE(t.Locate("MediaList", at));
    }
    void add(const QString& type, const QString& list)
    {
        addHeader(t, type, list);
        // Relies on the cursor still standing on the row addHeader() has just added.
        ids[list] = t.FieldByName("ID").AsInteger();
    }
    // The other user's view: its filter, rows and the cursor's row.
    void expectKept(const QString& rows, const QString& at)
    {
        EXPECT_TRUE(t.Filtered());
        EXPECT_EQ(t.Filter(), FilterText("MediaType", "P"));
        // The cursor's row is read before listColumn() goes through the rows, so gathering the
        // column cannot affect this check.
        EXPECT_EQ(t.FieldByName("MediaList").AsString(), at);
        EXPECT_EQ(listColumn(t, "MediaList"), rows);
    }

    TClientDataSet t;
    std::map<QString, int> ids;
};

} // namespace

TEST(RowById, ReachesARowTheFilterHidesAndPutsFilterAndCursorBack)
{
    Lists l;
    QString seen;
    EXPECT_TRUE(withRowById(l.t, "ID", l.ids["x"], [&](TClientDataSet& r) {
        seen = r.FieldByName("MediaList").AsString();
        r.Edit();
        r.FieldByName("MediaListDesc").SetAsString("changed");
        r.Post();
    }));
    EXPECT_EQ(seen, "x");
    l.expectKept("a|b|c|d", "c");
    // The edited row is a video list, so it can be looked up again only with the filter off.
    l.t.SetFiltered(false);
    ASSERT_TRUE(l.t.Locate("ID", l.ids["x"]));
    EXPECT_EQ(l.t.FieldByName("MediaListDesc").AsString(), "changed");
}

TEST(RowById, DeletingTheCursorsRowLeavesTheCursorOnTheRowThatTookItsPlace)
{
    struct Case {
        QString deleted, at; // the row deleted, the row the cursor stood on
        QString rows, after;
    };
    // Deleting c moves the cursor to d, the next row. Deleting d, the last one, moves it back to
    // c. Deleting a, or the hidden x, leaves it where it stood.
    for (const Case& c : {Case{"c", "c", "a|b|d", "d"}, Case{"d", "d", "a|b|c", "c"},
                          Case{"a", "c", "b|c|d", "c"}, Case{"x", "b", "a|b|c|d", "b"}}) {
        SCOPED_TRACE(c.deleted.toStdString());
        // A fresh table for each case, so deletions do not add up.
        Lists l(c.at);
        EXPECT_TRUE(
            withRowById(l.t, "ID", l.ids[c.deleted], [](TClientDataSet& r) { r.Delete(); }));
        l.expectKept(c.rows, c.after);
        l.t.SetFiltered(false);
        EXPECT_FALSE(l.t.Locate("ID", l.ids[c.deleted]));
    }
}

TEST(RowById, AnUnknownIdOrAClosedTableRunsNothing)
{
    Lists l;
    bool ran = false;
    EXPECT_FALSE(withRowById(l.t, "ID", 9999, [&](TClientDataSet&) { ran = true; }));
    EXPECT_FALSE(ran);
    l.expectKept("a|b|c|d", "c");
    l.t.Close();
    // The ID did exist, but a closed table gives false instead of an error.
    EXPECT_FALSE(withRowById(l.t, "ID", l.ids["a"], [&](TClientDataSet&) { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(RowById, AFailingStepIsThrownWithFilterAndCursorPutBack)
{
    Lists l;
    // The exception reaches the caller unchanged, and the view is put back on the way out.
    EXPECT_THROW(withRowById(l.t, "ID", l.ids["x"],
                             [](TClientDataSet&) { throw std::runtime_error("step failed"); }),
                 std::runtime_error);
    l.expectKept("a|b|c|d", "c");
}

TEST(RowById, AViewKeptPutsBackAnotherFilterAndTheCursorWhenItGoes)
{
    Lists l("b");
    {
        KeptView kept(l.t, "ID");
        // Filtering is still on, so the new text takes effect at once and x becomes the one
        // visible row.
        l.t.SetFilter(FilterText("MediaType", "V"));
        l.t.First();
        EXPECT_EQ(l.t.FieldByName("MediaList").AsString(), "x");
    }
    l.expectKept("a|b|c|d", "b");
    l.t.SetFiltered(false);
    // With no filter the last row in index order is x, which the next filter hides.
    l.t.Last();
    {
        KeptView kept(l.t, "ID");
        l.t.SetFilter(FilterText("MediaType", "P"));
        l.t.SetFiltered(true);
        // Restores early; the destructor still runs at the end of the block, and the checks after
        // it must find the same view.
        kept.restore();
    }
    EXPECT_FALSE(l.t.Filtered());
    EXPECT_EQ(l.t.FieldByName("MediaList").AsString(), "x");
}
