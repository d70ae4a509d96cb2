// Tile captions and notes stay readable on any tile colour, and the tile keeps its colour.

#include "platform/ui/Contrast.h"
#include "platform/ui/TileList.h"

#include <QApplication>
#include <QColor>
#include <QTest>
#include <gtest/gtest.h>

using platform::ui::contrastRatio;
using platform::ui::readableInk;
using platform::ui::Tile;
using platform::ui::TileList;

namespace {

// The kind colours a user starts with, and colours a user may pick.
const QRgb kBackgrounds[] = {0xFFF0F8FF, 0xFF7FFFD4, 0xFFDEB887, 0xFF9400D3, 0xFFFF0000,
                             0xFF9932CC, 0xFFFF7F50, 0xFF7FFF00, 0xFF000000, 0xFFFFFFFF,
                             0xFF000080, 0xFFFFFF00, 0xFF808080, 0xFF696969, 0xFF777777};

} // namespace

TEST(TileCaption, InkIsReadableOnEveryBackground)
{
    for (QRgb background : kBackgrounds)
        for (QRgb preferred : {0xFF696969u, 0xFF303030u, 0xFFFFFFFFu, 0xFF7FFFD4u}) {
            const QRgb ink = readableInk(background, preferred);
            EXPECT_GE(contrastRatio(background, ink), 4.5)
                << std::hex << background << " with " << preferred;
        }
}

TEST(TileCaption, TheOwnersCaptionColourStaysWhereItIsReadable)
{
    EXPECT_EQ(readableInk(0xFFF0F8FF, 0xFF696969), 0xFF696969u); // folder tile defaults
    EXPECT_EQ(readableInk(0xFF000080, 0xFFFFFF00), 0xFFFFFF00u);
    // Grey on dark violet is not readable: a light ink instead; on coral a dark one.
    EXPECT_EQ(qGray(readableInk(0xFF9400D3, 0xFF696969)), 255);
    EXPECT_LT(qGray(readableInk(0xFFFF7F50, 0xFF696969)), 40);
    EXPECT_DOUBLE_EQ(contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0);
}

TEST(TileCaption, ADarkTileIsDrawnInItsColourWithALightCaption)
{
    TileList list;
    list.setColumns(2);
    list.setRows(1);
    for (QRgb background : {0xFF9400D3u, 0xFFDEB887u}) {
        Tile t;
        t.Caption = QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        t.Badge = QStringLiteral(".MOV");
        t.BackgroundColor = background;
        t.CaptionColor = 0xFF696969;
        list.addTile(t);
    }
    list.resize(600, 260);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QApplication::processEvents();
    const QImage shot = list.viewport()->grab().toImage();

    for (int i = 0; i < 2; ++i) {
        const QRect r = list.tileRect(i);
        const QRgb background = list.tile(i).BackgroundColor;
        EXPECT_EQ(shot.pixel(r.left() + 10, r.center().y()), background)
            << "the tile keeps its colour";
        // The caption is the last line of the tile: its pixels that stand out most.
        double best = 1;
        for (int y = r.bottom() - 30; y < r.bottom() - 4; ++y)
            for (int x = r.left() + 20; x < r.right() - 20; ++x)
                best = std::max(best, contrastRatio(shot.pixel(x, y), background));
        EXPECT_GE(best, 4.5) << "caption of tile " << i;
    }
}

TEST(TileCaption, TreeTextKeepsItsHueAndStandsOutFromTheBase)
{
    using platform::ui::readableTint;
    EXPECT_EQ(readableTint(0xFFFF0000, 0xFFFFFFFF), 0xFFFF0000u); // already visible
    for (QRgb base : {0xFFFFFFFFu, 0xFFF7F7F7u, 0xFF1E1E1Eu})
        for (QRgb colour : kBackgrounds) {
            const QRgb tint = readableTint(colour, base);
            EXPECT_GE(contrastRatio(tint, base), 3.0) << std::hex << colour << " on " << base;
            const QColor before = QColor::fromRgba(colour), after = QColor::fromRgba(tint);
            if (before.hslSaturation() > 40 && after.hslSaturation() > 40) {
                EXPECT_NEAR(after.hslHue(), before.hslHue(), 6) << std::hex << colour;
            }
        }
}
