// The drawing canvas and the tools' geometry on a blank 300 x 300 picture.

#include "DrawingTestSupport.h"

#include "presentation/editor/DrawCanvas.h"
#include "presentation/editor/TextBox.h"
#include "presentation/editor/ToolGeometry.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

using namespace presentation::editor;
using namespace drawtest;

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

DrawCanvas redPen(double width = 1)
{
    DrawCanvas c;
    c.penColor = kRed;
    c.fillColor = kRed;
    c.penWidth = width;
    return c;
}

} // namespace

TEST(DrawCanvas, ALineLandsOnItsPixelsAndNowhereElse)
{
    QImage img = blank();
    redPen(2).line(img, QPointF(10, 10), QPointF(100, 50));
    for (int x : {10, 30, 55, 80, 100}) {
        const int y = 10 + (x - 10) * 40 / 90;
        EXPECT_TRUE(paintedNear(img, x, y, kRed)) << x;
    }
    EXPECT_TRUE(paintedBox(img).adjusted(-2, -2, 2, 2).contains(QRect(10, 10, 91, 41)));
    EXPECT_TRUE(QRect(7, 7, 97, 47).contains(paintedBox(img))) << paintedBox(img).x();
}

TEST(DrawCanvas, AClickWithoutMovingLeavesADot)
{
    QImage img = blank();
    redPen(5).line(img, QPointF(60, 60), QPointF(60, 60));
    EXPECT_TRUE(paintedNear(img, 60, 60, kRed, 0));
    EXPECT_TRUE(QRect(55, 55, 11, 11).contains(paintedBox(img)));
}

// Drags in both directions span the press point and the pointer.
TEST(DrawCanvas, RectangleEllipseAndArcDrags)
{
    struct Case {
        const char* what;
        QPointF press, pointer;
    };
    for (const Case& c :
         {Case{"down-right", {100, 100}, {150, 120}}, Case{"up-left", {150, 120}, {100, 100}}}) {
        SCOPED_TRACE(c.what);
        const QRectF box = spanRect(c.press, c.pointer);
        EXPECT_EQ(box, QRectF(100, 100, 50, 20));

        QImage rect = blank();
        redPen().rect(rect, box, 0, false);
        EXPECT_TRUE(paintedNear(rect, 125, 100, kRed));
        EXPECT_TRUE(paintedNear(rect, 150, 110, kRed));
        EXPECT_TRUE(blankAround(rect, 125, 110, 3));  // not filled
        EXPECT_TRUE(blankAround(rect, 200, 200, 10)); // not 100,100 to 250,220
        EXPECT_TRUE(QRect(98, 98, 55, 25).contains(paintedBox(rect)));

        QImage filled = blank();
        redPen().rect(filled, box, 10, true);
        EXPECT_TRUE(paintedNear(filled, 125, 110, kRed, 0));
        EXPECT_TRUE(blankAround(filled, 100, 100, 0)); // the rounded corner is cut

        QImage ellipse = blank();
        redPen().ellipse(ellipse, box, false);
        EXPECT_TRUE(paintedNear(ellipse, 125, 100, kRed));
        EXPECT_TRUE(paintedNear(ellipse, 100, 110, kRed));
        EXPECT_TRUE(blankAround(ellipse, 101, 101, 0));
        EXPECT_TRUE(blankAround(ellipse, 125, 110, 3));
    }
    // The arc's radii are the release point's distances from the press point.
    for (QPointF release : {QPointF(130, 120), QPointF(70, 80)}) {
        EXPECT_EQ(arcRadii(QPointF(100, 100), release), QSizeF(30, 20));
        QImage arc = blank();
        redPen().arc(arc, QPointF(100, 100), arcRadii(QPointF(100, 100), release), 0, 180, false);
        EXPECT_TRUE(paintedNear(arc, 130, 100, kRed));
        EXPECT_TRUE(paintedNear(arc, 100, 120, kRed));
        EXPECT_TRUE(paintedNear(arc, 70, 100, kRed));
        EXPECT_TRUE(blankAround(arc, 100, 80, 2)); // the upper half is not drawn
    }
    EXPECT_EQ(spanRect(QPointF(40, 40), QPointF(40, 40)), QRectF(40, 40, 1, 1));
}

