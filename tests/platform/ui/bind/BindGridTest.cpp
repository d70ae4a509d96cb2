#include "platform/ui/bind/BindGrid.h"
#include "BindFixture.h"

#include <QCoreApplication>

using namespace bindtest;
using platform::ui::BindGrid;

namespace {

class Grid : public BindFixture {
protected:
    void attach()
    {
        grid = new BindGrid(form.get());
        grid->setScope(scope);
        grid->setHiddenFields({"ID"});
        form->layout()->addWidget(grid);
    }
    QString cell(int line, const char* field) const
    {
        return grid->item(line, grid->columnOf(field))->text();
    }
    BindGrid* grid = nullptr;
};

} // namespace

TEST_F(Grid, ShowsEveryRecordAtTheTablesRecordWithHiddenFieldsHidden)
{
    openWith(people());
    table.Last();
    attach();
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(cell(1, "Name"), "Bert");
    EXPECT_EQ(cell(2, "Count"), "11");
    EXPECT_TRUE(grid->isColumnHidden(grid->columnOf("ID")));
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Cleo"); // the fill came back to it
}

// Whoever walks the table (a fill of a list, a search) ends where the table ends: the grid
// moves the cursor only from the event loop.
TEST_F(Grid, WalkingTheTableEndsAndTheGridFollowsLater)
{
    openWith(people());
    attach();
    QStringList walked;
    for (table.First(); !table.Eof(); table.Next()) {
        walked << table.FieldByName("Name").AsString();
        ASSERT_LE(walked.size(), 3) << "the walk did not end";
    }
    EXPECT_EQ(walked, (QStringList{"Anna", "Bert", "Cleo"}));
    table.Append();
    table.FieldByName("Name").SetAsString("Dora");
    EXPECT_EQ(grid->rowCount(), 3); // not while the record is being inserted
    table.Post();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(cell(3, "Name"), "Dora");
    EXPECT_EQ(grid->currentRow(), 3);
}

TEST_F(Grid, ChoosingALineMovesTheTableAndPostsAnEditFirst)
{
    openWith(people());
    attach();
    name->setText("Anne"); // an edit of the first record, written into the table
    grid->setCurrentCell(2, grid->columnOf("Name"));
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table.FieldByName("Name").AsString(), "Cleo");
    EXPECT_EQ(name->text(), "Cleo");
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(0, "Name"), "Anne");
    EXPECT_EQ(grid->currentRow(), 2);
}
