// The index order is kept across filter changes: inserts, edits that move a row, deletes and
// index changes mixed with filters set and cleared, checked after every step against rows
// sorted afresh.

#include "TableFixtures.h"

#include <algorithm>
#include <random>

using namespace tabletest;
using platform::FilterText;
using platform::TClientDataSet;

namespace {

// One row as the test expects it; desc is given once per row and serves as its key.
struct ModelRow {
    QString type, list, desc;
    int seq; // append order: breaks ties of equal keys
};

// Holds a plain list of rows beside the table, and the random test makes each change in both. The
// list is filtered and sorted afresh for a comparison, so it does not lean on the table's kept
// order. The table, rows, byType and the filter fields must therefore change together.
class KeptOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        defineHeaders(t);
        t.CreateDataSet();
        t.SetIndexFieldNames("MediaList");
    }

    bool less(const ModelRow& a, const ModelRow& b) const
    {
        if (byType && a.type != b.type)
            return a.type < b.type;
        if (a.list != b.list)
            return a.list < b.list; // lower-case keys only: plain order is the table's order
        return a.seq < b.seq;
    }
    bool shows(const ModelRow& r) const
    {
        // A filter that is set but switched off hides nothing, and neither does an empty one that
        // is on.
        return !filtered || filterType.isEmpty() || r.type == filterType;
    }
    // What a fresh filter and sort of every row gives.
    std::vector<ModelRow> expected() const
    {
        std::vector<ModelRow> out;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                     [this](const ModelRow& r) { return shows(r); });
        std::sort(out.begin(), out.end(),
                  [this](const ModelRow& a, const ModelRow& b) { return less(a, b); });
        return out;
    }
    static int indexOf(const std::vector<ModelRow>& v, const QString& desc)
    {
        const auto it =
            std::find_if(v.begin(), v.end(), [&](const ModelRow& r) { return r.desc == desc; });
        return it == v.end() ? -1 : int(it - v.begin());
    }
    // A row with this desc must exist, as the result of the search is dereferenced unchecked. The
    // reference lasts until rows grows or shrinks.
    ModelRow& row(const QString& desc)
    {
        return *std::find_if(rows.begin(), rows.end(),
                             [&](const ModelRow& r) { return r.desc == desc; });
    }
    QString current() { return t.RecordCount() ? t.FieldByName("MediaListDesc").AsString() : ""; }

    // The visible rows and RecNo against the fresh sort; the cursor is left where it was.
    void check(const std::string& step)
    {
        SCOPED_TRACE(step);
        const std::vector<ModelRow> want = expected();
        ASSERT_EQ(t.RecordCount(), int(want.size()));
        // Read first, because listColumn moves the cursor.
        const QString at = current();
        EXPECT_EQ(t.RecNo(), want.empty() ? 0 : indexOf(want, at) + 1);
        QStringList wanted;
        for (const ModelRow& r : want)
            wanted << r.desc;
        ASSERT_EQ(listColumn(t, "MediaListDesc"), wanted.join('|'));
        if (!at.isEmpty()) {
            ASSERT_TRUE(t.Locate("MediaListDesc", at));
        }
    }

    // A visible row chosen by the generator, the cursor on it.
    QString pickVisible(std::mt19937& rng)
    {
        const std::vector<ModelRow> want = expected();
        // At least one row must be visible, or the remainder would divide by zero; the test's
        // append branch takes the empty case.
        const QString desc = want[size_t(rng() % want.size())].desc;
        EXPECT_TRUE(t.Locate("MediaListDesc", desc));
        return desc;
    }

    TClientDataSet t;
    std::vector<ModelRow> rows;
    bool byType = false;
    bool filtered = false;
    QString filterType;
    int nextSeq = 0;
};

const QStringList kLists{"a", "b", "c", "d"}; // few keys, so equal keys are common
const QStringList kTypes{"P", "V"};

} // namespace

