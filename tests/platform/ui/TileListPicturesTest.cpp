#include "PictureFixtures.h"
#include "platform/image/PngWrite.h"
#include "platform/image/ThumbnailLoader.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/TileList.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using platform::image::ThumbnailLoader;
using platform::ui::Tile;
using platform::ui::TileList;
using qmtest::DataFolder;

namespace {

// A photo in one clear colour, so a drawn thumbnail can be found in a screenshot.
QString writeColourPhoto(const DataFolder& dir, const QString& name, QColor colour)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    return dir.write(name, qmtest::jpegBytes(image, 95));
}

// Lets the loader answer everything asked so far and the list repaint (bounded).
bool settle(TileList& list)
{
    ThumbnailLoader& loader = list.thumbnailLoader();
    for (int i = 0; i < 200; ++i) {
        list.viewport()->repaint();
        if (loader.pendingCount() == 0)
            break;
        loader.waitForIdle();
        QApplication::processEvents();
    }
    QApplication::processEvents();
    list.viewport()->repaint();
    return loader.pendingCount() == 0;
}

QSet<QString> readyPaths(const QSignalSpy& spy)
{
    QSet<QString> paths;
    for (const QList<QVariant>& args : spy)
        paths << args.at(0).toString();
    return paths;
}

// A green picture of 320 x 240.
QImage greenPicture()
{
    QImage green(320, 240, QImage::Format_RGB32);
    green.fill(QColor(30, 200, 40));
    return green;
}

} // namespace

TEST(TileListPictures, ThumbnailsLoadWhenTheirTilesComeOnScreen)
{
    DataFolder dir;
    const QString photo = writeColourPhoto(dir, "red.jpg", QColor(220, 30, 30));
    TileList list;
    list.setColumns(4);
    list.setRows(2);
    QSignalSpy ready(&list.thumbnailLoader(), &ThumbnailLoader::thumbnailReady);
    {
        TileList::UpdateGuard guard(list);
        for (int i = 0; i < 40; ++i) {
            Tile t;
            t.Caption = QStringLiteral("p%1.jpg").arg(i);
            t.BitmapPath = i == 0 || i == 39 ? photo : dir.file(QStringLiteral("p%1.jpg").arg(i));
            list.addTile(t);
        }
    }
    EXPECT_EQ(ready.size(), 0) << "nothing is decoded before the tiles are shown";
    list.resize(800, 500);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(settle(list));

    // Only the first page asked: one real photo, the missing ones failed quietly.
    EXPECT_EQ(readyPaths(ready), QSet<QString>{photo});
    const QRect r = list.tileRect(0);
    const QImage shot = list.viewport()->grab().toImage();
    const QColor centre = shot.pixelColor(r.center().x(), r.top() + r.height() / 3);
    EXPECT_GT(centre.red(), 180);
    EXPECT_LT(centre.green(), 80);
    // Failed pictures are not asked for again on every repaint.
    list.viewport()->repaint();
    EXPECT_EQ(list.thumbnailLoader().pendingCount(), 0);

    // Scrolling to the last tile decodes nothing new: the same photo at the same size is cached.
    const int before = int(ready.size());
    list.scrollToBottom();
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(ready.size(), before);
    const QImage bottom = list.viewport()->grab().toImage();
    const QRect last = list.tileRect(39);
    EXPECT_GT(bottom.pixelColor(last.center().x(), last.top() + last.height() / 3).red(), 180);
}

TEST(TileListPictures, ClearingForgetsPicturesStillBeingDecoded)
{
    DataFolder dir;
    TileList list;
    list.thumbnailLoader().setMaxThreads(1);
    {
        TileList::UpdateGuard guard(list);
        for (int i = 0; i < 24; ++i) {
            Tile t;
            t.Caption = QStringLiteral("%1").arg(i);
            t.BitmapPath = dir.write(QStringLiteral("p%1.jpg").arg(i),
                                     qmtest::jpegBytes(qmtest::photoLike({1600, 1200}, i)));
            list.addTile(t);
        }
    }
    QSignalSpy ready(&list.thumbnailLoader(), &ThumbnailLoader::thumbnailReady);
    list.resize(900, 600);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.viewport()->repaint();
    ASSERT_GT(list.thumbnailLoader().pendingCount(), 0);

    list.clear();
    EXPECT_EQ(list.thumbnailLoader().pendingCount(), 0);
    list.thumbnailLoader().waitForIdle();
    QApplication::processEvents();
    EXPECT_EQ(ready.size(), 0) << "answers for the old tiles are dropped";
}

