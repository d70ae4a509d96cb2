// Controls bound to the fields of a real table file: what they show, when they write.

#include "BindFixture.h"

#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>

using namespace bindtest;
using Button = BindNavigator::Button;

namespace {

class Binding : public BindFixture {
protected:
    void expectShows(const Person& p)
    {
        // Many tests and loop steps share these checks, so the trace tells which person was
        // expected when one fails.
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(name->text(), p.name);
        EXPECT_EQ(kind->currentText(), p.kind);
        EXPECT_EQ(notes->toPlainText(), p.notes);
        EXPECT_EQ(flag->isChecked(), p.flag);
        EXPECT_EQ(count->value(), p.count);
        EXPECT_EQ(shown->text(), p.name);
    }
};

TEST_F(Binding, EveryControlFollowsTheCursorWithoutEditingTheTable)
{
    openWith(people());
    QSignalSpy nameChanges(name, &QLineEdit::textChanged);
    expectShows(people()[0]);
    for (const Button move :
         {Button::Next, Button::Next, Button::Prior, Button::Last, Button::First}) {
        click(move);
        // RecNo counts from 1 and the vector from 0: on Bert, RecNo 2 picks people()[1].
        expectShows(people()[size_t(table.RecNo() - 1)]);
        // Filling a control changes its value just as a choice by the user does. These checks
        // prove that the fill is not taken for an edit and written back.
        EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
        EXPECT_FALSE(table.Modified());
        EXPECT_FALSE(scope->hasPending());
    }
    // Code moving the cursor is followed too, and the box's own change signal still fires.
    EXPECT_TRUE(table.Locate("Name", "Bert"));
    expectShows(people()[1]);
    // The spy started after the form was filled, so it counts the moves alone: Bert, Cleo, Bert,
    // Cleo and Anna in the loop, then Bert again by Locate, which makes six.
    EXPECT_GE(nameChanges.count(), 6);
    table.Close();
    EXPECT_FALSE(table.Modified());
    EXPECT_EQ(storedName(2), "Bert");
}

TEST_F(Binding, TypingWaitsForTheCommitThenWritesAndThePostReachesTheFile)
{
    openWith(people());
    QTest::keyClicks(name, "X");
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse) << "a keystroke is not a commit";
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Anna");
    EXPECT_TRUE(scope->hasPending());

    name->selectAll();
    QTest::keyClicks(name, "Alexandrina Long");
    // Return is the commit: the table goes into edit state, the field takes the text, and what it
    // kept is read back into both controls on Name. Here 16 typed characters come back as 10.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Alexandrin"); // cut by the engine to 10
    EXPECT_EQ(name->text(), "Alexandrin") << "the box shows what the field kept";
    EXPECT_EQ(shown->text(), "Alexandrin") << "the other control on the field follows";

    click(Button::Post);
    table.SaveToFile();
    // Read from the file, so it holds only because the Post was followed by a save.
    EXPECT_EQ(storedName(1), "Alexandrin");
}

TEST_F(Binding, MemoWritesWhenItLosesFocus)
{
    openWith(people());
    QTest::keyClicks(notes->viewport(), "typed ");
    // Unlike a line edit, the memo box does not write text set by code at once. Typed or set, its
    // text waits until the box loses focus, and the table keeps browsing.
    notes->setPlainText("new notes");
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    // Sent directly, the event arrives even if the window is not active, which a real change of
    // focus would need.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(notes, &out);
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(table.FieldByName("Notes").AsString(), "new notes");
}

TEST_F(Binding, TextSetByCodeIsWrittenAtOnce)
{
    openWith(people());
    // QLineEdit reports typing with textEdited but a setText only with textChanged, so the two can
    // be told apart. Code never presses Return, so its text is written without waiting for one.
    name->setText("Coded");
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Coded");
    EXPECT_FALSE(scope->hasPending());
}

