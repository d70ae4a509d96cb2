// What a table tells its listeners, and that a refusing listener stops a post unchanged.

#include "TableFixtures.h"
#include "support/TestSupport.h"

#include <memory>

using namespace tabletest;
using platform::TableError;
using platform::TClientDataSet;
using platform::TDataEvent;

namespace {

// Writes down the events a table sends to its data listeners as short words and compares the
// sequence with an expected text. The fixture's listener appends to a shared list, and take()
// joins and empties that list, so a check sees just what came since the one before. In the first
// test the operations run on one table, so their order matters. Other tests cover defaults set on
// a new row, a listener that throws during a post, listeners removed while an event is being sent,
// and the event sent when the table is destroyed.
QString eventName(TDataEvent e)
{
    switch (e) {
    case TDataEvent::RecordChanged:
        return "record";
    case TDataEvent::FieldChanged:
        return "field";
    case TDataEvent::StateChanged:
        return "state";
    case TDataEvent::UpdateRecord:
        return "update";
    case TDataEvent::Destroying:
        return "destroying";
    }
    return "?";
}

class TableListener : public ::testing::Test {
protected:
    void SetUp() override
    {
        defineHeaders(table);
        table.SetFileName(folder.file("MediaH.cds"));
        table.CreateDataSet();
        addHeader(table, "P", "Album A");
        addHeader(table, "V", "List B");
        // Registered last, so creating the table and adding the two rows leave nothing in the
        // list. An index of 0 or more is joined to the word, as "field:2" for MediaList; a
        // negative one leaves the word alone.
        id = table.AddDataListener([this](TDataEvent e, int field) {
            events << (field >= 0 ? QStringLiteral("%1:%2").arg(eventName(e)).arg(field)
                                  : eventName(e));
        });
    }
    QString take()
    {
        const QString s = events.join(' ');
        events.clear();
        return s;
    }

    qmtest::DataFolder folder;
    QStringList events; // outlives the table, which calls the listener as it goes
    TClientDataSet table;
    int id = 0;
};

TEST_F(TableListener, EachOperationTellsWhatChanged)
{
    struct Case {
        const char* what;
        std::function<void()> op;
        const char* events;
    };
    // Each case starts from the state the one before left: "set a field" needs the Edit above it,
    // "cancel" drops the row "append" began. Moving or removing a case changes what the later ones
    // hear.
    const std::vector<Case> cases{
        {"first", [this] { table.First(); }, "update record"},
        {"edit", [this] { table.Edit(); }, "state"},
        {"set a field", [this] { table.FieldByName("MediaList").SetAsString("X"); }, "field:2"},
        {"post", [this] { table.Post(); }, "update record"},
        {"next", [this] { table.Next(); }, "update record"},
        {"append", [this] { table.Append(); }, "update record"},
        {"cancel", [this] { table.Cancel(); }, "record"},
        {"save", [this] { table.SaveToFile(); }, "update state"},
        {"delete", [this] { table.Delete(); }, "record"},
        {"filter",
         [this] {
             table.SetFilter(platform::FilterText("MediaType", "P"));
             table.SetFiltered(true);
         },
         "update update record"},
        {"close", [this] { table.Close(); }, "record"},
    };
    for (const Case& c : cases) {
        c.op();
        EXPECT_EQ(take(), c.events) << c.what;
    }
}

TEST_F(TableListener, ANewRowIsAnnouncedBeforeItsDefaults)
{
    table.OnNewRecord = [](TClientDataSet& t) { t.FieldByName("MediaType").SetAsString("P"); };
    table.Append();
    EXPECT_EQ(take(), "update record field:1");
}

TEST_F(TableListener, AnUpdateThatFailsStopsThePostUnchanged)
{
    table.Edit();
    table.FieldByName("MediaList").SetAsString("Renamed");
    // Throws on UpdateRecord and lets other events pass. That event comes before the row is
    // stored, so the exception can stop the post.
    const int refusing = table.AddDataListener([](TDataEvent e, int) {
        if (e == TDataEvent::UpdateRecord)
            throw TableError("refused");
    });
    expectTableError([this] { table.Post(); }, {"refused"});
    // The table is still editing and keeps the typed text, so the second Post() succeeds without a
    // new Edit().
    EXPECT_EQ(table.State(), platform::TDataSetState::dsEdit);
    table.RemoveDataListener(refusing);
    table.Post();
    EXPECT_EQ(table.FieldByName("MediaList").AsString(), "Renamed");
}

TEST_F(TableListener, AListenerMayRemoveItselfOrAnotherAndTheTableSaysWhenItGoes)
{
    auto t = std::make_unique<TClientDataSet>();
    defineHeaders(*t);
    t->CreateDataSet();
    QStringList seen;
    int second = 0;
    // Captures second by reference because that id is not known until the next registration.
    const int first = t->AddDataListener([&](TDataEvent e, int) {
        seen << "first " + eventName(e);
        t->RemoveDataListener(second);
    });
    second = t->AddDataListener([&](TDataEvent e, int) { seen << "second " + eventName(e); });
    t->First();
    // The second listener is silent even for the update event during which it was removed.
    EXPECT_EQ(seen.join(','), "first update,first record");
    t->RemoveDataListener(first);
    seen.clear();
    t->AddDataListener([&](TDataEvent e, int) { seen << eventName(e); });
    // Destroyed here by hand, while the list its listener writes to still exists.
    t.reset();
    EXPECT_EQ(seen.join(','), "destroying");
}

} // namespace