TEST_F(KeptOrder, EveryStepShowsWhatAFreshSortGives)
{
    // A fixed seed, with plain remainders of its output, repeats the same steps on each run.
    std::mt19937 rng(20261217);
    const auto any = [&](const QStringList& l) { return l[qsizetype(rng() % l.size())]; };
    for (int step = 0; step < 700; ++step) {
        // Of the ten values, 0 to 3 append, 4 and 5 edit, 6 deletes, 7 sets a filter, 8 clears one
        // and 9 switches the index.
        const int op = int(rng() % 10);
        const QString before = current();
        // With nothing visible there is no row to edit or delete, so an append is made whatever op
        // says.
        if (op <= 3 || expected().empty()) {
            ModelRow r{any(kTypes), any(kLists), QStringLiteral("r%1").arg(step), nextSeq++};
            addHeader(t, r.type, r.list, r.desc);
            rows.push_back(r);
            if (shows(r)) {
                ASSERT_EQ(current(), r.desc) << "the cursor is on the posted row";
            }
            check("append " + r.desc.toStdString());
        } else if (op <= 5) {
            const QString desc = pickVisible(rng);
            ModelRow& r = row(desc);
            t.Edit();
            // seq stays as it was, so an edited row keeps its append order among equal keys.
            r.list = any(kLists);
            t.FieldByName("MediaList").SetAsString(r.list);
            if (rng() % 3 == 0) {
                r.type = any(kTypes);
                t.FieldByName("MediaType").SetAsString(r.type);
            }
            t.Post();
            if (shows(r)) {
                ASSERT_EQ(current(), desc) << "the cursor stays on the edited row";
            }
            check("edit " + desc.toStdString());
        } else if (op == 6) {
            const QString desc = pickVisible(rng);
            // Taken before the delete. If the last of five rows goes, at is 4, four rows remain
            // and min(4, 3) picks the new last row.
            const int at = indexOf(expected(), desc);
            t.Delete();
            std::erase_if(rows, [&](const ModelRow& r) { return r.desc == desc; });
            const std::vector<ModelRow> want = expected();
            if (!want.empty()) {
                ASSERT_EQ(current(), want[size_t(std::min(at, int(want.size()) - 1))].desc)
                    << "the cursor moves to the next row";
            }
            check("delete " + desc.toStdString());
        } else if (op == 7) {
            filterType = any(kTypes);
            t.SetFilter(FilterText("MediaType", filterType));
            filtered = true;
            t.SetFiltered(true);
        } else if (op == 8) {
            // Two ways to show all rows: switch filtering off and keep the text, or empty the text
            // and leave the switch alone.
            if (rng() % 2) {
                filtered = false;
                t.SetFiltered(false);
            } else {
                filterType.clear();
                t.SetFilter("");
            }
        } else {
            byType = !byType;
            t.SetIndexFieldNames(byType ? "MediaType;MediaList" : "MediaList");
        }
        // An append forced by an empty view can get here too. before is then empty and matches no
        // row, so RecNo must be 1, or 0 if the new row is hidden.
        if (op >= 7) {
            const std::vector<ModelRow> want = expected();
            if (indexOf(want, before) >= 0) {
                ASSERT_EQ(current(), before) << "a row still visible keeps the cursor";
            } else {
                ASSERT_EQ(t.RecNo(), want.empty() ? 0 : 1);
            }
            check("filter or index change at step " + std::to_string(step));
        }
    }
}

TEST_F(KeptOrder, RowsAddedOrMovedWhileHiddenTakeTheirPlaceWhenTheFilterClears)
{
    addHeader(t, "P", "b", "b1");
    addHeader(t, "V", "d", "d1");
    t.SetFilter("[MediaType] = 'P'");
    t.SetFiltered(true);
    addHeader(t, "V", "a", "a1"); // hidden at once
    addHeader(t, "P", "c", "c1");
    ASSERT_TRUE(t.Locate("MediaListDesc", QString("b1")));
    t.Edit();
    t.FieldByName("MediaList").SetAsString("e"); // moves behind c1
    t.Post();
    EXPECT_EQ(listColumn(t, "MediaListDesc"), "c1|b1");
    t.SetFilter("");
    // The keys run a, c, d, e: a1 was added while hidden, and b1 moved from b to e while d1 was
    // hidden.
    EXPECT_EQ(listColumn(t, "MediaListDesc"), "a1|c1|d1|b1");
    t.SetFilter("[MediaType] = 'V'");
    EXPECT_EQ(listColumn(t, "MediaListDesc"), "a1|d1");
    t.Last();
    // The last row under this filter is d1, and it must leave the full order as well as the view.
    t.Delete();
    t.SetFiltered(false);
    EXPECT_EQ(listColumn(t, "MediaListDesc"), "a1|c1|b1");
    // listColumn ran past the end, which leaves RecNo on the last of the three rows.
    EXPECT_EQ(t.RecNo(), 3);
}
