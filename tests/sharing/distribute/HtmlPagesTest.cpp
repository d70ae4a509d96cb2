/*
 * Checks the rules that turn a thumbnail box and a list of pictures into page counts, names and
 * HTML text. The box size gives pictures per row and per column, their product gives the number of
 * pages, and each page gets its path from its number. Distinct names and colour texts feed the
 * page text, which is returned as a string, so the picture paths used here need not exist.
 */
#include "sharing/distribute/HtmlPages.h"

#include "platform/os/Error.h"

#include <gtest/gtest.h>

using namespace sharing::distribute;

// A negative page count marks a box size outside the accepted range.
TEST(HtmlPages, PageCountBySizeAndPictures)
{
    struct Case {
        int width, height, pictures, pages;
    };
    // 100x80 holds 30 pictures, so 61 need three pages; 151x151 holds 4 x 5 = 20, so the 21st
    // starts a second page. No pictures at all still makes one page.
    for (const Case c :
         {Case{100, 80, 30, 1}, Case{100, 80, 31, 2}, Case{100, 80, 60, 2}, Case{100, 80, 61, 3},
          Case{100, 80, 0, 1}, Case{149, 149, 30, 1}, Case{151, 151, 20, 1}, Case{151, 151, 21, 2},
          Case{600, 750, 2, 2}, Case{450, 751, 0, -1}, Case{49, 80, 0, -1}, Case{601, 80, 0, -1}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.pictures);
        const auto row = picsPerRow(c.width);
        const auto col = picsPerCol(c.height);
        if (c.pages < 0) {
            EXPECT_TRUE(!row || !col);
            // A missing count becomes 0, and so does the product. Zero pictures are fine at a
            // valid size, so the error here comes from having no room per page.
            EXPECT_THROW(CalcHTMLPages(c.pictures, row.value_or(0) * col.value_or(0)),
                         platform::Error);
            continue;
        }
        ASSERT_TRUE(row && col);
        EXPECT_EQ(CalcHTMLPages(c.pictures, *row * *col), c.pages);
    }
    EXPECT_EQ(picsPerRow(149), 5);
    EXPECT_EQ(picsPerRow(151), 4);
    EXPECT_EQ(picsPerCol(750), 1);
    EXPECT_EQ(picsPerCol(751), std::nullopt);
}

TEST(HtmlPages, TwelvePagesArePaddedByAFixedPrefix)
{
    const QStringList expected{"/w/a.htm",   "/w/a02.htm",  "/w/a03.htm",  "/w/a04.htm",
                               "/w/a05.htm", "/w/a06.htm",  "/w/a07.htm",  "/w/a08.htm",
                               "/w/a09.htm", "/w/a010.htm", "/w/a011.htm", "/w/a012.htm"};
    // The first page has no number, and the space at the end of the base name is dropped. The zero
    // is put before the number and does not pad to a width, so page 10 is a010 and not a10.
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(pagePath(QStringLiteral("/w/a "), QStringLiteral(".htm"), k, 12),
                  expected[k - 1]);
    EXPECT_EQ(pagePath("/w/a", ".htm", 5, 9), "/w/a5.htm");
    // The prefix has one zero fewer than the page count has digits: none for 9 pages, two for 100,
    // three for 1000.
    EXPECT_EQ(pagePath("/w/a", ".htm", 100, 100), "/w/a00100.htm");
    EXPECT_EQ(pagePath("/w/a", ".htm", 1000, 1000), "/w/a0001000.htm");
}