TEST(TileListPictures, StoredPicturesAreAskedOnlyForTilesOnScreenAndABadOneLeavesItsTileBare)
{
    const QImage green = greenPicture();
    const QByteArray png = platform::image::png::encode(green);
    // As a table stores it (interlaced, read only as far as the tile needs), and cut short.
    platform::TClientDataSet table;
    table.SetFieldDefs({{"Picture", platform::FieldType::Graphic, 0}});
    table.CreateDataSet();
    table.Append();
    table.FieldByName("Picture").SetAsImage(green);
    const QByteArray stored = table.FieldByName("Picture").AsBytes();
    const QByteArray cut = stored.left(stored.size() / 20);
    TileList list;
    list.setColumns(4);
    list.setRows(2);
    QStringList asked;
    std::atomic<bool> readOnUiThread = false;
    list.setPictureSource([&](const Tile& t) -> platform::image::PieceFetch {
        asked << t.Caption;
        if (t.Tag == 4)
            return {}; // the tile has no picture
        return [&, tag = t.Tag](const platform::image::PieceSink& sink) {
            if (QThread::currentThread() == qApp->thread())
                readOnUiThread = true;
            if (tag == 1)
                sink("not a picture", 13);
            else if (tag == 2)
                throw std::runtime_error("the table is gone");
            else if (tag == 5)
                sink(cut.constData(), cut.size());
            else if (tag == 6)
                sink(stored.constData(), stored.size());
            else if (tag != 3) // 3 gives no bytes
                sink(png.constData(), png.size());
        };
    });
    QSignalSpy failed(&list.thumbnailLoader(), &ThumbnailLoader::thumbnailFailed);
    {
        TileList::UpdateGuard guard(list);
        for (int i = 0; i < 40; ++i) {
            Tile t;
            t.Caption = QStringLiteral("item%1").arg(i);
            t.Tag = i;
            t.BitmapKey = QStringLiteral("key:%1").arg(i);
            list.addTile(t);
        }
    }
    list.resize(800, 500);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(settle(list));

    EXPECT_TRUE(asked.contains("item0"));
    EXPECT_FALSE(asked.contains("item39")) << "asked for a tile below the fold";
    EXPECT_EQ(asked.count("item1"), 1) << "a failed picture is not asked for again";
    EXPECT_EQ(asked.count("item2"), 1);
    EXPECT_EQ(asked.count("item3"), 1);
    EXPECT_EQ(asked.count("item4"), 1);
    // Bytes that do not decode, a read that throws, no bytes, a stored picture cut short.
    EXPECT_EQ(failed.size(), 4);
    EXPECT_FALSE(readOnUiThread) << "stored pictures are read where they are decoded";
    const QImage shot = list.viewport()->grab().toImage();
    auto pictureAt = [&](int i) {
        const QRect r = list.tileRect(i);
        return shot.pixelColor(r.center().x(), r.top() + r.height() / 3);
    };
    for (int i : {0, 6})
        EXPECT_EQ(pictureAt(i), QColor(30, 200, 40)) << i;
    for (int i : {1, 2, 3, 4, 5})
        EXPECT_NE(pictureAt(i), QColor(30, 200, 40)) << i;
}

