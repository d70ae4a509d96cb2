/*
 * Runs the page builder on real picture files and checks what lands on disk with independent
 * readers. Small generated pictures go into a data folder, a run description is filled in around
 * them, and buildPages returns the pages, thumbnails and zip list that the checks then use. Image
 * sizes are read back with QImageReader, links by a Python script, archives by unzip and the
 * displayed page by Chromium. The last tests call the thumbnail and page writers directly, without
 * a whole run.
 */
#include "sharing/distribute/HtmlBuild.h"

#include "platform/os/Error.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace sharing::distribute;

namespace {

// Creates the parent folders first because QImage::save does not, and the suffix of the name picks
// the image format. A failed save is recorded as a test failure, but the path is still returned.
QString makePicture(const qmtest::DataFolder& d, const QString& name, QSize size, QRgb colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = d.file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(img.save(path));
    return path;
}

// A box of 100 by 80 gives 30 pictures per page, the number the page counts in these tests rest
// on. The counts are dereferenced unchecked, so a changed box must stay within the sizes
// picsPerRow and picsPerCol accept.
HtmlRun runOf(const QStringList& pictures, const QString& firstPage, bool local = true)
{
    HtmlRun run;
    run.pictures = pictures;
    run.firstPage = firstPage;
    run.box = {100, 80};
    run.perRow = *picsPerRow(100);
    run.perCol = *picsPerCol(80);
    run.page.title = "Trip";
    run.page.textColour = "Black";
    run.page.backColour = "White";
    run.page.local = local;
    return run;
}

QString script(const char* name)
{
    return qmtest::sourceDir() + "/tests/sharing/distribute/" + name;
}

// Runs the html5lib check of every page; the Debian python, which has html5lib.
void expectLinksResolve(const QStringList& pages)
{
    // The script's exit code is the verdict; its output is kept just to explain a failure.
    QByteArray out;
    const int rc =
        qmtest::runProgram("/usr/bin/python3", QStringList{script("check_pages.py")} + pages, &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
}

} // namespace

TEST(HtmlBuild, ThirtyOnePicturesMakeTwoLinkedPagesWithThumbnailsInTheRatio)
{
    qmtest::DataFolder d;
    QStringList pictures;
    // Even numbers are portrait and odd ones landscape, so the first two thumbnails cover both
    // ways of fitting the box.
    for (int i = 0; i < 31; ++i)
        pictures << makePicture(d, QStringLiteral("pics/p%1.jpg").arg(i),
                                i % 2 ? QSize(400, 300) : QSize(300, 400), 0xff336699);
    // An unreadable picture does not stop the run. It keeps its place as entry 31 with an empty
    // thumbnail path, so thumbFiles stays in step with pictures, but it is left out of the
    // thumbnail count and the zip list.
    pictures << d.write("pics/broken.jpg", "not a picture");
    const HtmlResult r = buildPages(runOf(pictures, d.file("site/index.htm")));
    EXPECT_EQ(r.thumbs, 31);
    ASSERT_EQ(r.pages, 2);
    EXPECT_EQ(r.pageFiles, (QStringList{d.file("site/index.htm"), d.file("site/index2.htm")}));
    // 300x400 is limited by the height: 80/400 = 0.2 gives 60x80. 400x300 is limited by the width:
    // 100/400 = 0.25 gives 100x75.
    EXPECT_EQ(QImageReader(r.thumbFiles[0]).size(), QSize(60, 80));
    EXPECT_EQ(QImageReader(r.thumbFiles[1]).size(), QSize(100, 75));
    EXPECT_TRUE(r.thumbFiles[31].isEmpty());
    const QString second = QString::fromUtf8(qmtest::readAll(r.pageFiles[1]));
    // p30 and the broken one: two entries, so not the single-picture caption; one cell.
    EXPECT_EQ(second.count("<td><center>"), 1);
    EXPECT_TRUE(second.contains("<br><font face=\"Arial\" color=\"Black\""));
    expectLinksResolve(r.pageFiles);
    // Zip list: per page the thumbnail and picture of each, then the page.
    ASSERT_EQ(r.zip.size(), size_t(31 * 2 + 2));
    EXPECT_EQ(r.zip[0].name, "Nelto_ThumbNails/_p0.jpg");
    EXPECT_EQ(r.zip[1].name, "p0.jpg");
    // The first page's 30 pictures take entries 0 to 59, two each, so the page itself is entry 60;
    // p30's pair and the second page follow.
    EXPECT_EQ(r.zip[60].name, "index.htm");
    EXPECT_EQ(r.zip.back().name, "index2.htm");
}

TEST(HtmlBuild, TheZipKeepsTheThumbnailFolderAndPassesUnzipTest)
{
    qmtest::DataFolder d;
    const QString a = makePicture(d, "one/x.jpg", {200, 100}, 0xffff0000);
    const QString b = makePicture(d, "two/x.jpg", {100, 200}, 0xff00ff00);
    const HtmlResult r = buildPages(runOf({a, b}, d.file("web/a.htm"), false));
    const QString zip = d.file("Trip.Zip");
    zipPages(zip, r.zip);
    QByteArray out;
    EXPECT_EQ(qmtest::runProgram("unzip", {"-t", zip}, &out), 0) << out.toStdString();
    ASSERT_EQ(qmtest::runProgram("unzip", {"-Z1", zip}, &out), 0);
    // The order is that of the zip list. The second x.jpg is renamed, and its thumbnail takes the
    // new name too, so neither overwrites the first when unpacked.
    EXPECT_EQ(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts),
              (QStringList{"Nelto_ThumbNails/_x.jpg", "x.jpg", "Nelto_ThumbNails/_x (2).jpg",
                           "x (2).jpg", "a.htm"}));
    // Unpacked, the web pages' links and images resolve inside the archive's own folder.
    const QString unpacked = d.file("unpacked");
    ASSERT_EQ(qmtest::runProgram("unzip", {"-q", zip, "-d", unpacked}), 0);
    expectLinksResolve({unpacked + "/a.htm"});
}

