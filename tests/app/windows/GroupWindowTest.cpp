// The group window alone over a catalogue in a temporary data folder: the table it edits is
// the catalogue's, what it saves is in the file, and a group an item still carries stays.

#include "app/windows/GroupM.h"
#include "catalogue/Catalogue.h"
#include "catalogue/organize/Groups.h"
#include "catalogue/state/SharedState.h"
#include "catalogue/tables/GroupsTable.h"
#include "catalogue/tables/MediaTables.h"
#include "encryption/CatalogueKey.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/bind/BindGrid.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using platform::TClientDataSet;
using platform::ui::Answer;

// Holds a catalogue with a single item in the group Associates, and the window under test, which
// each test shows itself.
class GroupWindow : public ::testing::Test {
protected:
    // Runs after the members are built, so the window already exists here but has not been shown;
    // paths and the item table are ready before show().
    void SetUp() override
    {
        catalogue::setStartPaths(state.paths, folder.path(), folder.file("styles"),
                                 folder.file("icons"));
        TClientDataSet& items = cat.ClientDataSet1;
        // The fields must be defined and the file named before CreateDataSet can make the table.
        catalogue::defineMediaItemTable(items);
        items.SetFileName(folder.file("MediaD.cds"));
        items.CreateDataSet();
        items.Append();
        items.FieldByName("MediaList").SetAsString("Trip");
        items.FieldByName("Name").SetAsString("a.png");
        items.FieldByName("Group").SetAsString("Associates");
        items.Post();
        // The only item is in Trip, so this filter hides it. A check for groups in use that looked
        // at visible rows alone would miss it.
        items.SetFilter("[MediaList] = 'Other'"); // another window's view of the items
        items.SetFiltered(true);
    }
    // Finds the row by the text of its Name cell, or gives -1. The column is looked up by name, so
    // its position in the grid does not matter.
    int rowOf(const QString& name)
    {
        const int column = window->Grid1->columnOf("Name");
        for (int row = 0; row < window->Grid1->rowCount(); ++row)
            if (window->Grid1->item(row, column)->text() == name)
                return row;
        return -1;
    }
    // Reads the groups file through a separate table, so the answer is what was saved on disk and
    // not what the live table holds in memory.
    QStringList namesInFile()
    {
        TClientDataSet t;
        catalogue::defineGroupsTable(t);
        t.SetFileName(folder.file(catalogue::kGroupsFile));
        t.Open();
        QStringList names;
        for (t.First(); !t.Eof(); t.Next())
            names << t.FieldByName("Name").AsString();
        return names;
    }

    // The order of these members matters: the window takes state and cat and its callback writes
    // to shown, so it is built last and destroyed first, while the folder outlives the tables with
    // files in it.
    qmtest::DataFolder folder;
    catalogue::SharedState state;
    catalogue::Catalogue cat{std::make_unique<encryption::BuildKeyring>()};
    catalogue::organize::GroupNames shown;
    platform::ui::ScopedDialogs dialogs;
    std::unique_ptr<TGroup1> window = std::make_unique<TGroup1>(
        state, cat, [this](const catalogue::organize::GroupNames& g) { shown = g; });
};

TEST_F(GroupWindow, ASavedGroupIsInTheCatalogueAndItsFile)
{
    window->show();
    // The grid is filled while events run, so the test waits for the ten default groups instead of
    // reading it straight after show().
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Grid1->rowCount() == 10; }));
    ASSERT_TRUE(cat.Groups.Active());
    EXPECT_EQ(cat.Groups.RecordCount(), 10); // the defaults of a first start
    // The names also reached the callback given to the constructor, without any click.
    EXPECT_EQ(shown.names.size(), 10);

    window->AddBtn->click();
    window->Edit1->setText("Cousins");
    window->Edit2->setText("On the coast");
    window->SavBtn->click();

    // One save has to show in three places: the live table, its file and the list handed to the
    // callback.
    EXPECT_EQ(cat.Groups.RecordCount(), 11);
    EXPECT_TRUE(namesInFile().contains("Cousins"));
    EXPECT_TRUE(shown.names.contains("Cousins"));
}

TEST_F(GroupWindow, AGroupAnItemCarriesIsKeptWhateverFilterTheItemsHave)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Grid1->rowCount() == 10; }));
    const int row = rowOf("Associates");
    ASSERT_GE(row, 0);
    window->Grid1->selectRow(row);
    // Selecting the row loads it into the edit fields; this makes sure Delete is aimed at the
    // intended group.
    ASSERT_EQ(window->Edit1->text(), "Associates");
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    dialogs.script.answers = {Answer::Yes};
    window->DeltBtn->click();

    // Even after a Yes, the group in use is refused with exactly one notice, and its row stays.
    EXPECT_EQ(dialogs.script.notices(),
              QStringList{QLatin1String(catalogue::organize::kGroupInUseMessage)});
    EXPECT_GE(rowOf("Associates"), 0);
    // Looking through all the items must leave the other window's filter as it was, both its text
    // and its being switched on.
    EXPECT_EQ(cat.ClientDataSet1.Filter(), "[MediaList] = 'Other'");
    EXPECT_TRUE(cat.ClientDataSet1.Filtered());
}

} // namespace
