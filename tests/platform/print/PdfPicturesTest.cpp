// Pictures in our PDF files: what poppler and qpdf read back (encoding, colour space, soft
// masks), how pages render, and damaged documents refused.

#include "platform/print/PdfPictures.h"
#include "platform/print/PdfCanvas.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace platform::print;

namespace {

// Draws pictures into PDF files and has outside programs read them back: qpdf checks the
// structure, pdfimages lists or extracts the images, pdftoppm renders pages whose pixels are
// compared, and identify reads a JPEG's quality. These programs must be installed, since a failed
// run fails the test. The canvas tests call BeginDoc, StretchDraw and EndDoc in that order and
// look at the file after EndDoc. The last test goes round the canvas and gives
// PdfPictures::writeDocument documents made by Qt, both damaged and whole.
QString run(const QString& program, const QStringList& args)
{
    QByteArray out;
    EXPECT_EQ(qmtest::runProgram(program, args, &out), 0) << program.toStdString();
    return QString::fromUtf8(out);
}

// pdfimages -list rows as "type colour encoding", in the order the pages draw them.
QStringList imageRows(const QString& pdf)
{
    QStringList rows;
    for (const QString& line : run("pdfimages", {"-list", pdf}).split('\n')) {
        // The columns are padded with blanks, so they are squeezed before the split. A row "1 0
        // image 60 40 rgb 3 8 jpeg ..." has the type at 2, the colour at 5 and the encoding at 8,
        // and becomes "image rgb jpeg".
        const QStringList f = line.simplified().split(' ');
        // The size is tested first because the dashed line and the empty last line split into a
        // single field. The heading has enough fields but says "type" at 2.
        if (f.size() > 8 && (f[2] == "image" || f[2] == "smask"))
            rows << f[2] + ' ' + f[5] + ' ' + f[8];
    }
    return rows;
}

// Renders one page, counted from 1. A run that wrote no file gives a null image, which the callers
// check before they read pixels.
QImage renderPage(const qmtest::DataFolder& data, const QString& pdf, int page, int dpi)
{
    // With -singlefile pdftoppm adds just ".ppm" to the prefix and no page number, so the number
    // is put in here to keep pages apart.
    const QString prefix = data.file(QStringLiteral("render%1").arg(page));
    EXPECT_EQ(
        qmtest::runProgram("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page),
                                        "-l", QString::number(page), "-singlefile", pdf, prefix}),
        0);
    return QImage(prefix + ".ppm");
}

// Compares channel by channel, because JPEG and the rendering shift colours slightly. Alpha is not
// looked at.
bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage filled(QImage::Format format, QColor colour, QSize size = {60, 40})
{
    QImage img(size, format);
    img.fill(colour);
    return img;
}

// Left half fully transparent, right half opaque red.
QImage halfTransparent()
{
    // Qt::transparent is black with zero alpha, so if the soft mask were lost the left half would
    // print black instead of white.
    QImage img(60, 40, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 30; x < 60; ++x)
            img.setPixel(x, y, qRgba(220, 0, 0, 255));
    return img;
}

// The colours are those seen on white paper, which differ from the picture's own where it is
// translucent.
struct PictureCase {
    const char* name;
    QImage picture;
    QStringList rows;   // what pdfimages lists for it
    QColor left, right; // the page's colour in the left and right half of its place
};

} // namespace