TEST(HtmlBuild, WebPagesLinkBareNamesAndSameNamedPicturesStayApart)
{
    qmtest::DataFolder d;
    const QString a = makePicture(d, "one/x.png", {200, 100}, 0xffff0000);
    const QString b = makePicture(d, "two/x.png", {100, 200}, 0xff00ff00);
    // Leftovers in the thumbnail folder go; a folder in it stays.
    d.write("web/Nelto_ThumbNails/_old.png", "x");
    QDir().mkpath(d.file("web/Nelto_ThumbNails/keep"));
    const HtmlResult r = buildPages(runOf({a, b}, d.file("web/a.html"), false));
    EXPECT_FALSE(QFileInfo::exists(d.file("web/Nelto_ThumbNails/_old.png")));
    EXPECT_TRUE(QFileInfo(d.file("web/Nelto_ThumbNails/keep")).isDir());
    // 200x100 is halved to 100x50, and 100x200 shrinks by 80/200 = 0.4 to 40x80. Two different
    // sizes also prove that the same-named pictures did not share a thumbnail.
    EXPECT_EQ(QImageReader(d.file("web/Nelto_ThumbNails/_x.png")).size(), QSize(100, 50));
    EXPECT_EQ(QImageReader(d.file("web/Nelto_ThumbNails/_x (2).png")).size(), QSize(40, 80));
    const QString page = QString::fromUtf8(qmtest::readAll(r.pageFiles[0]));
    EXPECT_TRUE(page.contains("href=\"x%20%282%29.png\"")) << page.toStdString();
    // With a single page, Previous leads back to the page itself.
    EXPECT_TRUE(page.contains("href=\"a.html\">Previous"));
    // Links to the pictures resolve once the pictures sit beside the pages, as on the web.
    for (const ZipEntry& e : r.zip)
        if (!e.name.contains('/') && !e.name.endsWith(".html"))
            QFile::copy(e.path, d.file("web/" + e.name));
    expectLinksResolve(r.pageFiles);
}

TEST(HtmlBuild, AMissingParentOrAFileInTheWayStopsWithAClearError)
{
    qmtest::DataFolder d;
    const QString pic = makePicture(d, "p.jpg", {10, 10}, 0xff000000);
    // A missing page folder is created when its parent exists, as happens with site/ in the first
    // test. Here the parent is missing as well, which is an error.
    EXPECT_THROW(buildPages(runOf({pic}, d.file("no/such/a.htm"))), platform::Error);
    d.write("site/Nelto_ThumbNails", "a file in the way");
    EXPECT_THROW(buildPages(runOf({pic}, d.file("site/a.htm"))), platform::Error);
    HtmlRun zero = runOf({pic}, d.file("ok/a.htm"));
    // Setting the field by hand bypasses the limits of picsPerRow; zero pictures per row must end
    // in an error, not a division by zero.
    zero.perRow = 0;
    EXPECT_THROW(buildPages(zero), platform::Error);
}

