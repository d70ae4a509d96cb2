/*
 * Prints pictures, text files and albums onto a recording canvas and checks the result as numbers:
 * places, font sizes, page breaks and the state of the document. A printing test builds its input,
 * wraps the canvas in a PagePrinter with a fixed time, calls one print function and then searches
 * the recorded texts and pictures. Album input goes through a real table filled by fillItems, so
 * the choice and order of rows are tested along with the layout. Recorded places are in device
 * units, which is why the canvas size chosen in a test decides the numbers it expects.
 */
#include "presentation/print/PrintJobs.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/table/ClientDataSet.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using platform::print::RecordedText;
using platform::print::RecordingCanvas;
using namespace presentation::print;

namespace {

// Fixed so that the header's date and time can be compared with exact strings.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// One colour from edge to edge, so the colour recorded at the centre tells which picture was
// drawn, even after scaling.
QImage solid(QColor c, QSize size = {64, 48})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

struct Item {
    // Six strings in a row, so a swapped pair still compiles: list, kind, name, description, path,
    // date. The image may be left out; it is then null and fillItems leaves the Image field unset.
    Item(QString l, QString k, QString n, QString d, QString p, QString u, QImage s = {})
        : list(l), kind(k), name(n), description(d), path(p), date(u), stored(s)
    {
    }
    QString list, kind, name, description, path, date;
    QImage stored;
};

// The columns must be defined before the table is created, and the table created before rows are
// appended. Rows go in as listed, without sorting, which lets a test hand them over in the wrong
// order on purpose.
void fillItems(platform::TClientDataSet& t, const std::vector<Item>& items)
{
    catalogue::defineMediaItemTable(t);
    t.CreateDataSet();
    for (const Item& i : items) {
        t.Append();
        t.FieldByName("MediaList").SetAsString(i.list);
        t.FieldByName("RecordType").SetAsString(i.kind);
        t.FieldByName("Name").SetAsString(i.name);
        t.FieldByName("Description").SetAsString(i.description);
        t.FieldByName("Path").SetAsString(i.path);
        t.FieldByName("LastUpdated").SetAsString(i.date);
        if (!i.stored.isNull())
            t.FieldByName("Image").SetAsImage(i.stored);
        t.Post();
    }
}

// The body texts of a page: everything below the header's rule.
std::vector<RecordedText> bodyOf(const RecordingCanvas& c, int page, const PagePrinter& p)
{
    std::vector<RecordedText> out;
    // The limit goes through DevY because recorded places are device units while kBodyStartY is a
    // logical one. The comparison is strict, so a text exactly at that height still counts as
    // header.
    for (const RecordedText& t : c.textsOn(page))
        if (t.rect.top() > p.DevY(kBodyStartY))
            out.push_back(t);
    return out;
}

} // namespace

TEST(PrintPicture, PreviewPlaceMapsOntoThePage)
{
    struct Case {
        QRect control;
        QSize paper;
        QRect expected; // fractions of the page in quarters: left, top, width, height
    };
    // Full paper → whole page; half the paper's size, centred → the middle quarter.
    const std::vector<Case> cases = {{{0, 0, 200, 300}, {200, 300}, {0, 0, 4, 4}},
                                     {{50, 75, 100, 150}, {200, 300}, {1, 1, 2, 2}},
                                     {{100, 0, 100, 150}, {200, 300}, {2, 0, 2, 2}}};
    for (const Case& k : cases) {
        RecordingCanvas c({4000, 8000});
        PagePrinter p(c, true, kNow);
        PrintPicture(
            p, {QStringLiteral("T"), QStringLiteral("D"), solid(Qt::red), k.control, k.paper});
        ASSERT_EQ(c.pictures.size(), 1u);
        // A quarter of this page is 1000 by 2000. In the second case the left edge is 50 of 200
        // and the top 75 of 300, a quarter each, and both sides are half the paper, which gives
        // (1000, 2000) and 2000 by 4000.
        const QRect expected(k.expected.x() * 1000, k.expected.y() * 2000,
                             k.expected.width() * 1000, k.expected.height() * 2000);
        EXPECT_EQ(c.pictures[0].dest, expected) << k.control.x() << "," << k.control.y();
        EXPECT_EQ(c.pictures[0].centre, QColor(Qt::red));
        // The description goes under the picture, the title is the document's.
        const RecordedText* d = c.find(QStringLiteral("D"));
        ASSERT_NE(d, nullptr);
        // QRect::bottom() is top + height - 1, so one more is the first row below the picture:
        // 2000 + 4000 = 6000 in the second case.
        EXPECT_EQ(d->rect.topLeft(), QPoint(expected.left(), expected.bottom() + 1));
        EXPECT_EQ(c.docTitle, QStringLiteral("T"));
        EXPECT_TRUE(c.ended);
        EXPECT_EQ(c.pages, 1);
    }
}