TEST(HtmlPages, ThumbnailSizeKeepsTheRatioRoundingHalvesToEven)
{
    struct Case {
        QSize picture;
        bool aspect;
        QSize thumb;
    };
    // 400x250 scales by 0.25 to a height of 62.5, which goes down to the even 62, while 400x270
    // gives 67.5 and goes up to 68. For 10000x1 the height would round to 0, so it is held at 1.
    for (const Case& c : {Case{{4000, 3000}, true, {100, 75}}, Case{{3000, 4000}, true, {60, 80}},
                          Case{{400, 250}, true, {100, 62}}, Case{{400, 270}, true, {100, 68}},
                          Case{{4000, 3000}, false, {100, 80}},
                          Case{{3000, 4000}, false, {100, 80}}, Case{{10000, 1}, true, {100, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        EXPECT_EQ(thumbSize({100, 80}, c.picture, c.aspect), c.thumb);
    }
}

TEST(HtmlPages, AlphaColorToTextNamesKnownColoursAndGivesSixDigitsOtherwise)
{
    EXPECT_EQ(AlphaColorToText(0xffffffff), "White");
    EXPECT_EQ(AlphaColorToText(0xff000000), "Black");
    EXPECT_EQ(AlphaColorToText(0xff123456), "#123456");
    // Names are matched with the alpha included, so a half-transparent white is not White; the six
    // digits then leave the alpha out.
    EXPECT_EQ(AlphaColorToText(0x80ffffff), "#FFFFFF");
    EXPECT_TRUE(colourNames().contains("White"));
}

TEST(HtmlPages, SameNamedPicturesGetDistinctNames)
{
    // Names are compared without regard to case but keep their own spelling. X.JPG gets (3)
    // because (2) is taken, and the real "x (2).jpg" then clashes with the name made up earlier
    // and gets a second number.
    EXPECT_EQ(distinctNames({"/a/x.jpg", "/b/x.jpg", "/c/X.JPG", "/d/y.png", "/e/x (2).jpg"}),
              (QStringList{"x.jpg", "x (2).jpg", "X (3).JPG", "y.png", "x (2) (2).jpg"}));
}

TEST(HtmlPages, NamesTitleAndColoursAreEscapedAndLinksEncoded)
{
    PageSettings s;
    s.title = "<script>alert(1)</script>";
    s.textColour = "\"onload=x";
    s.backColour = "White";
    s.perRow = 2;
    const QString odd = "/p/<b>\"&#.jpg";
    // The second member is the thumbnail's base name; an empty one means there is no thumbnail.
    std::vector<PagePicture> pics{
        {odd, "<b>\"&#.jpg"}, {"/p/b.jpg", ""}, {"/p/c d.jpg", "c d.jpg"}};
    PageLinks links{1, 1, 0, 2, "/p/my page.htm", "/p/my page.htm"};
    const QString local = pageText(s, pics, links);
    EXPECT_FALSE(local.contains("<script>"));
    EXPECT_FALSE(local.contains("<b>"));
    EXPECT_TRUE(local.startsWith("<meta charset=\"utf-8\">\n<TITLE>&lt;script&gt;"));
    // The file link leaves & alone in the URL and then escapes it as HTML, whereas the relative
    // thumbnail link encodes it as %26. A bare # would cut off either link.
    EXPECT_TRUE(local.contains("href=\"file:///p/%3Cb%3E%22&amp;%23.jpg\""));
    EXPECT_TRUE(local.contains("src=\"Nelto_ThumbNails/_%3Cb%3E%22%26%23.jpg\""));
    EXPECT_TRUE(local.contains(">/p/&lt;b&gt;&quot;&amp;#.jpg</a>"));
    EXPECT_TRUE(local.contains("href=\"file:///p/my%20page.htm\">Previous"));
    EXPECT_EQ(local.count("<td><center>"), 2); // the picture without a thumbnail has no cell
    // The quote in the colour is escaped, so it cannot end the attribute and start a new one.
    EXPECT_TRUE(
        local.contains("<br><font face=\"Arial\" color=\"&quot;onload=x\" FONT SIZE=\"2\">"));
    // Web pages link and caption by bare name, local ones by full path.
    s.local = false;
    const QString web = pageText(s, pics, links);
    EXPECT_TRUE(web.contains("href=\"c%20d.jpg\""));
    EXPECT_TRUE(web.contains(">c d.jpg</a>"));
    EXPECT_TRUE(web.contains("href=\"my%20page.htm\">Next"));
    EXPECT_FALSE(web.contains("file:"));
}

TEST(HtmlPages, RowsBreakAfterEveryRowOfCells)
{
    PageSettings s;
    s.perRow = 2;
    s.keepAspect = false;
    std::vector<PagePicture> pics;
    for (int i = 0; i < 5; ++i)
        pics.push_back({QStringLiteral("/p/%1.jpg").arg(i), QStringLiteral("%1.jpg").arg(i)});
    // The third and fourth numbers are the first and last picture index, both included. Five cells
    // at two per row break after the second and the fourth.
    const QString text = pageText(s, pics, {1, 1, 0, 4, "/p/a.htm", "/p/a.htm"});
    EXPECT_EQ(text.count("</tr>\n<tr ALIGN=CENTER VALIGN=BOTTOM>"), 2);
    EXPECT_TRUE(text.contains("\n<font face=\"Arial\" font color=\"\" FONT SIZE=\"2\">"));
    // A page of one picture has the single-picture caption.
    const QString one = pageText(s, pics, {3, 3, 4, 4, "/p/a02.htm", "/p/a03.htm"});
    EXPECT_EQ(one.count("<td><center>"), 1);
    EXPECT_TRUE(one.contains(
        "<br><font face=\"Arial\" font color=\"\" FONT SIZE=\"2\"><a href=\"file:///p/4.jpg\">"));
}