TEST(HtmlBuild, AnOddlyNamedPictureShowsLiterallyInChromium)
{
    // A missing chromedriver fails the test instead of skipping it, so the check cannot drop out
    // unnoticed.
    if (qmtest::runProgram("chromedriver", {"--version"}) != 0)
        FAIL() << "chromedriver is missing (scripts/install-deps.sh installs it)";
    qmtest::DataFolder d;
    // The name holds markup, a quote, an ampersand and a #, which would start the fragment of a
    // link if it were not encoded.
    const QString odd = makePicture(d, "pics/<b>\"&#.jpg", {300, 200}, 0xff2288cc);
    const QString plain = makePicture(d, "pics/plain.jpg", {200, 300}, 0xffcc8822);
    HtmlRun run = runOf({odd, plain}, d.file("site/a.htm"));
    run.page.title = "<i>Trip & \"friends\"</i>";
    const HtmlResult r = buildPages(run);
    QByteArray out;
    // When the variable is set, the script gets a path for a screenshot as an additional argument.
    const QString shot = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    QStringList args{script("chromium_check.py"), r.pageFiles[0]};
    if (!shot.isEmpty())
        args << shot + "/html-page.png";
    ASSERT_EQ(qmtest::runProgram("/usr/bin/python3", args, &out, 120000), 0) << out.toStdString();
    // The result is the last line of output, so earlier lines do not matter; trimming keeps a
    // final newline from leaving an empty last line.
    const QJsonObject result = QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
    const QString text = result["text"].toString();
    EXPECT_TRUE(text.contains(odd)) << text.toStdString();
    EXPECT_TRUE(text.contains("<i>Trip & \"friends\"</i>")) << text.toStdString();
    const QJsonArray images = result["images"].toArray();
    ASSERT_EQ(images.size(), 2);
    for (const auto& loaded : images)
        EXPECT_TRUE(loaded.toBool());
}

TEST(HtmlBuild, MakeHTMLThumbWritesTheThumbnailOrSaysWhyNot)
{
    qmtest::DataFolder d;
    const QString wide = makePicture(d, "in/wide.png", {4000, 3000}, 0xff336699);
    const QString bad = d.write("in/bad.jpg", "not a picture");
    struct Case {
        QString picture;
        bool keepAspect;
        QSize thumb; // empty: none made
    };
    for (const Case& c :
         std::vector<Case>{{wide, true, {100, 75}}, {wide, false, {100, 80}}, {bad, true, {}}}) {
        const QString thumb = d.file("thumbs/_" + QFileInfo(c.picture).fileName());
        QDir().mkpath(d.file("thumbs"));
        // Both cases with the wide picture use the same thumbnail path, so the old file goes first
        // and the size read below comes from this call.
        QFile::remove(thumb);
        const QString why = MakeHTMLThumb(c.picture, thumb, {100, 80}, c.keepAspect);
        // An empty return value means success; otherwise it is the reason no thumbnail was made.
        EXPECT_EQ(why.isEmpty(), !c.thumb.isEmpty()) << why.toStdString();
        // QImageReader reports -1 by -1 for a file it cannot read, so the bad picture must leave
        // no usable thumbnail.
        EXPECT_EQ(QImageReader(thumb).size(), c.thumb.isEmpty() ? QSize(-1, -1) : c.thumb);
    }
}

TEST(HtmlBuild, WriteHTMLPageWritesThePageTextOrThrows)
{
    qmtest::DataFolder d;
    PageSettings s;
    const std::vector<PagePicture> pics{{"/p/a.jpg", "a.jpg"}};
    const PageLinks links{1, 1, 0, 0, d.file("a.htm"), d.file("a.htm")};
    WriteHTMLPage(d.file("a.htm"), s, pics, links);
    QFile page(d.file("a.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(page.readAll()), pageText(s, pics, links));
    // Unlike buildPages, this call gets no page folder made for it here, and failing to open the
    // file is an error, not a silent loss.
    EXPECT_THROW(WriteHTMLPage(d.file("no/such/a.htm"), s, pics, links), platform::Error);
}