TEST(DrawCanvas, ArcsGoClockwiseFromThreeOClock)
{
    QImage img = blank();
    redPen(3).arc(img, QPointF(150, 150), QSizeF(40, 40), 270, 90, false); // 12 to 3 o'clock
    EXPECT_TRUE(paintedNear(img, 178, 122, kRed));
    EXPECT_TRUE(blankAround(img, 122, 178, 3));
    EXPECT_TRUE(blankAround(img, 178, 178, 3));

    QImage pie = blank();
    redPen().arc(pie, QPointF(150, 150), QSizeF(40, 40), 0, 180, true);
    EXPECT_TRUE(paintedNear(pie, 150, 170, kRed, 0)); // the lower half disc is filled
    EXPECT_TRUE(blankAround(pie, 150, 130, 2));
}

TEST(DrawCanvas, TheScaledBlitPutsItsSourceExactly)
{
    QImage source(10, 10, QImage::Format_ARGB32_Premultiplied);
    source.fill(kBlue);
    QImage img = blank();
    redPen().blit(img, source, QRectF(50, 50, 40, 20));
    EXPECT_EQ(paintedBox(img), QRect(50, 50, 40, 20));
    for (int y = 50; y < 70; ++y)
        for (int x = 50; x < 90; ++x)
            ASSERT_EQ(img.pixel(x, y), kBlue) << x << "," << y;
}

TEST(DrawCanvas, TheCanvasKeepsItsPenBetweenTools)
{
    DrawCanvas c = redPen(4);
    QImage img = blank();
    c.rect(img, QRectF(20, 20, 40, 40), 0, false);
    c.line(img, QPointF(100, 100), QPointF(200, 100)); // no tool set anything in between
    EXPECT_TRUE(paintedNear(img, 150, 100, kRed, 0));
    EXPECT_TRUE(paintedNear(img, 150, 101, kRed, 0)); // four wide
}

TEST(TextTool, TheBoxOfAShortLineAtTwelve)
{
    const TextBox b = textBoxAt(QPointF(400, 300), QStringLiteral("Hello"), 12);
    EXPECT_EQ(b.WKFONTWIDTH, 1200);
    EXPECT_EQ(b.WKFONTHEIGHT, 12);
    EXPECT_EQ(b.WKRECT.size(), QSizeF(1250, 62));
    // Anchored at the click: the box begins there and ends a text size below it.
    EXPECT_EQ(b.WKRECT.left(), 400);
    EXPECT_EQ(b.WKRECT.bottom(), 312);

    const QString longLine(130, QLatin1Char('x'));
    EXPECT_EQ(textBoxAt(QPointF(0, 0), "a\r\n" + longLine + "\nb", 10).WKFONTWIDTH, 1300);
}

TEST(TextTool, ShortTextLandsAtTheClick)
{
    QImage img = blank();
    DrawCanvas c;
    c.fillColor = 0xFFFFFFFF;
    c.font = textFont(QStringLiteral("Arial"), 20, {});
    const TextBox b = textBoxAt(QPointF(60, 100), QStringLiteral("Hello"), 20);
    c.text(img, b.WKRECT, QStringLiteral("Hello"));
    const QRect box = paintedBox(img);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GE(box.left(), 60);
    EXPECT_LE(box.left(), 66);
    EXPECT_GE(box.top(), 98);
    EXPECT_LE(box.bottom(), 122);
    EXPECT_LT(box.right(), 140); // five letters, not pushed to the far edge
}

