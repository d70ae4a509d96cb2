// The builder's tree as plain nodes over real tables and picture files.

#include "presentation/slideshow/ShowTree.h"
#include "catalogue/tables/ShowTables.h"
#include "presentation/slideshow/ShowBuilder.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace presentation::slideshow;
using platform::TClientDataSet;

namespace {

// Each test gets three empty tables saved in its own folder. dir is declared before the tables, so
// it is destroyed after them and their files have a folder for as long as the tables exist.
class ShowTree : public ::testing::Test {
protected:
    ShowTree()
    {
        catalogue::defineShowHeaderTable(headers);
        catalogue::defineSlideTable(slides);
        catalogue::defineSoundTable(sounds);
        // The three tables get the same treatment: file name first, then the data set, which is
        // built from the columns defined just above. The object's address serves as file name
        // because it differs between tables that live at the same time.
        for (TClientDataSet* t : {&headers, &slides, &sounds}) {
            t->SetFileName(dir.file(QString::number(quintptr(t)) + ".cds"));
            t->SetFiltered(true);
            t->CreateDataSet();
        }
        headers.SetIndexFieldNames(catalogue::kShowHeaderIndex);
        slides.SetIndexFieldNames(catalogue::kSlideIndex);
        sounds.SetIndexFieldNames(catalogue::kSoundIndex);
    }

    // Writes a real 300 x 200 picture of one colour and returns its full path. The name may hold a
    // folder, as in "b - c/z.png"; QImage::save creates no folders, hence the mkpath.
    QString photo(const QString& name, QColor c = Qt::red)
    {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(c);
        const QString p = dir.file(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        img.save(p);
        return p;
    }

    // Stores a header stamped with the fixed time, so that a label can be compared with
    // showStamp(when) as a whole.
    void show(const QString& name, const QString& description)
    {
        ShowHeader h;
        h.name = name;
        h.description = description;
        saveShowHeader(headers, h, when);
    }

    qmtest::DataFolder dir;
    TClientDataSet headers, slides, sounds;
    const QDateTime when{QDate(2026, 1, 2), QTime(3, 4, 5)};
};

// An icon of one colour at node size. Each stock icon gets another colour, so comparing whole
// images tells which one a node received.
QImage solid(QColor c)
{
    QImage img(kNodeIconSize, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

} // namespace

TEST_F(ShowTree, ShowsThenTheirSlidesThenTheirSoundsWithTheirData)
{
    // Beach is stored before Alps, yet Alps must come out first: the tree follows the names, not
    // the order of entry.
    show("Beach", "Sand");
    show("Alps", "Snow");
    // The folder name holds " - ", the same text that separates the parts of a label. A path or
    // effect cut out of the label would come out wrong here.
    const QString a = photo("b - c/z.png"), b = photo("a.png");
    storeSlide(slides, "Beach", a, {" 5", "FadeTransition"}, QImage(), when);
    storeSlide(slides, "Beach", b, {"10", ""}, QImage(), when);
    storeSound(sounds, "Beach", "/m/tune.mp3", when);
    storeSlide(slides, "Alps", "/gone/x.jpg", {"", ""}, QImage(), when);
    // A filter for Alps is on when the build starts. Both Beach slides must appear all the same,
    // and the filter must be empty afterwards.
    slides.SetFilter(catalogue::showFilter("Alps"));

    TreeIcons icons{solid(Qt::blue), solid(Qt::green), solid(Qt::yellow), true};
    const std::vector<ShowNode> nodes = buildShowTree(headers, slides, sounds, icons);
    // Two shows, three slides and one sound. The checks below index up to 5, so a wrong size has
    // to end the test here.
    ASSERT_EQ(nodes.size(), 6u);
    struct Expect {
        NodeKind kind;
        int showIndex;
        const char* show;
    };
    const Expect expect[] = {{NodeKind::Show, 0, "Alps"},   {NodeKind::Slide, 0, "Alps"},
                             {NodeKind::Show, 1, "Beach"},  {NodeKind::Slide, 1, "Beach"},
                             {NodeKind::Slide, 1, "Beach"}, {NodeKind::Sound, 1, "Beach"}};
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].kind, expect[i].kind);
        EXPECT_EQ(nodes[i].showIndex, expect[i].showIndex);
        EXPECT_EQ(nodes[i].showName, expect[i].show);
        EXPECT_GT(nodes[i].id, 0);
    }
    EXPECT_TRUE(slides.Filter().isEmpty());
    EXPECT_TRUE(sounds.Filter().isEmpty());

