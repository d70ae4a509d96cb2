// Printing into real PDF files, read back with poppler's own tools: pages, the text as laid
// out, and where ink falls.

#include "catalogue/tables/MediaTables.h"
#include "platform/print/PdfCanvas.h"
#include "platform/table/ClientDataSet.h"
#include "presentation/print/PrintJobs.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

using platform::print::PdfCanvas;
using namespace presentation::print;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// A non-zero exit code becomes a failed expectation, not an exception, and whatever the program
// wrote is still returned, so the caller's own checks run on that output.
QString run(const QString& program, const QStringList& args)
{
    QByteArray out;
    EXPECT_EQ(qmtest::runProgram(program, args, &out), 0) << program.toStdString();
    return QString::fromUtf8(out);
}

// Takes the number after "Pages:" in pdfinfo's listing. Without such a line it returns -1, which
// matches no real page count, so the caller's comparison fails.
int pageCount(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pageText(const QString& pdf, int page)
{
    // The same number as first and last page limits the output to one page, and "-" sends it to
    // standard output, where run() collects it. With -layout, texts at the same height stay on one
    // line, which the album test needs to find a date beside its description.
    return run("pdftotext",
               {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
}

// Writes the pictures to disk and stores only their paths in the rows, so the data folder has to
// outlive the printing. A failed ASSERT leaves only this function; the calling test goes on with
// the rows added so far.
void fillAlbum(platform::TClientDataSet& t, const qmtest::DataFolder& data, int count)
{
    catalogue::defineMediaItemTable(t);
    t.CreateDataSet();
    for (int i = 0; i < count; ++i) {
        const QString path = data.file(QStringLiteral("p%1.png").arg(i));
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::black);
        ASSERT_TRUE(img.save(path));
        t.Append();
        t.FieldByName("MediaList").SetAsString("Holiday");
        t.FieldByName("RecordType").SetAsString("P");
        t.FieldByName("Name").SetAsString(QStringLiteral("p%1").arg(i));
        // Item 0 is 65 plus 4 characters long, so a split after 65 leaves exactly TAIL for the
        // second line.
        t.FieldByName("Description")
            .SetAsString(i == 0 ? QString(65, QLatin1Char('W')) + QStringLiteral("TAIL")
                                : QStringLiteral("Beach day %1").arg(i));
        t.FieldByName("Path").SetAsString(path);
        t.FieldByName("LastUpdated").SetAsString(QStringLiteral("3/%1/26").arg(i + 1));
        t.Post();
    }
}

} // namespace

TEST(PdfPrint, AlbumPagesCarryHeaderHeadingsDescriptionsAndRule)
{
    qmtest::DataFolder data;
    platform::TClientDataSet items;
    fillAlbum(items, data, 5);
    const QString pdf = data.file("album.pdf");
    PdfCanvas canvas(pdf);
    PagePrinter p(canvas, true, kNow);
    PrintAlbum(p, items, "Holiday");

    EXPECT_EQ(pageCount(pdf), 2); // four with thumbnails on the first page
    const QString first = pageText(pdf, 1), second = pageText(pdf, 2);
    for (const QString& s :
         {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Page No"),
          QStringLiteral("Holiday"), QStringLiteral("Picture Description"),
          QStringLiteral("Date Added/Updated"), QString(20, QLatin1Char('W')),
          QStringLiteral("TAIL"), QStringLiteral("Beach day 3"), QStringLiteral("3/1/26"),
          QString(40, QLatin1Char('-'))})
        EXPECT_TRUE(first.contains(s)) << s.toStdString() << "\n" << first.toStdString();
    // Numbering starts at 0, so "Beach day 4" is the fifth item and the first to move to page two.
    EXPECT_FALSE(first.contains("Beach day 4"));
    EXPECT_TRUE(second.contains("Beach day 4"));
    EXPECT_TRUE(QRegularExpression("Page No\\s+1").match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(QRegularExpression("Page No\\s+2").match(second).hasMatch());
    // The 66th character goes to a line of its own, under the first 65 (which run off the page
    // at the body font).
    const QStringList lines = first.split('\n');
    int w = -1, tail = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QString(20, QLatin1Char('W'))))
            w = i;
        if (lines[i].contains("TAIL"))
            tail = i;
    }
    EXPECT_GT(tail, w);
    EXPECT_FALSE(lines.value(w).contains("TAIL"));
    EXPECT_TRUE(lines.value(tail).contains("3/1/26")); // the date beside the last line
}