// A picture that arrives redraws its own tile, not the whole list, without anything else
// asking for a paint; a missing one turns into its file glyph the same way.
TEST(TileListPictures, AnArrivingPictureRedrawsOnlyItsTile)
{
    DataFolder dir;
    const QString photo = writeColourPhoto(dir, "green.jpg", QColor(30, 200, 40));
    TileList list;
    list.setColumns(4);
    list.setRows(2);
    QMap<QString, int> draws;
    list.setCustomizeTile([&](Tile& t) { ++draws[t.Caption]; });
    {
        TileList::UpdateGuard guard(list);
        for (int i = 0; i < 8; ++i) {
            Tile t;
            t.Caption = QStringLiteral("t%1").arg(i);
            if (i == 0)
                t.BitmapPath = photo;
            if (i == 1)
                t.BitmapPath = dir.file("missing.jpg");
            list.addTile(t);
        }
    }
    QSignalSpy ready(&list.thumbnailLoader(), &ThumbnailLoader::thumbnailReady);
    QSignalSpy failed(&list.thumbnailLoader(), &ThumbnailLoader::thumbnailFailed);
    list.resize(800, 500);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.size() == 1 && failed.size() == 1; }, 10000));
    QTest::qWait(50);
    // Every paint of the whole list drew each tile; the answers drew their own tiles once
    // more each (and perhaps a neighbour whose edge touches them), the far ones not again.
    const int wholePaints = draws.value("t7");
    ASSERT_GE(wholePaints, 1);
    EXPECT_EQ(draws.value("t0"), wholePaints + 1);
    EXPECT_EQ(draws.value("t1"), wholePaints + 1);
    for (const char* far : {"t3", "t6"})
        EXPECT_EQ(draws.value(far), wholePaints) << far;
    const QRect r = list.tileRect(0);
    const QImage shot = list.viewport()->grab().toImage();
    EXPECT_GT(shot.pixelColor(r.center().x(), r.top() + r.height() / 3).green(), 150);
}

// Pictures that arrive together for tiles far apart redraw those tiles only, not every tile
// between them, whether a picture comes or turns out not to be one.
TEST(TileListPictures, PicturesArrivingTogetherFarApartRedrawOnlyTheirTiles)
{
    const QByteArray png = platform::image::png::encode(greenPicture());
    TileList list;
    list.setColumns(4);
    list.setRows(3);
    // Both answers held back until the first paint is over, so they come in one go.
    std::atomic<bool> gate = false;
    list.setPictureSource([&](const Tile& t) -> platform::image::PieceFetch {
        return [&, tag = t.Tag](const platform::image::PieceSink& sink) {
            while (!gate)
                QThread::msleep(1);
            if (tag == 0)
                sink(png.constData(), png.size());
            else
                sink("not a picture", 13);
        };
    });
    QMap<QString, int> draws;
    list.setCustomizeTile([&](Tile& t) { ++draws[t.Caption]; });
    {
        TileList::UpdateGuard guard(list);
        for (int i = 0; i < 12; ++i) {
            Tile t;
            t.Caption = QStringLiteral("t%1").arg(i);
            t.Tag = i;
            if (i == 0 || i == 11)
                t.BitmapKey = QStringLiteral("key:%1").arg(i);
            list.addTile(t);
        }
    }
    QSignalSpy ready(&list.thumbnailLoader(), &ThumbnailLoader::thumbnailReady);
    QSignalSpy failed(&list.thumbnailLoader(), &ThumbnailLoader::thumbnailFailed);
    list.resize(800, 600);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.viewport()->repaint();
    const int wholePaints = draws.value("t5");
    ASSERT_GE(wholePaints, 1);
    gate = true;
    list.thumbnailLoader().waitForIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.size() == 1 && failed.size() == 1; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(draws.value("t0"), wholePaints + 1);
    EXPECT_EQ(draws.value("t11"), wholePaints + 1);
    for (const char* between : {"t1", "t5", "t6", "t10"})
        EXPECT_EQ(draws.value(between), wholePaints) << between;
    const QRect r = list.tileRect(0);
    const QImage shot = list.viewport()->grab().toImage();
    EXPECT_GT(shot.pixelColor(r.center().x(), r.top() + r.height() / 3).green(), 150);
}
