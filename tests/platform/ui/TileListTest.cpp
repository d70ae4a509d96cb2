/*
 * Drives a TileList through its own calls and through mouse events, then compares what the owner
 * reads back, what the Qt model reports, and what the view lays out and draws. Edits made inside
 * an update reach count() and tile() at once, but the model only when the outermost update ends,
 * and several tests rely on that difference. The helpers build tiles whose texts derive from one
 * caption, fill a list in a single update, show it and click in the middle of a tile. Tests that
 * click or grab pixels show the window first.
 */
#include "platform/ui/TileList.h"

#include <QApplication>
#include <QMap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using platform::ui::Tile;
using platform::ui::TileList;

namespace {

Tile tileNamed(const QString& caption, qint64 tag = 0)
{
    Tile t;
    t.Caption = caption;
    t.Notes = "/photos/" + caption;
    t.Badge = ".JPG";
    t.Tag = tag;
    t.DataString = "data:" + caption;
    return t;
}

// A shown list of count tiles named t0, t1...
void fill(TileList& list, int count)
{
    // Makes the clear and all the additions one change for the view. The guard ends when fill
    // returns, so a caller outside any other update can read the model straight away.
    TileList::UpdateGuard guard(list);
    list.clear();
    for (int i = 0; i < count; ++i)
        list.addTile(tileNamed(QStringLiteral("t%1").arg(i), i));
}

void showAndWait(QWidget& w, QSize size = {900, 600})
{
    w.resize(size);
    w.show();
    // A failed ASSERT returns from the function it stands in, so this helper has to be void, and
    // the calling test carries on after it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Handles the layout and paint events still queued once the window is exposed.
    QApplication::processEvents();
}

void clickTile(TileList& list, int index, Qt::KeyboardModifiers mods = {})
{
    // tileRect is in viewport coordinates, so the click goes to the viewport and not to the list.
    // The tile has to be scrolled into view first, as the test with ten thousand tiles does before
    // it clicks the last one.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, mods, list.tileRect(index).center());
}

} // namespace

TEST(TileList, AddReadReplaceAndClearTiles)
{
    TileList list;
    EXPECT_EQ(list.count(), 0);
    Tile full = tileNamed("a.jpg", -1);
    full.BitmapPath = "/nowhere/a.jpg";
    full.BackgroundColor = 0xFF112233;
    // A half transparent colour, so the check below also shows that the alpha byte comes back as
    // given.
    full.CaptionColor = 0x80445566;
    EXPECT_EQ(list.addTile(full), 0);
    EXPECT_EQ(list.addTile(tileNamed("b.jpg", 7)), 1);
    EXPECT_EQ(list.count(), 2);

    // A reference into the list, so it is read only before setTile and clear change the tiles.
    const Tile& back = list.tile(0);
    EXPECT_EQ(back.Caption, "a.jpg");
    EXPECT_EQ(back.Notes, "/photos/a.jpg");
    EXPECT_EQ(back.Badge, ".JPG");
    EXPECT_EQ(back.Tag, -1);
    EXPECT_EQ(back.DataString, "data:a.jpg");
    EXPECT_EQ(back.BitmapPath, "/nowhere/a.jpg");
    EXPECT_EQ(back.BackgroundColor, 0xFF112233u);
    EXPECT_EQ(back.CaptionColor, 0x80445566u);
    EXPECT_EQ(list.tile(1).Tag, 7);

    list.setTile(1, tileNamed("c.jpg", 9));
    EXPECT_EQ(list.tile(1).Caption, "c.jpg");
    list.setTile(5, tileNamed("ignored")); // out of range: nothing happens
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.model()->rowCount(), 2);

    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.model()->rowCount(), 0);
}