TEST(PdfPrint, ThumbnailInkStaysInsideItsSquares)
{
    qmtest::DataFolder data;
    platform::TClientDataSet items;
    fillAlbum(items, data, 2);
    const QString pdf = data.file("album.pdf");
    PdfCanvas canvas(pdf);
    PagePrinter p(canvas, true, kNow);
    PrintAlbum(p, items, "Holiday");
    // pdftoppm adds the page number and an extension to the prefix it is given, so "page" becomes
    // page-1.pgm.
    ASSERT_EQ(qmtest::runProgram(
                  "pdftoppm", {"-r", "50", "-gray", "-f", "1", "-l", "1", pdf, data.file("page")}),
              0);
    const QImage page(data.file("page-1.pgm"));
    ASSERT_FALSE(page.isNull());
    // The layout is measured in 83000 by 108000 units; these factors turn a point of it into a
    // pixel of the rendering.
    const double sx = page.width() / 83000.0, sy = page.height() / 108000.0;
    const auto dark = [&](double x, double y) {
        return qGray(page.pixel(int(x * sx), int(y * sy))) < 80;
    };
    // Squares at (7600, 11000) and (7600, 35000), 19000 across.
    for (double top : {11000.0, 35000.0})
        for (double fx : {0.1, 0.5, 0.9})
            for (double fy : {0.1, 0.5, 0.9})
                EXPECT_TRUE(dark(7600 + fx * 19000, top + fy * 19000))
                    << top << " " << fx << " " << fy;
    // No ink beside or between the squares, nor below the last one.
    int inked = 0;
    // The scan starts below the header's rule at 7000 and stops short of the description column at
    // 27000, so no text is counted as stray ink.
    for (double y = 8500; y < 100000; y += 250)
        for (double x = 500; x < 26500; x += 250) {
            // The squares are widened by 200 units on each side, 7600 to 26600 becoming 7400 to
            // 26800, so that pixels rounded at an edge do not count.
            const bool inSquare =
                x > 7400 && x < 26800 && ((y > 10800 && y < 30200) || (y > 34800 && y < 54200));
            if (!inSquare && dark(x, y))
                ++inked;
        }
    EXPECT_EQ(inked, 0);
}

TEST(PdfPrint, TextFileOfFortyEightLinesTakesTwoPages)
{
    qmtest::DataFolder data;
    QStringList lines;
    // One line more than a page holds, so the second page carries a single row.
    for (int i = 1; i <= 48; ++i)
        lines << QStringLiteral("row number %1").arg(i);
    const QString pdf = data.file("text.pdf");
    PdfCanvas canvas(pdf);
    PagePrinter p(canvas, true, kNow);
    PrintTextFile(p, lines, "rows.txt");
    EXPECT_EQ(pageCount(pdf), 2);
    const QString first = pageText(pdf, 1), second = pageText(pdf, 2);
    EXPECT_TRUE(first.contains("Print - rows.txt"));
    EXPECT_TRUE(first.contains("Picture Path"));
    EXPECT_TRUE(first.contains("row number 47"));
    EXPECT_FALSE(first.contains("row number 48"));
    EXPECT_TRUE(second.contains("row number 48"));
    EXPECT_TRUE(second.contains("Print - rows.txt"));
}

TEST(PdfPrint, AFailedPrintLeavesTheOldFileAndNoHalfDocument)
{
    qmtest::DataFolder data;
    platform::TClientDataSet items;
    fillAlbum(items, data, 2);
    // Overwritten after the row was stored: the path still exists but no longer decodes, while
    // p0.png stays good, so the trouble comes with the second item.
    data.write("p1.png", "not a picture any more");
    const QString pdf = data.write("album.pdf", "old contents");
    PdfCanvas canvas(pdf);
    PagePrinter p(canvas, true, kNow);
    EXPECT_THROW(PrintAlbum(p, items, "Holiday"), platform::print::PrintError);
    EXPECT_FALSE(canvas.Printing());
    EXPECT_EQ(qmtest::readAll(pdf), "old contents");
    // The trailing star in the pattern also catches a partial file that had kept the PDF's name
    // and added a suffix.
    EXPECT_EQ(QDir(data.path()).entryList({"*.pdf*"}, QDir::Files), QStringList{"album.pdf"});
    // A folder where the PDF should go: a clear error before anything is drawn.
    QDir().mkpath(data.file("folder.pdf"));
    PdfCanvas blocked(data.file("folder.pdf"));
    PagePrinter q(blocked, true, kNow);
    // The canvas is built outside the EXPECT_THROW, so the error has to come from printing and not
    // from the constructor.
    EXPECT_THROW(PrintTextFile(q, {"x"}, "x.txt"), platform::print::PrintError);
}