// Same input as the centred case above. The picture moves right by 250 and keeps its top and size;
// the description starts at the picture's new left edge and 350 below its end.
TEST(PrintPicture, WithoutTheMacFlagTheDeviceOffsetsApply)
{
    RecordingCanvas c({4000, 8000});
    PagePrinter p(c, false, kNow);
    PrintPicture(p, {"T", "D", solid(Qt::red), {50, 75, 100, 150}, {200, 300}});
    ASSERT_EQ(c.pictures.size(), 1u);
    EXPECT_EQ(c.pictures[0].dest, QRect(1000 + 250, 2000, 2000, 4000));
    EXPECT_EQ(c.find("D")->rect.topLeft(), QPoint(1250, 6000 + 350));
    EXPECT_EQ(c.find("D")->fontSize, 105);
}

// The control is half the paper each way, so the picture covers 2480 by 3508 device pixels at 600
// dpi. At 300 dpi the same area needs half as many each way, 1240 by 1754, and that is what
// reaches the canvas. The 3:2 picture is stretched to the control's shape.
TEST(PrintPicture, LargePictureIsScaledToThreeHundredDpiBeforeDrawing)
{
    RecordingCanvas c({4960, 7016}, 600);
    PagePrinter p(c, true, kNow);
    PrintPicture(p, {"T", "D", solid(Qt::blue, {6000, 4000}), {0, 0, 100, 100}, {200, 200}});
    ASSERT_EQ(c.pictures.size(), 1u);
    EXPECT_EQ(c.pictures[0].dest.size(), QSize(2480, 3508));
    EXPECT_EQ(c.pictures[0].pictureSize, QSize(1240, 1754));
    // The source must be measured in the reduced picture; a rectangle of the original 6000 by 4000
    // would reach beyond it.
    EXPECT_EQ(c.pictures[0].source, QRect(0, 0, 1240, 1754));
}

TEST(PrintPageHeader, FontSizesFollowTheMacFlag)
{
    struct Case {
        bool mac;
        int small, title, body;
    };
    // No single factor links the two rows: the small and body sizes grow sevenfold, 10 to 70 and
    // 15 to 105, while the title goes from 12 to 112.
    for (const Case& k : std::vector<Case>{{true, 10, 12, 15}, {false, 70, 112, 105}}) {
        RecordingCanvas c({83000, 108000});
        PagePrinter p(c, k.mac, kNow);
        // One line is needed here, since an empty file prints no header and find() would return
        // null for the lookups below.
        PrintTextFile(p, {QStringLiteral("only line")}, QStringLiteral("a.txt"));
        EXPECT_EQ(c.find("Date")->fontSize, k.small);
        EXPECT_EQ(c.find("Page No")->fontSize, k.small);
        EXPECT_EQ(c.find("Print - a.txt")->fontSize, k.title);
        EXPECT_EQ(c.find("Picture Path")->fontSize, k.title);
        EXPECT_EQ(c.find("only line")->fontSize, k.body);
    }
}

