/*
 * Checks the rectangle arithmetic behind the print preview and the reading of text files for
 * printing. The preview functions take plain rectangles and sizes and return a new rectangle, so
 * they are tested with numbers alone, without a window. The text reader is given real files in a
 * temporary data folder and answers with either lines or an error. The tests share no state and
 * can run in any order.
 */
#include "presentation/print/Preview.h"
#include "presentation/print/TextForPrint.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace presentation::print;

TEST(FitPreview, ShrinksToThePictureNeverGrowsAndCentres)
{
    struct Case {
        QRect control;
        QSize picture, expected;
    };
    const QSize paper(267, 317);
    for (const Case& k : std::vector<Case>{{{10, 10, 247, 273}, {100, 80}, {100, 80}},
                                           {{10, 10, 247, 273}, {4000, 3000}, {247, 273}},
                                           {{0, 0, 50, 40}, {4000, 3000}, {50, 40}},
                                           {{0, 0, 247, 273}, {300, 20}, {247, 20}}}) {
        // Width and height are limited separately, without keeping the picture's proportions: 300
        // by 20 in a 247 by 273 control becomes 247 by 20. A 100 by 80 picture keeps its size and
        // lands at (267 - 100) / 2 = 83 and (317 - 80) / 2 = 118.
        const QRect r = FitPreview(k.control, paper, k.picture);
        EXPECT_EQ(r.size(), k.expected);
        EXPECT_EQ(r.topLeft(),
                  QPoint((267 - k.expected.width()) / 2, (317 - k.expected.height()) / 2));
    }
}

TEST(PreviewBars, SizeOrPlaceAndStayOnThePaper)
{
    const QSize paper(267, 317);
    const QPoint offset(12, 4);
    const QRect start(30, 50, 100, 120);
    // Horizontal: width or left := int(length × value / 100).
    EXPECT_EQ(horizontalBarChange(start, 50, 282, true), QRect(30, 50, 141, 120));
    EXPECT_EQ(horizontalBarChange(start, 50, 282, false), QRect(141, 50, 100, 120));
    // The length may be fractional and the result is cut, not rounded: 100.5 × 99 / 100 = 99.495
    // gives 99.
    EXPECT_EQ(horizontalBarChange(start, 99, 100.5, true).width(), 99);
    struct Case {
        QRect control;
        int value;
        bool size;
        QRect expected;
    };
    // Vertical: height or top := int(length × value / 100) − 25, then back on the paper.
    for (const Case& k : std::vector<Case>{
             {start, 50, true, {30, 50, 100, 134}},
             {start, 50, false, {30, 134, 100, 120}},
             {start, 0, false, {30, 44, 100, 120}},            // above the paper's top offset
             {start, 100, false, {30, 293, 100, 120}},         // low but still on the paper
             {{300, 50, 10, 10}, 50, true, {20, 50, 10, 134}}, // beyond the paper's width
             {{5, 50, 10, 10}, 50, true, {20, 50, 10, 134}}}) {
        // With length 318, value 50 gives 159 - 25 = 134 and value 100 gives 293, still above the
        // paper's 317. Value 0 gives -25, which is replaced by 44. A left edge of 300 or of 5
        // becomes 20 in the same way.
        EXPECT_EQ(verticalBarChange(k.control, k.value, 318, k.size, paper, offset), k.expected)
            << k.value << " " << k.size;
    }
    // A top below the paper returns to 44, the same place as one that is too high, and not to the
    // bottom edge.
    EXPECT_EQ(verticalBarChange(start, 100, 400, false, paper, offset).top(), 44); // 375 > 317
}

TEST(TextForPrint, ReadsLinesAndRefusesWhatIsNotText)
{
    qmtest::DataFolder data;
    // Both kinds of line ending are accepted, the blank line is kept, and the final newline adds
    // no fifth entry.
    const TextLines ok = readTextForPrint(data.write("a.txt", "one\r\ntwo\n\nfour\n"));
    ASSERT_TRUE(ok.ok()) << ok.error.toStdString();
    EXPECT_EQ(ok.lines, (QStringList{"one", "two", "", "four"}));

    // The explicit length of 12 keeps the zero bytes; without it the array would end at the first
    // of them.
    const QString binary = data.write("movie.mp4", QByteArray("ftyp\0\0\0\x01isom", 12));
    const QString big = data.write("big.txt", QByteArray(10 * 1024 * 1024 + 1, 'a'));
    // The limit is inclusive: 10485760 bytes are read, one more is refused.
    const QString limit = data.write("limit.txt", QByteArray(10 * 1024 * 1024, 'a'));
    QDir().mkpath(data.file("folder.txt"));
    for (const QString& path : {binary, big, data.file("folder.txt"), data.file("none.txt")}) {
        const TextLines r = readTextForPrint(path);
        EXPECT_FALSE(r.ok()) << path.toStdString();
        EXPECT_TRUE(r.lines.isEmpty());
        EXPECT_TRUE(r.error.contains(QFileInfo(path).fileName())) << r.error.toStdString();
    }
    EXPECT_TRUE(readTextForPrint(limit).ok());
    EXPECT_TRUE(qmtest::readAll(binary).size() == 12); // refused, not changed
}