TEST_F(Binding, ListChoicesAreWrittenAtOnce)
{
    openWith(people());
    ASSERT_EQ(kind->currentText(), "Family");
    QTest::keyClick(kind, Qt::Key_Down); // the user picks the next entry
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(table.FieldByName("Kind").AsString(), "Friends");

    // Anna's flag starts as true, so one click has to store false.
    flag->click();
    EXPECT_FALSE(table.FieldByName("Flag").AsBoolean());
    count->setValue(42);
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), 42);
    click(Button::Post);
    // Looked up again after the Post, to show that the posted row kept the choices.
    EXPECT_EQ(table.FieldByName("Kind").AsString(), "Friends");
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), 42);
}

TEST_F(Binding, FillingAListAgainIsNoChoice)
{
    openWith(people());
    // Clearing moves the index to -1, which must not be stored as an empty Kind.
    kind->clear();
    EXPECT_EQ(kind->currentIndex(), -1);
    // Qt selects the first entry when an empty list is filled, here Work. The record says Family,
    // so the box has to return to that and Work must not be written.
    kind->addItems({"Work", "Family", "Friends"});
    EXPECT_EQ(kind->currentText(), "Family") << "the record's value, found in the new list";
    // Entry 1 is Family, the current one, so the box loses its selection to another entry or none.
    // The record must keep its value all the same.
    kind->removeItem(1);
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table.FieldByName("Kind").AsString(), "Family");
}

TEST_F(Binding, AnEditableListWritesAChoiceAtOnceAndTypedTextOnEnter)
{
    openWith(people());
    auto* group = new QComboBox(form.get());
    group->setEditable(true);
    group->addItems({"Family", "Work"});
    // Binding to an open table fills the control at once, as the next check shows. Kind now has
    // two controls that follow the same field.
    scope->bind(group, "Kind");
    EXPECT_EQ(group->currentText(), "Family");
    click(Button::Next); // "Work"
    EXPECT_EQ(group->currentText(), "Work");
    click(Button::Next); // "Friends" is not in the list: shown as text
    EXPECT_EQ(group->currentText(), "Friends");
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);

    group->setCurrentIndex(0);
    EXPECT_EQ(table.FieldByName("Kind").AsString(), "Family");
    group->lineEdit()->selectAll();
    QTest::keyClicks(group->lineEdit(), "Neighbours");
    // The box already shows the typed text, but the field keeps the earlier choice until Return.
    EXPECT_EQ(table.FieldByName("Kind").AsString(), "Family");
    QTest::keyClick(group->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(table.FieldByName("Kind").AsString(), "Neighbours");
}

TEST_F(Binding, DefaultsChosenInTheNewRecordHandlerReachTheRecord)
{
    openWith(people());
    // Runs while the Insert is under way. The kind box showed Anna's Family, index 0, so the test
    // below passes only if the boxes were emptied for the new record before this call. Otherwise
    // the choice would be skipped and the new Kind would stay empty.
    table.OnNewRecord = [this](TClientDataSet&) {
        if (kind->count() > 0 && kind->currentIndex() < 0)
            kind->setCurrentIndex(0);
        count->setValue(5);
    };
    click(Button::Insert);
    EXPECT_EQ(table.State(), TDataSetState::dsInsert);
    EXPECT_EQ(table.FieldByName("Kind").AsString(), "Family");
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), 5);
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(kind->currentText(), "Family");
}

TEST_F(Binding, CancelShowsTheStoredRecordAgain)
{
    openWith(people());
    name->selectAll();
    QTest::keyClicks(name, "Zora");
    QTest::keyClick(name, Qt::Key_Return);
    // Zora is now in the record, while this text is only in the memo box. Cancel has to undo both.
    notes->setPlainText("changed, not written");
    ASSERT_EQ(table.State(), TDataSetState::dsEdit);
    click(Button::Cancel);
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    expectShows(people()[0]);
    EXPECT_FALSE(scope->hasPending());

    // Typed but not committed, table still browsing: Cancel drops the typing too.
    QTest::keyClicks(name, "++");
    click(Button::Cancel);
    EXPECT_EQ(name->text(), "Anna");
    EXPECT_FALSE(table.Modified());
}