TEST(PrintPageHeader, PlacesItsPartsAndCentresTheTitle)
{
    // One device unit per logical unit, so positions read as the logical ones.
    RecordingCanvas c({83000, 108000});
    PagePrinter p(c, true, kNow);
    PrintTextFile(p, {QStringLiteral("x")}, QStringLiteral("notes.txt"));
    const QString title = QStringLiteral("Print - notes.txt");
    EXPECT_EQ(c.find("Date")->rect.topLeft(), QPoint(3000, 2000));
    // "Time" is drawn twice, here and as a column heading at 57000; this lookup has to give the
    // header's one.
    EXPECT_EQ(c.find("Time")->rect.topLeft(), QPoint(3000, 3200));
    EXPECT_EQ(c.find("Page No")->rect.topLeft(), QPoint(70100, 2000));
    EXPECT_EQ(c.find("1")->rect.topLeft(), QPoint(78000, 2000));
    // The expected strings are built with the machine's own locale, so the test does not depend on
    // one date format.
    EXPECT_EQ(c.find(QLocale().toString(kNow.date(), QLocale::ShortFormat))->rect.topLeft(),
              QPoint(9000, 2000));
    EXPECT_EQ(c.find(QLocale().toString(kNow.time(), QLocale::LongFormat))->rect.topLeft(),
              QPoint(9000, 3200));
    const RecordedText* t = c.find(title);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rect.top(), 4500);
    // The canvas counts a character as six times the font size wide. The title has 17 characters,
    // so it is 17 × 12 × 6 = 1224 wide and starts at (83000 - 1224) / 2 = 40888.
    EXPECT_EQ(t->rect.left(), (83000 - int(title.size()) * 12 * 6) / 2);
    // Collecting all texts at the headings' height, instead of looking up four names, also catches
    // an extra heading or a changed order.
    std::vector<std::pair<QString, int>> headings;
    for (const RecordedText& h : c.texts)
        if (h.rect.top() == 6400)
            headings.emplace_back(h.text, h.rect.left());
    EXPECT_EQ(headings, (std::vector<std::pair<QString, int>>{{"Picture Path", 3500},
                                                              {"Effect", 47000},
                                                              {"Time", 57000},
                                                              {"Date Added/Updated", 65000}}));
    const RecordedText* rule = c.find(QString(166, QLatin1Char('-')));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->rect.topLeft(), QPoint(2500, 7000));
    EXPECT_EQ(c.find("x")->rect.topLeft(), QPoint(2700, 9000));
}

TEST(PrintPageHeader, PictureHasNoHeadingsNorRule)
{
    RecordingCanvas c({80000, 100000});
    PagePrinter p(c, true, kNow);
    PrintPicture(p, {"My title", "desc", solid(Qt::red), {0, 0, 10, 10}, {100, 100}});
    // The columns describe rows of a list, so a single picture gets none of them, while its title
    // and page number remain.
    for (const char* s : {"Picture", "Picture Path", "Picture Description", "Effect"})
        EXPECT_EQ(c.find(s), nullptr) << s;
    EXPECT_EQ(c.find(QString(166, QLatin1Char('-'))), nullptr);
    EXPECT_NE(c.find("My title"), nullptr);
    EXPECT_NE(c.find("Page No"), nullptr);
}

TEST(PrintTextFile, FortyEightLinesMakeTwoNumberedPages)
{
    QStringList lines;
    for (int i = 1; i <= 48; ++i)
        lines << QStringLiteral("line %1").arg(i);
    RecordingCanvas c({83000, 108000});
    PagePrinter p(c, true, kNow);
    PrintTextFile(p, lines, "f.txt");
    EXPECT_EQ(c.pages, 2);
    const auto body1 = bodyOf(c, 1, p), body2 = bodyOf(c, 2, p);
    // Lines are 2000 apart from 9000 to 101000, which is 46 steps and so 47 lines. The 48th would
    // start at 103000 and opens a new page instead, back at 9000.
    ASSERT_EQ(body1.size(), 47u);
    ASSERT_EQ(body2.size(), 1u);
    EXPECT_EQ(body1.front().rect.top(), 9000);
    EXPECT_EQ(body1.back().rect.top(), 101000);
    EXPECT_EQ(body1.back().text, "line 47");
    EXPECT_EQ(body2.front().text, "line 48");
    EXPECT_EQ(body2.front().rect.top(), 9000);
    // Each page has its own header with its own number.
    for (int page : {1, 2}) {
        // Counting the texts at the number's place shows that each page has one number, neither
        // none nor two drawn over each other.
        int numbers = 0;
        for (const RecordedText& t : c.textsOn(page))
            if (t.rect.topLeft() == QPoint(78000, 2000)) {
                EXPECT_EQ(t.text, QString::number(page));
                ++numbers;
            }
        EXPECT_EQ(numbers, 1) << page;
    }
}

