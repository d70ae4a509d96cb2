// The record navigator over a real table file: which buttons are on, what they do.

#include "BindFixture.h"

#include <QTest>

using namespace bindtest;
using Button = BindNavigator::Button;
using platform::ui::Answer;

namespace {

class Navigator : public BindFixture {
protected:
    // "1" for each enabled button, "0" for each disabled one, in button order.
    std::string enabled() const
    {
        std::string s;
        // The casts rely on the button values running from 0 without gaps, and the expected
        // strings on their order.
        for (int b = 0; b < BindNavigator::kButtonCount; ++b)
            s += nav->button(Button(b))->isEnabled() ? '1' : '0';
        return s;
    }
};

TEST_F(Navigator, ButtonsFollowStateAndPosition)
{
    openWith(people());
    struct Case {
        const char* what;
        std::function<void()> step;
        const char* buttons; // First Prior Next Last Insert Delete Edit Post Cancel Refresh
    };
    // The steps build on each other, so their order matters. On the first of three records First
    // and Prior are off, and so are Post and Cancel as nothing is being edited: 0011111001.
    const std::vector<Case> cases{
        {"at the first record", [] {}, "0011111001"},
        {"in the middle", [this] { click(Button::Next); }, "1111111001"},
        {"at the last record", [this] { click(Button::Last); }, "1100111001"},
        {"editing", [this] { click(Button::Edit); }, "1100110110"},
        {"posted, not saved",
         [this] {
             // Text set by code goes straight into the record being edited. The Post then leaves
             // the table modified, which keeps Refresh off until the save in the next step.
             name->setText("Changed");
             click(Button::Post);
         },
         "1100111000"},
        {"saved", [this] { table.SaveToFile(); }, "1100111001"},
        {"typed, not committed", [this] { QTest::keyClicks(name, "x"); }, "1100111110"},
        {"typing cancelled", [this] { click(Button::Cancel); }, "1100111001"},
        {"inserting", [this] { click(Button::Insert); }, "1100110110"},
        {"insert cancelled", [this] { click(Button::Cancel); }, "1100111001"},
        {"closed", [this] { table.Close(); }, "0000000000"},
    };
    // Typed text leaves the table browsing, so Edit stays on while Post and Cancel come on and
    // Refresh goes off: 1100111110. A real edit turns Edit off as well: 1100110110.
    for (const Case& c : cases) {
        c.step();
        EXPECT_EQ(enabled(), c.buttons) << c.what;
    }
}

TEST_F(Navigator, AnEmptyTableOffersOnlyInsert)
{
    openWith({});
    // Refresh is on beside Insert, since no unsaved rows could be lost by reading the file again.
    EXPECT_EQ(enabled(), "0000100001");
    click(Button::Insert);
    // The new record can be deleted, posted or cancelled, but there is no other record to move to.
    EXPECT_EQ(enabled(), "0000110110");
}

TEST_F(Navigator, ShownButtonsCanBeChosen)
{
    openWith(people());
    // Insert is the one button left out.
    nav->setVisibleButtons({Button::First, Button::Prior, Button::Next, Button::Last,
                            Button::Delete, Button::Edit, Button::Post, Button::Cancel,
                            Button::Refresh});
    EXPECT_FALSE(nav->button(Button::Insert)->isVisible());
    EXPECT_TRUE(nav->button(Button::Delete)->isVisible());
}

TEST_F(Navigator, DeleteActsOnlyOnYes)
{
    openWith(people());
    dialogs.script.answers = {Answer::No};
    click(Button::Delete);
    EXPECT_EQ(table.RecordCount(), 3);
    ASSERT_EQ(dialogs.script.calls.size(), 1u);
    EXPECT_EQ(dialogs.script.calls[0].kind, "question");

    dialogs.script.answers = {Answer::Yes};
    click(Button::Delete);
    EXPECT_EQ(table.RecordCount(), 2);
    // The cursor stood on Anna; with her row gone it is on the next one, and the box follows.
    EXPECT_EQ(name->text(), "Bert");
    table.SaveToFile();
    EXPECT_EQ(tabletest::sqlite3Cli(path, "SELECT group_concat(Name) FROM data"), "Bert,Cleo");
}

TEST_F(Navigator, RefreshReadsWhatAnotherTableObjectSavedAndStaysOnTheRecord)
{
    openWith(people());
    click(Button::Next);
    {
        TClientDataSet other;
        definePeople(other);
        other.SetFileName(path);
        other.Open();
        ASSERT_TRUE(other.Locate("Name", "Bert"));
        other.Edit();
        other.FieldByName("Name").SetAsString("Bertram");
        other.Post();
        other.SaveToFile();
    }
    // The other object changed only the file, so this table keeps the old text until it reads the
    // file again.
    EXPECT_EQ(name->text(), "Bert");
    click(Button::Refresh);
    // A table just opened stands on record 1, so Refresh has to find its way back to record 2.
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(name->text(), "Bertram");

    // With posted rows not saved yet, reading the file again would lose them.
    name->setText("Bertie");
    click(Button::Post);
    EXPECT_TRUE(table.Modified());
    EXPECT_FALSE(nav->button(Button::Refresh)->isEnabled());
}

} // namespace