TEST_F(Binding, AnEditNotCommittedYetIsWrittenBeforeAPostOrAMove)
{
    openWith(people());
    name->selectAll();
    QTest::keyClicks(name, "Posted");
    click(Button::Post); // the box still has its edit: the post takes it first
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Posted");

    click(Button::Next);
    name->selectAll();
    QTest::keyClicks(name, "Moved");
    click(Button::Next); // moving on posts the row with the typed text
    // The cursor reached Cleo, so the Post of Bert's row did not hold up the move. His new name is
    // checked in the file at the end.
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Cleo");

    click(Button::First);
    // The refilled box has its cursor at the end, so the key makes Posted into Posted!.
    QTest::keyClicks(name, "!");
    table.SaveToFile(); // a save by code, such as a window's close, takes it as well
    EXPECT_EQ(storedName(1), "Posted!");
    // The move had posted this row without saving it; the one save wrote it together with the
    // pending edit of row 1.
    EXPECT_EQ(storedName(2), "Moved");
}

TEST_F(Binding, AValueTheFieldRefusesIsShownAndChangesNothing)
{
    openWith(people());
    // A line edit on an integer field lets the test type letters, which the spin box on Count
    // would not accept.
    auto* countText = new QLineEdit(form.get());
    scope->bind(countText, "Count");
    EXPECT_EQ(countText->text(), "3");
    countText->selectAll();
    QTest::keyClicks(countText, "many");
    QTest::keyClick(countText, Qt::Key_Return);
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices().first().contains("Count"))
        << dialogs.script.notices().first().toStdString();
    EXPECT_EQ(countText->text(), "many") << "the user's text stays to be corrected";
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), 3);

    // The refused text is still pending, so Post tries to write it again and the same refusal
    // gives a second notice.
    nav->button(Button::Post)->click();
    EXPECT_EQ(dialogs.script.notices().size(), 2);
    table.Cancel();
    table.Close();
    // A fresh table object shows what the file holds, not what the first one remembers. It gets no
    // field definitions here and takes them from the file.
    TClientDataSet check;
    check.SetFileName(path);
    check.Open();
    EXPECT_EQ(check.FieldByName("Count").AsInteger(), 3);
}

TEST_F(Binding, ATableWithNoRecordsShowsEmptyControlsAndTypingStartsARecord)
{
    openWith({});
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(kind->currentIndex(), -1);
    EXPECT_EQ(notes->toPlainText(), "");
    EXPECT_FALSE(flag->isChecked());
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);

    QTest::keyClicks(name, "First");
    QTest::keyClick(name, Qt::Key_Return);
    // With no record to edit, the commit starts a new one, hence dsInsert where other tests see
    // dsEdit.
    EXPECT_EQ(table.State(), TDataSetState::dsInsert);
    click(Button::Post);
    EXPECT_EQ(table.RecordCount(), 1);
    table.SaveToFile();
    EXPECT_EQ(storedName(1), "First");
}

TEST_F(Binding, AClosedOrDestroyedTableLeavesTheControlsEmptyAndWritable)
{
    openWith(people());
    table.Close();
    EXPECT_EQ(name->text(), "");
    name->setText("nowhere to go");
    // The text is dropped at once, so the box never shows something that could not be stored.
    EXPECT_EQ(name->text(), "") << "nothing is open to write into";

    auto other = std::make_unique<TClientDataSet>();
    definePeople(*other);
    other->SetFileName(path);
    other->Open();
    // The scope has no parent and lives on the stack. The box is declared after it and so is
    // destroyed first, while the table goes before both.
    BindScope otherScope(*other);
    QLineEdit box;
    otherScope.bind(&box, "Name");
    EXPECT_EQ(box.text(), "Anna");
    // The scope was built on this table and outlives it, so it has to learn of the destruction:
    // its table() turns null and the box is emptied, much as after a Close.
    other.reset();
    EXPECT_EQ(otherScope.table(), nullptr);
    EXPECT_EQ(box.text(), "");
    box.setText("after"); // no table to write into, no crash
}

} // namespace