TEST(PrintTextFile, FirstPageIsNotBlankAndEmptyFileHasNoHeader)
{
    RecordingCanvas c({83000, 108000});
    PagePrinter p(c, true, kNow);
    PrintTextFile(p, {"a"}, "f.txt");
    EXPECT_EQ(c.pages, 1);
    EXPECT_NE(c.textsOn(1).size(), 0u);

    // A second canvas, so that nothing recorded for the one-line file can count here. The document
    // is still completed, only without any text.
    RecordingCanvas empty({83000, 108000});
    PagePrinter q(empty, true, kNow);
    PrintTextFile(q, {}, "f.txt");
    EXPECT_TRUE(empty.ended);
    EXPECT_TRUE(empty.texts.empty());
}

TEST(PrintAlbum, DescriptionsSplitAtSixtyFiveWithTheDateOnTheLastLine)
{
    const QString d65(65, QLatin1Char('a'));
    const QString d66 = QString(65, QLatin1Char('b')) + QLatin1Char('c');
    platform::TClientDataSet items;
    // Neither item has a path or a stored picture, so only the text lines decide the positions.
    fillItems(items, {{"Trip", "P", "1", d65, "", "d1"}, {"Trip", "P", "2", d66, "", "d2"}});
    RecordingCanvas c({83000, 108000});
    PagePrinter p(c, true, kNow);
    PrintAlbum(p, items, "Trip");
    const RecordedText* one = c.find(d65);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(c.find("d1")->rect.top(), one->rect.top());
    const RecordedText* first = c.find(QString(65, QLatin1Char('b')));
    const RecordedText* second = c.find("c");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The 66th character goes one line step of 2000 lower and starts at the description column
    // again. The date follows it down, so a description of two lines has nothing in the date
    // column beside its first.
    EXPECT_EQ(second->rect.top(), first->rect.top() + 2000);
    EXPECT_EQ(second->rect.left(), 27000);
    EXPECT_EQ(c.find("d2")->rect.top(), second->rect.top());
    EXPECT_EQ(c.find("d2")->rect.left(), 64000);
}

TEST(PrintAlbum, FourWithThumbnailsOrFiveWithoutFitAPage)
{
    qmtest::DataFolder data;
    const QString pic = data.file("p.png");
    solid(Qt::green).save(pic);
    struct Case {
        QString path;
        int perPage;
        size_t pictures;
    };
    // A picture file that does not exist is no error: the item is printed without a thumbnail and
    // takes less room. With thumbnails the rows are 24000 apart, 11000, 35000, 59000 and 83000,
    // and a fifth would start at 107000 on a page of 108000.
    for (const Case& k : std::vector<Case>{{pic, 4, 6}, {data.file("missing.png"), 5, 0}}) {
        std::vector<Item> list;
        for (int i = 0; i < 6; ++i)
            list.push_back({"A", "P", QStringLiteral("n%1").arg(i),
                            QStringLiteral("item %1").arg(i), k.path, "d"});
        platform::TClientDataSet items;
        fillItems(items, list);
        RecordingCanvas c({83000, 108000});
        PagePrinter p(c, true, kNow);
        PrintAlbum(p, items, "A");
        EXPECT_EQ(c.pages, 2) << k.perPage;
        // Items count from 0, so with four to a page item 3 is the last on page one and item 4 the
        // first on page two.
        EXPECT_EQ(c.find(QStringLiteral("item %1").arg(k.perPage - 1))->page, 1);
        EXPECT_EQ(c.find(QStringLiteral("item %1").arg(k.perPage))->page, 2);
        EXPECT_EQ(c.pictures.size(), k.pictures);
        if (!c.pictures.empty()) {
            // A 19000-unit square beside its description.
            EXPECT_EQ(c.pictures[0].dest, QRect(7600, 11000, 19000, 19000));
            // The text starts level with the top of the square and 400 units right of its edge at
            // 26600.
            EXPECT_EQ(c.find("item 0")->rect.topLeft(), QPoint(27000, 11000));
            EXPECT_EQ(c.pictures[0].centre, QColor(Qt::green));
        }
    }
}