TEST(TextTool, BoldUnderlineAndStrikeAllShow)
{
    const QFont f = textFont(QStringLiteral("Arial"), 28, {true, false, true, true});
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_TRUE(f.strikeOut());
    EXPECT_EQ(f.pixelSize(), 28);

    // Drawn: bold letters are heavier, and underline and strike draw lines through the gaps
    // between the letters "i i".
    const auto render = [](TextStyle s) {
        QImage img = blank(400, 100);
        DrawCanvas c;
        c.fillColor = 0xFFFFFFFF;
        c.font = textFont(QStringLiteral("Arial"), 28, s);
        c.text(img, textBoxAt(QPointF(10, 50), "i     i", 28).WKRECT, QStringLiteral("i     i"));
        return img;
    };
    const auto ink = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) != kBlank;
        return n;
    };
    // Rows crossing the gap between the two letters that carry ink.
    const auto gapRows = [](const QImage& img) {
        const QRect box = paintedBox(img);
        int rows = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            rows += img.pixel(box.center().x(), y) != kBlank;
        return rows;
    };
    const QImage plain = render({});
    const QImage styled = render({true, false, true, true});
    EXPECT_GT(ink(styled), ink(plain));
    EXPECT_EQ(gapRows(plain), 0);
    EXPECT_GE(gapRows(styled), 2); // an underline and a strike line
}

TEST(TextTool, TheListedFontsResolve)
{
    ASSERT_EQ(textFontNames().size(), 20);
    ASSERT_EQ(textFontSizes().size(), 14);
    EXPECT_EQ(textFontSizes().at(4), "12");
    // The metric-compatible families installed with the program stand in for these.
    for (const char* family : {"Arial", "Times New Roman", "Courier New", "Calibri"}) {
        const QFontInfo info(textFont(QString::fromLatin1(family), 12, {}));
        EXPECT_FALSE(info.family().isEmpty()) << family;
    }
}

// Text added to a photo is drawn in letters whatever family is picked: a family missing here
// ("Impact" on most Linux systems) is stood in for by a text face of its kind, never by a
// symbol face that would turn every letter into a dingbat.
TEST(TextTool, EveryListedFontDrawsLettersOfItsKind)
{
    for (const QString& family : textFontNames()) {
        const QString face = QFontInfo(textFont(family, 12, {})).family();
        EXPECT_FALSE(QFontDatabase::writingSystems(face).contains(QFontDatabase::Symbol))
            << qPrintable(family) << " is drawn with the symbol face " << qPrintable(face);
    }
    const auto isFixedPitch = [](const QString& family) {
        return QFontInfo(textFont(family, 12, {})).fixedPitch();
    };
    EXPECT_TRUE(isFixedPitch(QStringLiteral("Courier New")));
    EXPECT_TRUE(isFixedPitch(QStringLiteral("Courier")));
    EXPECT_FALSE(isFixedPitch(QStringLiteral("Impact")));
    EXPECT_EQ(namedFont(QStringLiteral("MS Serif")).styleHint(), QFont::Serif);
    EXPECT_EQ(namedFont(QStringLiteral("MS San Serif")).styleHint(), QFont::SansSerif);
    EXPECT_EQ(namedFont(QStringLiteral("Script")).styleHint(), QFont::Cursive);
}

TEST(ToolGeometry, ControlPositionsMapThroughTheShownScale)
{
    const QSize picture(300, 300);
    // At its own size from the top-left corner nothing changes.
    EXPECT_EQ(toPicture(QPointF(10, 50), QRectF(0, 0, 300, 300), picture), QPointF(10, 50));
    // Stretched to 600 x 150.
    const QRectF stretched(0, 0, 600, 150);
    EXPECT_EQ(toPicture(QPointF(20, 25), stretched, picture), QPointF(10, 50));
    EXPECT_EQ(toControl(QPointF(10, 50), stretched, picture), QPointF(20, 25));
    // Centred in a larger control.
    EXPECT_EQ(toPicture(QPointF(60, 80), QRectF(50, 30, 300, 300), picture), QPointF(10, 50));
    EXPECT_EQ(mergeRect(QPointF(100, 100), QSizeF(30, 20)), QRectF(50, 50, 80, 70));
    EXPECT_EQ(shapeRect(QPointF(100, 100)), QRectF(50, 50, 100, 100));
}
