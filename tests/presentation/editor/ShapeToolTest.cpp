// The shape list, path text and drawing shapes on a blank 300 x 300 picture.

#include "DrawingTestSupport.h"

#include "presentation/editor/ShapePaths.h"
#include "presentation/editor/ShapeTable.h"
#include "presentation/editor/ShapeTool.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using namespace presentation::editor;
using namespace drawtest;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

int rowOf(const char* name)
{
    return static_cast<int>(shapeNames().indexOf(QString::fromLatin1(name)));
}

// A German number format everywhere, so a locale-bound parse or format would show.
class GermanLocale {
public:
    GermanLocale() : old_(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        oldC_ = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    ~GermanLocale()
    {
        QLocale::setDefault(old_);
        std::setlocale(LC_ALL, oldC_.c_str());
    }

private:
    QLocale old_;
    std::string oldC_;
};

} // namespace

TEST(ShapeTable, SixtyEightRowsInOrder)
{
    const QStringList names = shapeNames();
    ASSERT_EQ(names.size(), 68);
    EXPECT_EQ(names.first(), "ARROW B");
    EXPECT_EQ(names.at(4), "ARROW2 L AND B");
    EXPECT_EQ(names.at(14), "ARROW4 L AND T AND R AND B");
    EXPECT_EQ(names.at(15), "CIRCLE");
    EXPECT_EQ(names.at(27), "CIRCLE 90 RT");
    EXPECT_EQ(names.at(50), "STAR5");
    EXPECT_EQ(names.last(), "TRIANGLE RIGHT RT");
    QStringList unique = names;
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

TEST(ShapeTable, CirclesArcsAndEllipsesHaveNoPath)
{
    ShapeTool t;
    for (int i = 0; i < kShapeCount; ++i) {
        const bool round = (i >= 15 && i <= 30) || (i >= 35 && i <= 37);
        EXPECT_EQ(t.LoadShapePath(i), !round) << i;
        EXPECT_EQ(t.WkPathData.isEmpty(), round) << i;
    }
}

// Every arrow row: closed triangular heads and straight shafts, all inside the 90 x 90 box,
// one head per named side.
TEST(ShapeTable, ArrowRowsAreHeadsAndShaftsInsideTheBox)
{
    for (int i = 0; i <= 14; ++i) {
        SCOPED_TRACE(shapeRow(i).name.toStdString());
        const QString data = shapeRow(i).path;
        for (double v : pathNumbers(data)) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 90);
        }
        const QPainterPath path = toPainterPath(data);
        int heads = 0;
        for (const QPolygonF& poly : path.toSubpathPolygons()) {
            if (poly.isClosed() && poly.size() >= 4)
                ++heads;
            else
                EXPECT_LE(poly.size(), 3); // a shaft is one or two straight lines
        }
        const QString name = shapeRow(i).name;
        const qsizetype named = name.split(' ').size() - 1 - name.count("AND");
        EXPECT_EQ(heads, named);
    }
}