TEST(PrintAlbum, BareNamesPrintTheStoredPictureNotAFileInTheWorkingFolder)
{
    qmtest::DataFolder data;
    const QString old = QDir::currentPath();
    // With the working folder moved here, a bare name opened as a relative path would find the red
    // file, and the centre colour would show it.
    QDir::setCurrent(data.path());
    solid(Qt::red).save(data.file("merged.png")); // must not be picked up
    platform::TClientDataSet items;
    // The first item has a bare name and a blue stored picture, the second a bare name only, so
    // one picture and two texts are expected.
    fillItems(items, {{"M", "P", "a", "merged item", "merged.png", "d", solid(Qt::blue)},
                      {"M", "P", "b", "no picture", "other.png", "d"}});
    RecordingCanvas c({83000, 108000});
    PagePrinter p(c, true, kNow);
    PrintAlbum(p, items, "M");
    // Restored before the ASSERT, which may leave the test early and would then leave later tests
    // in this folder.
    QDir::setCurrent(old);
    ASSERT_EQ(c.pictures.size(), 1u);
    EXPECT_EQ(c.pictures[0].centre, QColor(Qt::blue));
    EXPECT_NE(c.find("no picture"), nullptr);
}

TEST(PrintAlbum, OnlyPictureItemsOfTheNamedListInNameOrder)
{
    platform::TClientDataSet items;
    // The rows are given with b before a, so the order on the page can only come from sorting. The
    // list name contains a quote, and its neighbours are one shorter and one longer, so a prefix
    // match or a badly quoted filter would let a wrong row in.
    fillItems(items, {{"Bob's", "P", "b", "second", "", "d"},
                      {"Bob's", "P", "a", "first", "", "d"},
                      {"Bob's", "M", "c", "a song", "", "d"},
                      {"Bob", "P", "d", "other list", "", "d"},
                      {"Bob's'", "P", "e", "longer name", "", "d"}});
    RecordingCanvas c({83000, 108000});
    PagePrinter p(c, true, kNow);
    PrintAlbum(p, items, "Bob's");
    ASSERT_NE(c.find("first"), nullptr);
    ASSERT_NE(c.find("second"), nullptr);
    EXPECT_LT(c.find("first")->rect.top(), c.find("second")->rect.top());
    for (const char* s : {"a song", "other list", "longer name"})
        EXPECT_EQ(c.find(s), nullptr) << s;
    EXPECT_EQ(c.docTitle, "Bob's");
}

// With no row left to print, the document is begun and ended but not even a header is drawn, as
// with an empty text file.
TEST(PrintAlbum, ListWithoutPicturesPrintsAnEmptyDocument)
{
    platform::TClientDataSet items;
    fillItems(items, {{"Songs", "M", "a", "a song", "", "d"}});
    RecordingCanvas c({83000, 108000});
    PagePrinter p(c, true, kNow);
    PrintAlbum(p, items, "Songs");
    EXPECT_TRUE(c.begun);
    EXPECT_TRUE(c.ended);
    EXPECT_TRUE(c.texts.empty());
    EXPECT_TRUE(c.pictures.empty());
}