TEST(TileList, UpdateShowsTheChangesOnlyAtItsEnd)
{
    TileList list;
    fill(list, 3);
    list.beginUpdate();
    list.clear();
    list.addTile(tileNamed("x"));
    list.beginUpdate(); // nested
    list.addTile(tileNamed("y"));
    // Ends the inner update only. The outer one is still open, so the model keeps its three old
    // rows while the owner already counts two tiles.
    list.endUpdate();
    // The owner sees the new tiles; the view still shows the old ones.
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.tile(1).Caption, "y");
    EXPECT_EQ(list.model()->rowCount(), 3);
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), "t0");
    list.endUpdate();
    EXPECT_EQ(list.model()->rowCount(), 2);
    EXPECT_EQ(list.model()->index(0, 0).data().toString(), "x");

    // An update that changes nothing does not reset the view (the selection stays).
    list.setSelected(1);
    {
        TileList::UpdateGuard guard(list);
    }
    EXPECT_EQ(list.selectedIndex(), 1);
}

TEST(TileList, UpdateGuardEndsTheUpdateWhenTheBuildFails)
{
    TileList list;
    fill(list, 2);
    try {
        TileList::UpdateGuard guard(list);
        list.clear();
        list.addTile(tileNamed("only"));
        // Unwinding destroys the guard before the catch body runs, so the update has ended by the
        // time the model is read. The two old tiles were cleared and one was added, which leaves
        // one row.
        throw std::runtime_error("a folder could not be listed");
    } catch (const std::runtime_error&) {
    }
    // The tiles added so far are shown, and later changes show at once.
    EXPECT_EQ(list.model()->rowCount(), 1);
    list.addTile(tileNamed("more"));
    EXPECT_EQ(list.model()->rowCount(), 2);
}

TEST(TileList, ClickReportsTheClickedTile)
{
    TileList list;
    list.setColumns(4);
    list.setRows(3);
    fill(list, 10);
    showAndWait(list);
    QSignalSpy clicks(&list, &TileList::tileClick);
    // With four columns these are the first and last tiles of the top row, the first of the second
    // row, and the last tile of all, which is 2 * 4 + 1 and so stands second in the third row. A
    // slip in the row or column arithmetic would report another index.
    for (const int i : {0, 3, 4, 9}) {
        clickTile(list, i);
        ASSERT_EQ(clicks.size(), 1) << "tile " << i;
        // Taking the signal out empties the spy, so each round expects exactly one click again and
        // the check after the loop can expect none.
        EXPECT_EQ(clicks.takeFirst().at(0).toInt(), i);
        EXPECT_EQ(list.selectedIndex(), i);
        EXPECT_EQ(list.selectedTile()->Caption, QStringLiteral("t%1").arg(i));
    }
    // Below the last tile there is nothing to click.
    const QRect last = list.tileRect(9);
    // Tile 9 is in column 1 of its row, counting from 0. Two tile widths to the right is column 3,
    // which has no tile because the list ends at 9.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      last.center() + QPoint(last.width() * 2, 0));
    EXPECT_EQ(clicks.size(), 0);
}

TEST(TileList, SeveralTilesCanBeSelected)
{
    TileList list;
    fill(list, 8);
    showAndWait(list);
    clickTile(list, 1);
    clickTile(list, 4, Qt::ControlModifier);
    clickTile(list, 6, Qt::ControlModifier);
    EXPECT_EQ(list.selectedTileIndexes(), (QList<int>{1, 4, 6}));
    EXPECT_EQ(list.selectedIndex(), 6) << "the tile clicked last";
    clickTile(list, 6, Qt::ControlModifier); // unselects it
    EXPECT_EQ(list.selectedTileIndexes(), (QList<int>{1, 4}));
    // In Qt a tile that a Ctrl click unselects can remain the current one, so selectedIndex cannot
    // simply report the current row.
    EXPECT_NE(list.selectedIndex(), 6);

    list.setSelected(2);
    EXPECT_EQ(list.selectedTileIndexes(), QList<int>{2});
    list.clearSelection();
    EXPECT_EQ(list.selectedIndex(), -1);
    EXPECT_EQ(list.selectedTile(), nullptr);
    // Only rows 0 to 7 exist, so this selects nothing and the index stays at -1.
    list.setSelected(99);
    EXPECT_EQ(list.selectedIndex(), -1);
}

