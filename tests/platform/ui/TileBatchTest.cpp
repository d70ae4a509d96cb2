#include "platform/ui/TileList.h"
#include "support/SameTile.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using platform::ui::Tile;
using platform::ui::TileBatch;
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
    t.BitmapPath = tag % 2 ? t.Notes : QString();
    t.BackgroundColor = 0xFF000000u | quint32(tag);
    return t;
}

// Tiles named by a prefix and a number, counting the tiles it makes.
class Numbered : public TileBatch {
public:
    Numbered(QString prefix, qsizetype count) : prefix_(std::move(prefix)), count_(count) {}
    qsizetype size() const override { return count_; }
    Tile tile(qsizetype i) const override
    {
        ++made;
        return tileNamed(prefix_ + QString::number(i), i);
    }
    mutable std::atomic<int> made = 0;

private:
    QString prefix_;
    qsizetype count_;
};

} // namespace

// A batch put in at rows reads back as the same tiles put in one by one would, in or out of
// an update, and a tile read stays the same object until the tiles change.
TEST(TileBatch, ReadsBackAsTheTilesItStandsFor)
{
    for (const bool inUpdate : {false, true}) {
        SCOPED_TRACE(inUpdate);
        TileList eager, lazy;
        eager.addTile(tileNamed("up", -1));
        lazy.addTile(tileNamed("up", -1));
        auto batch = std::make_shared<Numbered>("n", 5);
        const QList<int> rows{0, 2, 3, 5, 6};
        QList<Tile> tiles;
        for (qsizetype i = 0; i < batch->size(); ++i)
            tiles << batch->tile(i);
        batch->made = 0;
        {
            TileList::UpdateGuard a(eager), b(lazy);
            eager.insertTiles(std::move(tiles), rows);
            lazy.insertTiles(batch, rows);
        }
        ASSERT_EQ(lazy.count(), eager.count());
        for (int i = 0; i < eager.count(); ++i) {
            SCOPED_TRACE(i);
            qmtest::expectSameTile(lazy.tile(i), eager.tile(i));
        }
        const Tile* first = &lazy.tile(0);
        EXPECT_EQ(&lazy.tile(0), first);
        EXPECT_EQ(batch->made.load(), 5); // each read tile made once
        lazy.setSelected(3);
        ASSERT_NE(lazy.selectedTile(), nullptr);
        qmtest::expectSameTile(*lazy.selectedTile(), eager.tile(3));
    }
}

// Replacing a batch's tile keeps the new tile at its row through later insertions.
TEST(TileBatch, AReplacedTileStaysReplaced)
{
    TileList list;
    list.insertTiles(std::make_shared<Numbered>("a", 3), {0, 1, 2});
    Tile changed = tileNamed("changed", 9);
    list.setTile(1, changed);
    list.insertTiles(std::make_shared<Numbered>("b", 1), {0});
    ASSERT_EQ(list.count(), 4);
    qmtest::expectSameTile(list.tile(2), changed);
    EXPECT_EQ(list.tile(0).Caption, "b0");
    EXPECT_EQ(list.tile(3).Caption, "a2");
}

// On screen, only the tiles drawn are made; clearing a huge list is one step, and none of its
// tiles shows or is read afterwards.
TEST(TileBatch, OnlyDrawnTilesAreMadeAndClearingDropsTheWholeBatch)
{
    TileList list;
    list.setColumns(4);
    list.setRows(3);
    list.resize(800, 600);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto huge = std::make_shared<Numbered>("old", 1'000'000);
    QList<int> rows(huge->size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    list.insertTiles(huge, rows);
    // The view lays the rows out when it next runs, then draws the first screenful.
    EXPECT_TRUE(QTest::qWaitFor([&] { return huge->made.load() > 0; }, 10000));
    QApplication::processEvents();
    EXPECT_LT(huge->made.load(), 1000); // a screenful or a few, not the list
    const std::weak_ptr<Numbered> gone = huge;
    huge.reset();
    list.clear();
    EXPECT_TRUE(gone.expired()); // the records went at once, with nothing left to free
    list.insertTiles(std::make_shared<Numbered>("new", 2), {0, 1});
    list.viewport()->repaint();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.tile(0).Caption, "new0");
    EXPECT_EQ(list.tile(1).Caption, "new1");
}