TEST(PrintAlbum, FailureAfterBeginAbortsTheDocument)
{
    qmtest::DataFolder data;
    const QString pic = data.file("p.png");
    solid(Qt::green).save(pic);
    const QString notPicture = data.write("bad.png", "this is not a picture");
    // Two ways to fail on the second item: the canvas refuses picture number 2, or, with 0 for no
    // canvas failure, the file exists but cannot be decoded. The first item is good in both, so
    // the document has already begun.
    for (auto [failAt, path] : std::vector<std::pair<int, QString>>{{2, pic}, {0, notPicture}}) {
        platform::TClientDataSet items;
        fillItems(items, {{"A", "P", "1", "one", pic, "d"}, {"A", "P", "2", "two", path, "d"}});
        RecordingCanvas c({83000, 108000});
        c.failAtPicture = failAt;
        PagePrinter p(c, true, kNow);
        EXPECT_THROW(PrintAlbum(p, items, "A"), platform::print::PrintError);
        // Abort and end exclude each other. A canvas still printing after the exception would keep
        // a half-made document open.
        EXPECT_TRUE(c.aborted);
        EXPECT_FALSE(c.ended);
        EXPECT_FALSE(c.Printing());
    }
}

// The split happens once: 200 characters give 65 and 135, and the second part is not cut again. An
// empty description gives one empty piece, not an empty list, so there is still a last line for
// the date.
TEST(PrintDescription, SplitsAfterSixtyFiveCharacters)
{
    EXPECT_EQ(splitDescription(""), QStringList{""});
    EXPECT_EQ(splitDescription(QString(65, 'x')), QStringList{QString(65, 'x')});
    EXPECT_EQ(splitDescription(QString(66, 'x')), (QStringList{QString(65, 'x'), "x"}));
    EXPECT_EQ(splitDescription(QString(200, 'x')),
              (QStringList{QString(65, 'x'), QString(135, 'x')}));
}

TEST(PrintAlbum, ColumnsThatRunPastThePageAreScaledIntoIt)
{
    struct Case {
        QString date;
        bool scaled;
    };
    // A page a tenth of the logical one: 25 characters at the body font do not fit at 6400.
    for (const Case& k : std::vector<Case>{{"d", false}, {QString(25, QLatin1Char('9')), true}}) {
        // The font does not shrink with the page. At size 15 a character is 90 wide, so 25 of them
        // take 2250, and from 6400 they would end at 8650, beyond 8300. The date can then start at
        // 6050 at most, while the one-character date stays at 6400.
        platform::TClientDataSet items;
        fillItems(items, {{"A", "P", "1", "one", "", k.date, solid(Qt::blue)}});
        RecordingCanvas c({8300, 10800});
        PagePrinter p(c, true, kNow);
        PrintAlbum(p, items, "A");
        const RecordedText* date = c.find(k.date);
        const RecordedText* heading = c.find("Date Added/Updated");
        const RecordedText* description = c.find("one");
        ASSERT_TRUE(date && heading && description);
        EXPECT_LE(date->rect.x() + date->rect.width(), 8300) << k.scaled;
        EXPECT_EQ(date->rect.left() < 6400, k.scaled);
        // Heading and column must move together, or the heading would no longer stand over its
        // dates.
        EXPECT_EQ(heading->rect.left(), date->rect.left());
        EXPECT_EQ(p.ColumnScale < 1, k.scaled);
        // The scale applies to horizontal places only; the row top is the plain tenth of 11000.
        EXPECT_EQ(description->rect.left(), qRound(2700 * p.ColumnScale));
        EXPECT_EQ(description->rect.top(), 1100); // rows stay where they were
        ASSERT_EQ(c.pictures.size(), 1u);
        EXPECT_EQ(c.pictures[0].dest.left(), qRound(760 * p.ColumnScale));
        // Unscaled, the thumbnail ends at 760 + 1900 = 2660, just before the text at 2700. The gap
        // is narrow, so it must still hold once the text has moved left.
        EXPECT_LT(c.pictures[0].dest.right(), description->rect.left());
    }
}