// Tiles alike are drawn alike, and a tile that changes state is drawn anew: the selected one
// gets its border, and loses it again, while its neighbours stay as they were.
TEST(TileList, TilesAlikeLookAlikeAndASelectedTileShowsItUntilDeselected)
{
    TileList list;
    list.setColumns(3);
    list.setRows(1);
    {
        TileList::UpdateGuard guard(list);
        for (const char* name : {"a", "b", "c"}) {
            Tile t = tileNamed(QString::fromLatin1(name));
            // tileNamed has already put the name into DataString, so the hook can still pick out c
            // while the texts on all three tiles agree. Notes is cleared because it contains the
            // name too.
            t.Caption = QStringLiteral("same");
            t.Notes.clear();
            t.Badge = QStringLiteral(".TXT");
            list.addTile(t);
        }
    }
    list.setCustomizeTile([](Tile& t) {
        if (t.DataString == "data:c")
            t.BackgroundColor = 0xFF7FFF00;
    });
    showAndWait(list);
    list.clearSelection();
    // Images of different formats never compare equal in Qt, so each shot is converted to the same
    // one and the comparisons depend on the pixels alone.
    const auto tileShot = [&list](int i) {
        return list.viewport()
            ->grab(list.tileRect(i))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage plainA = tileShot(0), plainB = tileShot(1), plainC = tileShot(2);
    EXPECT_EQ(plainA, plainB);
    EXPECT_NE(plainA, plainC) << "a tile of another colour looks different";

    list.setSelected(0);
    QApplication::processEvents();
    const QImage selectedA = tileShot(0);
    EXPECT_NE(selectedA, plainA);
    EXPECT_EQ(tileShot(1), plainB);
    EXPECT_EQ(tileShot(2), plainC);

    list.clearSelection();
    QApplication::processEvents();
    EXPECT_EQ(tileShot(0), plainA);
    list.setSelected(1);
    QApplication::processEvents();
    EXPECT_EQ(tileShot(1), selectedA) << "the same selected look for a tile alike";
}

TEST(TileList, ColumnsAndRowsFollowTheWidgetSize)
{
    struct Case {
        int columns, rows;
        QSize widget;
    };
    const Case cases[] = {
        {6, 4, {1000, 700}}, {4, 4, {800, 600}}, {7, 5, {1200, 900}}, {4, 6, {500, 800}}};
    for (const Case& c : cases) {
        TileList list;
        list.setColumns(c.columns);
        list.setRows(c.rows);
        // Three pages of tiles, so the one just after the first page exists. For 6 columns and 4
        // rows that is 72 tiles, and tile 24 starts the second page.
        fill(list, c.columns * c.rows * 3);
        showAndWait(list, c.widget);
        const QRect first = list.tileRect(0);
        // A full first row, the next tile starting the second row...
        EXPECT_EQ(list.tileRect(c.columns - 1).top(), first.top());
        EXPECT_GT(list.tileRect(c.columns).top(), first.bottom());
        EXPECT_EQ(list.tileRect(c.columns).left(), first.left());
        // ...and exactly rows x columns tiles on the first page, spaced evenly.
        const QRect lastOnPage = list.tileRect(c.columns * c.rows - 1);
        EXPECT_LE(lastOnPage.bottom(), list.viewport()->height());
        EXPECT_GT(list.tileRect(c.columns * c.rows).bottom(), list.viewport()->height());
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A tile
        // covering x 0 to 99 with the next one starting at 105 has a gap of 105 - 99 - 1 = 5.
        EXPECT_EQ(list.tileRect(1).left() - first.right() - 1, TileList::kSpacing);
        EXPECT_EQ(first.topLeft(), QPoint(TileList::kSpacing / 2, TileList::kSpacing / 2));
        EXPECT_EQ(first.size(), list.tileSize());
    }
}

TEST(TileList, GrowsWithTheWindowAndKeepsFixedSizesWhenAsked)
{
    TileList list;
    fill(list, 30);
    showAndWait(list, {700, 500});
    const QSize small = list.tileSize();
    list.resize(1100, 800);
    QApplication::processEvents();
    EXPECT_GT(list.tileSize().width(), small.width());
    EXPECT_GT(list.tileSize().height(), small.height());

    list.setColumnWidth(120);
    list.setRowHeight(90);
    // Read without an event pass in between, so the fixed sizes must count as soon as they are
    // set.
    EXPECT_EQ(list.tileSize(), QSize(120, 90));
    list.resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(list.tileSize(), QSize(120, 90));
    // Hands both sizes back to the automatic layout, which must no longer give the fixed 120 x 90.
    list.setColumnWidth(TileList::kAutomatic);
    list.setRowHeight(TileList::kAutomatic);
    EXPECT_NE(list.tileSize(), QSize(120, 90));
}

TEST(TileList, ShowFirstPageScrollsToTheTop)
{
    TileList list;
    fill(list, 200);
    showAndWait(list);
    list.scrollToBottom();
    QApplication::processEvents();
    // Without a scroll range the value would be 0 anyway, and the last check would pass even if
    // showFirstPage did nothing.
    ASSERT_GT(list.verticalScrollBar()->value(), 0);
    list.showFirstPage();
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
}

TEST(TileList, CustomizeHookColoursTilesAsTheyAreDrawn)
{
    TileList list;
    list.setColumns(3);
    list.setRows(2);
    {
        TileList::UpdateGuard guard(list);
        list.addTile(tileNamed("folder"));
        Tile file = tileNamed("clip.mov");
        file.Badge = ".MOV";
        list.addTile(file);
    }
    QStringList seen;
    list.setCustomizeTile([&seen](Tile& t) {
        seen << t.Caption;
        t.BackgroundColor = t.Badge == ".MOV" ? 0xFF7FFF00 : 0xFFF0F8FF;
    });
    showAndWait(list);
    const QImage shot = list.viewport()->grab().toImage();
    EXPECT_TRUE(seen.contains("folder"));
    EXPECT_TRUE(seen.contains("clip.mov"));
    // Sample just inside the tile's left edge, below the picture area's top.
    const auto sample = [&](int i) {
        const QRect r = list.tileRect(i);
        return shot.pixelColor(r.left() + 3, r.center().y()).rgb();
    };
    EXPECT_EQ(sample(1), QColor(0x7F, 0xFF, 0x00).rgb());
    EXPECT_EQ(sample(0), QColor(0xF0, 0xF8, 0xFF).rgb());
    EXPECT_EQ(list.tile(1).BackgroundColor, Tile().BackgroundColor) << "only the drawing changes";

    // A hook that fails leaves the tile in its own colours.
    list.setCustomizeTile([](Tile& t) {
        t.BackgroundColor = 0xFF000000;
        // The hook has already set black when it throws, so the half changed tile must be
        // discarded and the stored one drawn. The exception also has to be caught within the
        // drawing, or it would leave through the grab and end the test.
        throw std::runtime_error("colour table missing");
    });
    // grab renders the viewport on the spot, so the new hook runs here without waiting for a paint
    // event.
    const QImage again = list.viewport()->grab().toImage();
    const QRect r = list.tileRect(1);
    EXPECT_EQ(again.pixelColor(r.left() + 3, r.center().y()).rgb(),
              QColor::fromRgba(Tile().BackgroundColor).rgb());
}

TEST(TileList, TenThousandTilesInOneUpdate)
{
    TileList list;
    showAndWait(list);
    {
        TileList::UpdateGuard guard(list);
        list.clear();
        for (int i = 0; i < 10000; ++i) {
            list.addTile(tileNamed(QStringLiteral("f%1.jpg").arg(i), i));
            // The shown window may paint in the middle of the update, so the model must stay
            // consistent at its old zero rows until the guard closes.
            QApplication::processEvents(); // as the owner does while listing a folder
        }
        EXPECT_EQ(list.model()->rowCount(), 0);
    }
    QApplication::processEvents();
    EXPECT_EQ(list.model()->rowCount(), 10000);
    list.scrollToBottom();
    QApplication::processEvents();
    clickTile(list, 9999);
    EXPECT_EQ(list.selectedIndex(), 9999);
}

TEST(TileList, TilesPutInAtTheirRowsKeepTheOthersInOrderAndTheSelectionOnItsTile)
{
    struct Case {
        const char* what;
        QStringList before;
        QStringList added;
        // Positions in the finished list, not in the old one. In the second case a goes in at 0,
        // giving a b d f, then c at 2, giving a b c d f, and e at 4 completes the order.
        QList<int> rows;
        QStringList after;
    };
    const std::vector<Case> cases{
        {"after the end", {"a", "c"}, {"d", "e"}, {2, 3}, {"a", "c", "d", "e"}},
        {"between and at the front",
         {"b", "d", "f"},
         {"a", "c", "e"},
         {0, 2, 4},
         {"a", "b", "c", "d", "e", "f"}},
        {"a run in the middle", {"a", "z"}, {"m", "n", "o"}, {1, 2, 3}, {"a", "m", "n", "o", "z"}},
        {"into an empty list", {}, {"x"}, {0}, {"x"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TileList list;
        showAndWait(list);
        for (const QString& n : c.before)
            list.addTile(tileNamed(n));
        // This is -1 for the empty list, where nothing gets selected and the selection checks
        // below are skipped.
        const int chosen = c.before.size() - 1; // the last tile there, selected and current
        list.setSelected(chosen);
        QList<Tile> tiles;
        for (const QString& n : c.added)
            tiles << tileNamed(n);
        list.insertTiles(std::move(tiles), c.rows);
        QStringList captions;
        for (int i = 0; i < list.count(); ++i)
            captions << list.tile(i).Caption;
        EXPECT_EQ(captions, c.after);
        if (chosen >= 0) {
            ASSERT_NE(list.selectedTile(), nullptr);
            EXPECT_EQ(list.selectedTile()->Caption, c.before.last());
            EXPECT_EQ(list.selectedTileIndexes().size(), 1);
            // Qt moves the selection and the current index along with their row when the model
            // announces insertions, whereas a model reset would drop them. In the second case f
            // moves from row 2 to row 5.
            EXPECT_EQ(list.currentIndex().row(), c.after.indexOf(c.before.last()));
        }
        // Checks a field other than the caption, so a tile whose parts were mixed up with a
        // neighbour's would show.
        EXPECT_EQ(list.tile(list.count() - 1).Notes, "/photos/" + c.after.last());
    }
}

// Tiles put in are laid out at once, so the scroll range is right before the next paint and
// the list is drawn once for them, not once more when a layout made in the paint moves it.
TEST(TileList, TilesPutInAreLaidOutAtOnceAndDrawnOnce)
{
    TileList list;
    list.setColumns(4);
    list.setRows(2);
    QMap<QString, int> draws;
    list.setCustomizeTile([&](Tile& t) { ++draws[t.Caption]; });
    fill(list, 40);
    showAndWait(list);
    // Lets paints left over from showing the window finish, so that they are not counted after
    // draws is cleared.
    QTest::qWait(50);
    const int before = list.verticalScrollBar()->maximum();
    ASSERT_GT(before, 0);
    QList<Tile> more;
    QList<int> rows;
    for (int i = 0; i < 200; ++i) {
        more << tileNamed(QStringLiteral("new%1").arg(i), i);
        rows << i; // in front of the others
    }
    draws.clear();
    list.insertTiles(std::move(more), rows);
    // No events have run since insertTiles, so the layout must have happened inside that call. In
    // four columns the 40 tiles took 10 rows, and the 240 now take 60.
    EXPECT_GT(list.verticalScrollBar()->maximum(), before);
    QTest::qWait(50);
    // The first page holds 4 * 2 = 8 tiles, so new0 and new5 are both on it. A second layout
    // during the paint would draw them again and make this 2.
    EXPECT_EQ(draws.value("new0"), 1);
    EXPECT_EQ(draws.value("new5"), 1);
    EXPECT_EQ(draws.value("t0"), 0); // now below the fold
}