TEST(PdfPictures, EveryKindOfPicturePrintsAsItLooks)
{
    // The rows show that the pixels decide and not the format: grey pixels in RGB32 are stored as
    // gray, and an alpha format with opaque pixels gets no soft mask. Blue at alpha 128 over white
    // leaves 255 - 128 = 127 in red and green.
    const std::vector<PictureCase> cases = {
        {"opaque colour",
         filled(QImage::Format_RGB32, QColor(200, 40, 30)),
         {"image rgb jpeg"},
         QColor(200, 40, 30),
         QColor(200, 40, 30)},
        {"grey format",
         filled(QImage::Format_Grayscale8, QColor(90, 90, 90)),
         {"image gray jpeg"},
         QColor(90, 90, 90),
         QColor(90, 90, 90)},
        {"grey in colour format",
         filled(QImage::Format_RGB32, QColor(150, 150, 150)),
         {"image gray jpeg"},
         QColor(150, 150, 150),
         QColor(150, 150, 150)},
        {"half translucent",
         filled(QImage::Format_ARGB32, QColor(0, 0, 255, 128)),
         {"image rgb jpeg", "smask gray image"},
         QColor(127, 127, 255),
         QColor(127, 127, 255)},
        {"alpha format but opaque",
         filled(QImage::Format_ARGB32_Premultiplied, QColor(0, 160, 0)),
         {"image rgb jpeg"},
         QColor(0, 160, 0),
         QColor(0, 160, 0)},
        {"transparent beside opaque",
         halfTransparent(),
         {"image rgb jpeg", "smask gray image"},
         Qt::white,
         QColor(220, 0, 0)},
    };
    qmtest::DataFolder data;
    const QString pdf = data.file("kinds.pdf");
    PdfCanvas canvas(pdf);
    canvas.BeginDoc();
    // 600 device units a inch: each picture in its own 1.5-inch square.
    const auto place = [](size_t i) {
        // Three to a row, with 300 units of bare paper between squares: picture 4 is in column 1
        // of row 1 and starts at (1800, 1800).
        return QRect(600 + int(i % 3) * 1200, 600 + int(i / 3) * 1200, 900, 900);
    };
    for (size_t i = 0; i < cases.size(); ++i)
        canvas.StretchDraw(place(i), cases[i].picture, cases[i].picture.rect());
    canvas.EndDoc();

    EXPECT_EQ(qmtest::runProgram("qpdf", {"--check", pdf}), 0);
    QStringList expected;
    for (const PictureCase& c : cases)
        expected += c.rows;
    // Compared as one string, so the order counts too and a failure shows both lists whole.
    EXPECT_EQ(imageRows(pdf).join(" | ").toStdString(), expected.join(" | ").toStdString());

    const QImage page = renderPage(data, pdf, 1, 60); // 10 pixels a device square of 100 units
    ASSERT_FALSE(page.isNull());
    for (size_t i = 0; i < cases.size(); ++i) {
        const QRect r = place(i);
        // Samples at a quarter and three quarters of the width, well away from the middle where
        // the two halves meet. In the first square that is x = 825 / 10 = 82 and 1275 / 10 = 127.
        const QPoint left(int((r.left() + r.width() / 4) / 10), int(r.center().y() / 10));
        const QPoint right(int((r.left() + 3 * r.width() / 4) / 10), int(r.center().y() / 10));
        EXPECT_TRUE(near(page.pixelColor(left), cases[i].left, 12))
            << cases[i].name << " left " << page.pixelColor(left).name().toStdString();
        EXPECT_TRUE(near(page.pixelColor(right), cases[i].right, 12))
            << cases[i].name << " right " << page.pixelColor(right).name().toStdString();
    }
    // No ink between the squares.
    EXPECT_TRUE(near(page.pixelColor(155, 100), Qt::white, 2));
}

TEST(PdfPictures, ManyPicturesKeepTheirOwnPlacesOverPages)
{
    // More pictures than one row of placeholder sizes, over two pages.
    constexpr int kCount = 70, kPerPage = 35;
    // Writes i in base 5 over the channels, so no two pictures share a colour: 37 gives (120, 120,
    // 100). Values within a channel lie at least 60 apart, far over the tolerance of 16, so
    // swapped pictures are noticed.
    const auto colour = [](int i) {
        return QColor((i % 5) * 60, ((i / 5) % 5) * 60, (i / 25) * 100);
    };
    // Starts again on each page: pictures 2 and 37 both have k = 2 and lie at (2100, 300), told
    // apart by page and colour.
    const auto place = [](int i) {
        const int k = i % kPerPage;
        return QRect(300 + (k % 5) * 900, 300 + (k / 5) * 900, 600, 600);
    };
    qmtest::DataFolder data;
    const QString pdf = data.file("many.pdf");
    PdfCanvas canvas(pdf);
    canvas.BeginDoc();
    for (int i = 0; i < kCount; ++i) {
        if (i == kPerPage)
            canvas.NewPage();
        const QImage img = filled(QImage::Format_RGB32, colour(i), {8, 8});
        canvas.StretchDraw(place(i), img, img.rect());
    }
    canvas.EndDoc();
    EXPECT_EQ(qmtest::runProgram("qpdf", {"--check", pdf}), 0);
    // One row for each picture: none lost, none merged and no soft mask added.
    EXPECT_EQ(imageRows(pdf).size(), kCount);
    for (int pageNo = 1; pageNo <= 2; ++pageNo) {
        const QImage page = renderPage(data, pdf, pageNo, 30); // 20 device units a pixel
        ASSERT_FALSE(page.isNull());
        for (int i = (pageNo - 1) * kPerPage; i < pageNo * kPerPage; ++i) {
            // A square is 600 / 20 = 30 pixels wide, so its middle is about 15 pixels from the
            // edges.
            const QPoint c = place(i).center() / 20;
            EXPECT_TRUE(near(page.pixelColor(c), colour(i), 16))
                << "picture " << i << " shows " << page.pixelColor(c).name().toStdString();
        }
    }
}