TEST(ShapePaths, OffsetPathNumbersUnderAGermanLocale)
{
    GermanLocale german;
    struct Case {
        QString data;
        PathOp op;
        double n;
        QString expected;
    };
    const Case cases[] = {
        {"m 20, 50, L20, 50", PathOp::Add, -2, "m 18, 48, L18, 48"},
        {"m 10, 30, L10,30", PathOp::Multiply, 4, "m 40, 120, L40,120"},
        {"5, 7, 3", PathOp::Multiply, 0.5, "2, 4, 2"}, // 2.5 -> 2, 3.5 -> 4, 1.5 -> 2
        {"1, 2", PathOp::Add, 0.5, "2, 2"},            // 1.5 -> 2, 2.5 -> 2
        {"M40 ,10,L 40,10", PathOp::Add, 1, "M41 ,11,L 41,11"},
        {"-3, 4", PathOp::Multiply, -1, "3, -4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offsetPathNumbers(c.data, c.op, c.n), c.expected) << c.data.toStdString();

    // Two calls add up, also through the shape tool and its text boxes.
    ShapeTool t;
    ShapeControls controls;
    controls.inner.multiply = false;
    t.LoadShapePath(rowOf("ARROW B"));
    t.OffsetPathNumbers(QLatin1Char('I'), leadingNumber("-2"), controls);
    t.OffsetPathNumbers(QLatin1Char('I'), leadingNumber("-2"), controls);
    EXPECT_EQ(pathNumbers(t.WkPathData).first(), 16);
    EXPECT_EQ(leadingNumber("4,5"), 4); // a decimal comma is not read as a decimal point
    EXPECT_EQ(leadingNumber("1.5"), 1.5);
    EXPECT_EQ(leadingNumber("abc"), 0);
    EXPECT_EQ(leadingNumber(" -2 px"), -2);
}

TEST(ShapePaths, RepeatedMultiplicationStaysFiniteAndTheShapeStillDraws)
{
    ShapeTool t;
    ShapeControls c;
    c.inner = {true, QStringLiteral("4")};
    const int star = rowOf("STAR5");
    t.PreviewShape(star, c);
    for (int i = 0; i < 40; ++i)
        t.DrawInnerOutlineInPreview(c); // the "x" radio clicked again and again
    for (double v : pathNumbers(t.WkPathData)) {
        ASSERT_TRUE(std::isfinite(v));
        ASSERT_LE(std::fabs(v), kPathBound);
    }
    EXPECT_FALSE(t.preview.isNull());

    QImage img = blank();
    DrawCanvas canvas;
    canvas.penColor = kWhite;
    t.DRWINN_FLG = false;
    t.DrawShape(canvas, img, star, QPointF(100, 100), c);
    EXPECT_TRUE(paintedNear(img, 130, 105, kWhite)); // the star's top point
}

TEST(ShapeTool, ArrowBClickedAt100_200StartsAt120_250)
{
    ShapeTool t;
    QImage img = blank();
    DrawCanvas canvas;
    canvas.penColor = kWhite;
    canvas.penWidth = 2;
    t.DrawShape(canvas, img, rowOf("ARROW B"), QPointF(100, 200), {});
    const QList<double> n = pathNumbers(t.WkPathData);
    EXPECT_EQ(n.at(0), 120);
    EXPECT_EQ(n.at(1), 250);
    EXPECT_TRUE(paintedNear(img, 120, 250, kWhite));
    EXPECT_TRUE(paintedNear(img, 140, 280, kWhite)); // the head's tip
    EXPECT_TRUE(paintedNear(img, 140, 210, kWhite)); // the shaft's end
    EXPECT_TRUE(blankAround(img, 20, 50, 3));        // not at the table's own place
}

TEST(ShapeTool, TheOuterOutlineBuildsOnTheInnerOne)
{
    ShapeTool t;
    ShapeControls c;
    c.inner = {false, QStringLiteral("-2")};
    c.outer = {false, QStringLiteral("4")};
    c.panel = kGreen;
    t.DRWINN_FLG = true;
    t.DRWOUT_FLG = true;
    t.DRWFIL_FLG = false;
    QImage img = blank();
    DrawCanvas canvas;
    canvas.penColor = kWhite;
    canvas.penWidth = 2; // whole pixels on each side of the line, no half-covered rows
    const int square = rowOf("SQUARE LARGE"); // 10,10 to 70,70
    t.DrawShape(canvas, img, square, QPointF(100, 100), c);
    // The shape at 110..170, the inner outline moved by -2, the outer 2 beyond the shape.
    EXPECT_TRUE(paintedNear(img, 140, 110, kWhite, 0));
    EXPECT_TRUE(paintedNear(img, 140, 108, kGreen, 0));
    EXPECT_TRUE(paintedNear(img, 140, 112, kGreen, 0));
    EXPECT_EQ(pathNumbers(t.WkPathData).first(), 112);
    EXPECT_EQ(t.PATHINN_CLR, kGreen);
    EXPECT_EQ(t.PATHOUT_CLR, kGreen);
    EXPECT_EQ(canvas.penColor, kGreen); // the picture's pen colour is now the outline's
}

TEST(ShapeTool, ArcsAndCirclesFromTheirBoxes)
{
    ShapeTool t;
    DrawCanvas canvas;
    canvas.penColor = kWhite;
    canvas.penWidth = 2;
    QImage half = blank();
    t.DrawShape(canvas, half, rowOf("CIRCLE 180 B"), QPointF(100, 100), {});
    EXPECT_TRUE(paintedNear(half, 100, 140, kWhite));
    EXPECT_TRUE(blankAround(half, 100, 60, 3));
    EXPECT_TRUE(paintedNear(half, 60, 100, kWhite));
    EXPECT_TRUE(paintedNear(half, 140, 100, kWhite));

    QImage circle = blank();
    t.DrawShape(canvas, circle, rowOf("CIRCLE"), QPointF(100, 100), {});
    EXPECT_TRUE(QRect(98, 98, 85, 85).contains(paintedBox(circle)));
    EXPECT_TRUE(paintedNear(circle, 140, 100, kWhite));
    EXPECT_TRUE(paintedNear(circle, 180, 140, kWhite));

    // Circle rows draw no outlines even when they are wanted.
    ShapeControls c;
    c.panel = kGreen;
    t.DRWINN_FLG = t.DRWOUT_FLG = true;
    QImage small = blank();
    t.DrawShape(canvas, small, rowOf("CIRCLE SMALL"), QPointF(100, 100), c);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_FALSE(close(small.pixel(x, y), kGreen, 30)) << x << "," << y;
}

TEST(ShapeTool, AFilledShapeWithInnerWantedFillsInTheFillColour)
{
    ShapeTool t;
    ShapeControls c;
    c.fillTicked = true;
    c.innerTicked = true;
    c.panel = kRed;
    const int square = rowOf("SQUARE LARGE");
    t.PreviewShape(square, c); // takes the wishes and the fill colour from the controls
    EXPECT_TRUE(t.DRWFIL_FLG);
    EXPECT_TRUE(t.DRWINN_FLG);
    EXPECT_EQ(t.PATHFILL_CLR, kRed);
    c.panel = kBlue; // then the inner colour is chosen
    QImage img = blank();
    DrawCanvas canvas;
    canvas.penColor = kWhite;
    canvas.penWidth = 2;
    t.DrawShape(canvas, img, square, QPointF(100, 100), c);
    EXPECT_EQ(img.pixel(140, 140), kRed);
    EXPECT_TRUE(paintedNear(img, 140, 108, kBlue, 0));
}

TEST(ShapeTool, ThePreviewShowsTheChosenShape)
{
    ShapeTool t;
    ShapeControls c;
    c.panel = kRed;
    t.PreviewShape(rowOf("CIRCLE LARGE"), c);
    ASSERT_EQ(t.preview.size(), QSize(90, 90));
    EXPECT_EQ(t.HLDLIST8_INDEX, rowOf("CIRCLE LARGE"));
    EXPECT_EQ(t.preview.pixel(45, 45), kRed); // filled, since "Fill" is ticked
    EXPECT_EQ(qAlpha(t.preview.pixel(1, 1)), 0);
}