    EXPECT_EQ(nodes[2].label, "   Beach - Sand - " + showStamp(when));
    EXPECT_EQ(nodes[2].icon, icons.show);
    // Slides in path order: "/.../a.png" before "/.../b - c/z.png"; the data holds time and
    // effect whatever the path looks like.
    EXPECT_EQ(nodes[3].TagString, b);
    EXPECT_EQ(nodes[4].TagString, a);
    EXPECT_EQ(nodes[4].tranTime, " 5");
    EXPECT_EQ(nodes[4].tranEffect, "FadeTransition");
    EXPECT_EQ(nodes[4].label,
              "   z.png - " + a + " -  5 Seconds - FadeTransition - " + showStamp(when));
    // 300 x 200 scaled by 0.08 fills the width of 24 and gives a height of 16.
    EXPECT_EQ(nodes[4].icon.size(), QSize(24, 16)) << "the picture itself, at icon size";
    EXPECT_EQ(nodes[1].icon, icons.picture) << "a slide whose file is gone";
    EXPECT_EQ(nodes[5].label, "   tune.mp3 - /m/tune.mp3 - mp3 - " + showStamp(when));
    EXPECT_EQ(nodes[5].icon, icons.sound);
}

TEST_F(ShowTree, IconsFollowTheOptionAndUnreadablePicturesGetNone)
{
    show("S", "");
    const QString good = photo("good.png");
    // This file exists but cannot be decoded, unlike the missing file of the test above, which
    // gets the stock picture icon.
    const QString bad = dir.write("bad.jpg", "not a picture");
    storeSlide(slides, "S", good, {" 5", ""}, QImage(), when);
    storeSlide(slides, "S", bad, {" 5", ""}, QImage(), when);
    for (bool own : {true, false}) {
        SCOPED_TRACE(own);
        TreeIcons icons{QImage(), solid(Qt::green), solid(Qt::yellow), own};
        const std::vector<ShowNode> nodes = buildShowTree(headers, slides, sounds, icons);
        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_TRUE(nodes[0].icon.isNull()) << "no show icon file: no icon";
        // The two slides are told apart by path, so the test does not depend on their order.
        const ShowNode& badNode = nodes[1].TagString == bad ? nodes[1] : nodes[2];
        const ShowNode& goodNode = nodes[1].TagString == good ? nodes[1] : nodes[2];
        if (own) {
            EXPECT_TRUE(badNode.icon.isNull());
            EXPECT_EQ(goodNode.icon.pixelColor(5, 5), QColor(Qt::red));
        } else {
            // With the option off the file's content plays no part: the good and the unreadable
            // picture both get the stock icon.
            EXPECT_EQ(badNode.icon, icons.picture);
            EXPECT_EQ(goodNode.icon, icons.picture);
        }
    }
}

TEST(ShowTreeNames, FileNamesAfterTheLastDelimiter)
{
    // Only the last delimiter counts. Without one the third argument comes back, so "d.jpg" gives
    // "Show".
    EXPECT_EQ(nodeFileName("/a/b - c/d.jpg", '/', "Show"), "d.jpg");
    EXPECT_EQ(nodeFileName("d.jpg", '/', "Show"), "Show");
    EXPECT_EQ(nodeFileName("C:\\x\\y.png", '\\', "Show"), "y.png");
}