TEST(PdfPictures, PicturesTakeTheCanvasQuality)
{
    // A picture with detail, so the quality shows in the tables JPEG writes.
    QImage detail(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            detail.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x ^ y) % 256));
    // -1 stands for not calling SetPictureQuality at all, which must give the default.
    const std::vector<std::pair<int, int>> cases = {
        {-1, kDefaultPictureQuality}, {30, 30}, {95, 95}};
    for (const auto& [setting, expected] : cases) {
        qmtest::DataFolder data;
        const QString pdf = data.file("q.pdf");
        PdfCanvas canvas(pdf);
        if (setting > 0)
            canvas.SetPictureQuality(setting);
        canvas.BeginDoc();
        canvas.StretchDraw(QRect(600, 600, 1200, 1200), detail, detail.rect());
        canvas.EndDoc();
        // -j writes the JPEG data out as it is stored, so identify judges the tables the canvas
        // wrote and not those of a second encoding.
        ASSERT_EQ(qmtest::runProgram("pdfimages", {"-j", pdf, data.file("img")}), 0);
        EXPECT_EQ(run("identify", {"-format", "%Q", data.file("img-000.jpg")}).toInt(), expected)
            << setting;
    }
}

namespace {

// A PDF as Qt writes it, holding the placeholders of pictures 0 to count - 1.
QByteArray qtDocument(int count)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter p(&writer);
    for (int i = 0; i < count; ++i) {
        QImage placeholder(placeholderSize(i), QImage::Format_RGB32);
        placeholder.fill(Qt::magenta);
        p.drawImage(QRectF(100 + i * 1000, 100, 900, 900), placeholder);
    }
    // Qt writes the cross-reference table and the trailer when painting ends, so the bytes must
    // not be returned before this.
    p.end();
    return bytes;
}

} // namespace

TEST(PdfPictures, DamagedDocumentsAreRefusedWithAReason)
{
    const QByteArray good = qtDocument(2);
    QByteArray movedXref = good;
    // "startxref\n" is ten characters long, so this is the first digit of the offset. Replacing
    // one digit by another keeps the length, and the rest of the file is untouched.
    const qsizetype at = movedXref.lastIndexOf("startxref\n") + 10;
    movedXref.replace(at, 1, "9"); // the table's offset now points elsewhere
    // qtDocument(1) is a complete PDF; it is refused because two pictures are added below and it
    // has a place for just one.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"not a PDF", "hello"},
        {"cut short", good.left(good.size() / 2)},
        {"cross-reference table moved", movedXref},
        {"a placeholder missing", qtDocument(1)},
    };
    for (const auto& [name, pdf] : cases) {
        PdfPictures pictures;
        pictures.add(filled(QImage::Format_RGB32, Qt::red), 80);
        pictures.add(filled(QImage::Format_RGB32, Qt::blue), 80);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        // Caught by hand because the start of the message is checked as well as the type.
        try {
            pictures.writeDocument(pdf, buffer);
            ADD_FAILURE() << name << ": accepted";
        } catch (const PrintError& e) {
            EXPECT_TRUE(
                QString::fromUtf8(e.what()).startsWith("The PDF file could not be finished"))
                << name << ": " << e.what();
        }
    }
    // The same pictures with the document they belong to go through.
    PdfPictures pictures;
    pictures.add(filled(QImage::Format_RGB32, Qt::red), 80);
    pictures.add(filled(QImage::Format_RGB32, Qt::blue), 80);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    pictures.writeDocument(good, buffer);
    // The beginning and the end show that a whole document reached the buffer.
    EXPECT_TRUE(out.startsWith("%PDF-"));
    EXPECT_TRUE(out.endsWith("%%EOF\n"));
}
