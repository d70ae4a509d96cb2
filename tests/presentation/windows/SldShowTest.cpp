// The slide-show builder over the real program windows, with scripted dialogs.

#include "SlideShowFixture.h"
#include "support/DamagedPictures.h"

#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/Tabs.h"
#include "app/windows/OrganizeM.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/ui/ImageView.h"
#include "presentation/PictEdit.h"
#include "presentation/SSRun2.h"
#include "presentation/slideshow/RunnerCore.h"
#include "presentation/slideshow/Scene3D.h"
#include "presentation/slideshow/ShowBuilder.h"

#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

using platform::TClientDataSet;
using platform::ui::Answer;
using namespace presentation::slideshow;
using SldShowTest = SlideShowFixture;

namespace {

// A table object reading one of the builder's files as it is on disk.
struct OnDisk {
    // The columns are defined first, then the file name is set and the table opened. Taking the
    // define function as an argument lets one struct read the slide, sound, show header and media
    // item files. Being a table object apart from the window's own, it shows what has reached the
    // file.
    OnDisk(const QString& path, void (*define)(TClientDataSet&))
    {
        define(t);
        t.SetFileName(path);
        t.Open();
    }
    TClientDataSet t;
};

// The centre of the stored picture of the row with this ID in a table file, read afresh.
QRgb storedCentre(const QString& file, void (*define)(TClientDataSet&), int id)
{
    OnDisk d(file, define);
    // Locate makes the found row current, and the fields below are read from that row. A missing
    // row gives 0.
    if (!d.t.Locate("ID", id))
        return 0;
    const QImage img = d.t.FieldByName("Image").AsImage();
    // The OR applies to the pixel alone, as ?: binds more weakly. It sets the alpha to 255, so the
    // value compares with qRgb() whatever format the picture was stored in. The 0 for no picture
    // is fully transparent and can't be mistaken for black, which is 0xff000000.
    return img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2) | 0xff000000;
}

// The counterpart of storedCentre for a picture held in memory, with the same opaque alpha and the
// same 0 for a null image, so results of the two can be compared.
QRgb centre(const QImage& img)
{
    return img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2) | 0xff000000;
}

// Clicks the Organize tab's tile of this caption, as the user does.
void clickTile(TVimbrel1& m, const QString& caption)
{
    platform::ui::TileList& tiles = *m.Organize().TileList2;
    for (int i = 0; i < tiles.count(); ++i)
        if (tiles.tile(i).Caption == caption) {
            // The handler is called directly, so the selection a real click would make has to be
            // set first. Returning at once ends the loop before it looks at a list the click may
            // have refilled.
            tiles.setSelected(i);
            m.Organize().TileList2TileClick(i);
            return;
        }
    // This marks the test as failed but does not stop it; callers that need the click to have
    // worked assert on its effect afterwards.
    ADD_FAILURE() << "no tile " << caption.toStdString();
}

} // namespace

TEST_F(SldShowTest, NewShowNamesCountOnFromTheCounter)
{
    TVimbrel1& m = start();
    // The name takes the counter's value before it is raised: 7 goes into the text and 8 is left
    // for the next show. The value is set after start() so that starting the program can't replace
    // it.
    m.state.counters.SLIDESHOW_CTR = 7;
    TSldShow1& w = *SldShow1;
    w.show();
    w.SSNewBtnClick();
    EXPECT_EQ(w.Edit11->text(), "New Slide Show 7");
    EXPECT_EQ(w.Edit12->text(), "New Slide Show 7 Description");
    EXPECT_EQ(m.state.counters.SLIDESHOW_CTR, 8);
    // The counter is also shown on the Options tab, and that control has to move with it.
    EXPECT_EQ(m.Options().SLSCOUNT->value(), 8);
    EXPECT_EQ(w.SSNewBtn->text(), "Old Show");
    EXPECT_TRUE(w.CMBSLS->isHidden());
    EXPECT_FALSE(w.Edit11->isHidden());
    w.SSNewBtnClick(); // back to the show list; the counter stays
    EXPECT_EQ(w.SSNewBtn->text(), "New Show");
    EXPECT_FALSE(w.CMBSLS->isHidden());
    EXPECT_EQ(m.state.counters.SLIDESHOW_CTR, 8);
    w.Edit12->setText("Mine");
    // The third click turns to a new show again and takes 8. Going back to the list used up no
    // number, so the names run 7, 8 without a gap.
    w.SSNewBtnClick();
    EXPECT_EQ(w.Edit11->text(), "New Slide Show 8");
    EXPECT_EQ(w.Edit12->text(), "Mine") << "a description typed in stays";
}

// One dialog, a picture and a sound: a slide row and a sound row, each shown in the tree.
TEST_F(SldShowTest, APictureAndASoundChosenAtOnce)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    // The suffixes are in capitals on purpose: the Type fields checked below must still read "jpg"
    // and "mp3".
    const QString big = picture("photo.JPG", Qt::red, {3000, 2000});
    // Three bytes are no playable music, yet the file is expected to be taken without a notice.
    const QString song = data.write("song.MP3", "ID3");
    addFiles(w, {big, song});
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
    OnDisk slides(showFile(catalogue::kSlideFile), catalogue::defineSlideTable);
    ASSERT_EQ(slides.t.RecordCount(), 1);
    EXPECT_EQ(slides.t.FieldByName("Name").AsString(), "New Slide Show 1");
    EXPECT_EQ(slides.t.FieldByName("Type").AsString(), "jpg");
    // Times are stored two characters wide, so five seconds has a leading space, as in the combo's
    // " 5 Seconds".
    EXPECT_EQ(slides.t.FieldByName("TranTime").AsString(), " 5");
    // The picture is scaled to a width of 1024 with its proportions kept: 2000 * 1024 / 3000 =
    // 682.67, rounded to 683.
    EXPECT_EQ(slides.t.FieldByName("Image").AsImage().size(), QSize(1024, 683));
    OnDisk sounds(showFile(catalogue::kSoundFile), catalogue::defineSoundTable);
    ASSERT_EQ(sounds.t.RecordCount(), 1);
    EXPECT_EQ(sounds.t.FieldByName("Type").AsString(), "mp3");
    EXPECT_EQ(sounds.t.FieldByName("Path").AsString(), song);
    const auto nodes = children(w);
    // The size is asserted before the nodes are indexed. The slide is expected ahead of the sound
    // under the show.
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(TSldShow1::nodeOf(nodes[0]).kind, NodeKind::Slide);
    EXPECT_EQ(TSldShow1::nodeOf(nodes[1]).kind, NodeKind::Sound);
    // The preview shows the reduced picture, not the 3000 x 2000 original.
    EXPECT_EQ(w.Image4->image().size(), QSize(1024, 683));
    // The open dialog offered pictures and music.
    ASSERT_FALSE(dialogs.script.calls.empty());
    const auto& open = dialogs.script.calls.back();
    EXPECT_EQ(open.text, "Open Pictures To View or Add To Favorites or Slide Show");
    EXPECT_TRUE(open.request.multiple);
    EXPECT_TRUE(open.request.filter.endsWith("Music Files|*.wav;*.mp3;*.wma"));
}

TEST_F(SldShowTest, APictureNoWiderThanTheStoredWidthIsKeptAsItIs)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    // A width of exactly 1024 is the edge of the rule: scaling starts above it, and the height of
    // 300 has no part in the decision.
    addFiles(w, {picture("a.png", Qt::blue, {1024, 300})});
    OnDisk slides(showFile(catalogue::kSlideFile), catalogue::defineSlideTable);
    EXPECT_EQ(slides.t.FieldByName("Image").AsImage().size(), QSize(1024, 300));
}

TEST_F(SldShowTest, TimeItemsAndTheirStoredTimesRoundTripThroughTheTree)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    w.CMBTIME->setCurrentIndex(2);
    // The index is tied to the order of the combo's items, so the text is asserted before the rest
    // of the test builds on it.
    ASSERT_EQ(w.CMBTIME->currentText(), " 5 Seconds");
    addFiles(w, {picture("a.png", Qt::red)});
    const auto nodes = children(w);
    ASSERT_EQ(nodes.size(), 1);
    // The two spaces after the first dash are the separator's own and the one that pads the 5.
    EXPECT_TRUE(nodes[0]->text(0).contains(" -  5 Seconds - ")) << nodes[0]->text(0).toStdString();
    // The combo is moved away first. Otherwise it would still read 5 seconds from before, and the
    // check would pass without the click loading anything from the node.
    w.CMBTIME->setCurrentIndex(0);
    select(w, nodes[0]);
    w.TreeView2Click();
    EXPECT_EQ(w.CMBTIME->currentText(), " 5 Seconds");
    EXPECT_TRUE(w.SAVESSPICT_FLG);
}

TEST_F(SldShowTest, ShapeAndSizeAreStoredAndReadBack)
{
    // Pointers to members let the table name the buttons before there is a window; w.*c.shape then
    // picks the button out of the opened builder. The two numbers are what the header row must
    // hold for that choice.
    struct Case {
        QRadioButton* TSldShow1::*shape;
        QRadioButton* TSldShow1::*size;
        int geomDisp, pcntScreen;
    };
    const Case cases[] = {
        {&TSldShow1::RDCYLNDR, &TSldShow1::RDSSSIZE2, 4, 2},
        {&TSldShow1::RDPLANE, &TSldShow1::RDSSSIZE3, 5, 3},
        {&TSldShow1::RD2D, &TSldShow1::RDSSSIZE0, 0, 0},
    };
    TSldShow1& w = openBuilder();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geomDisp);
        (w.*c.shape)->setChecked(true);
        (w.*c.size)->setChecked(true);
        // A new name for every case makes Save write a separate header, so the three shows exist
        // side by side for the second half of the test.
        w.Edit11->setText(QString("Show %1").arg(++n));
        w.TSSaveBtnClick();
        OnDisk headers(showFile(catalogue::kShowHeaderFile), catalogue::defineShowHeaderTable);
        ASSERT_TRUE(headers.t.Locate("Name", w.Edit11->text()));
        // These fields are read by position, so inserting or moving a column in
        // defineShowHeaderTable shifts what is compared here.
        EXPECT_EQ(headers.t.Fields(10).AsInteger(), c.geomDisp);
        EXPECT_EQ(headers.t.Fields(4).AsInteger(), c.pcntScreen);
    }
    // Choosing a show loads its controls.
    w.RD2D->setChecked(true);
    // 2D and this size both differ from what Show 2 holds, a plane with size step 3. The checks
    // below can therefore pass only if choosing the show sets the buttons.
    w.RDSSSIZE1->setChecked(true);
    w.SSStopBtnClick();
    w.FillShowCombo();
    w.CMBSLS->setCurrentIndex(w.CMBSLS->findText("Show 2"));
    EXPECT_TRUE(w.RDPLANE->isChecked());
    EXPECT_TRUE(w.RDSSSIZE3->isChecked());
    EXPECT_EQ(w.TreeView2->topLevelItemCount(), 1) << "only the chosen show";
    EXPECT_FALSE(w.SSINNSPINF->isVisible()) << "frames belong to 2D";
    // With no sound playing this button goes back to all shows, so the tree has the three saved
    // above again instead of the chosen one.
    w.SSStopBtnClick();
    EXPECT_EQ(w.TreeView2->topLevelItemCount(), 3);
}

// "Stretch Photo" sizes the 3D window too, so it stays in view when a shape is chosen: a tick
// left from a 2D show is seen, and taking it off gives the size step's window.
TEST_F(SldShowTest, StretchPhotoStaysInViewForTheShapesItSizes)
{
    TSldShow1& w = openBuilder();
    w.RD2D->setChecked(true);
    w.RDSSSIZE1->setChecked(true); // 50 %
    w.CHKSTRETCH->setChecked(true);
    for (QRadioButton* shape : {w.RDCUBE, w.RDSPHERE, w.RDTRIANGLE, w.RDCYLNDR, w.RDPLANE}) {
        SCOPED_TRACE(shape->text().toStdString());
        shape->setChecked(true);
        EXPECT_TRUE(w.CHKSTRETCH->isVisible());
        EXPECT_FALSE(w.SSINNSPINF->isVisible()) << "frames belong to 2D";
        // These are the settings the builder makes for a 3D run. Passing them to bounds3D checks
        // the window they lead to without starting a show.
        const Show3DSettings s = w.run3DSettings();
        // With the tick on, the window is the full 1600 x 900 screen, although the size step still
        // stands at 50 %.
        EXPECT_EQ(bounds3D(s.run.sizeStep, s.run.stretch).rect, QRect(0, 0, 1600, 900));
    }
    w.CHKSTRETCH->setChecked(false);
    const Show3DSettings s = w.run3DSettings();
    // Without the tick the size step counts again: half of 1600 x 900 is 800 x 450.
    EXPECT_EQ(bounds3D(s.run.sizeStep, s.run.stretch).rect, QRect(400, 250, 800, 450));
    w.RD2D->setChecked(true);
    EXPECT_TRUE(w.CHKSTRETCH->isVisible());
    EXPECT_TRUE(w.SSINNSPINF->isVisible());
}

TEST_F(SldShowTest, SaveWithoutANameAsksForOne)
{
    TSldShow1& w = openBuilder();
    // A name made of spaces must count as no name, so this covers more than an empty field would.
    w.Edit11->setText("   ");
    w.TSSaveBtnClick();
    EXPECT_EQ(dialogs.script.notices(),
              QStringList{"You must Enter a Slide Show Name and Description before saving."});
    EXPECT_EQ(w.ClientDataSet6.RecordCount(), 0);
}

// Every button of the tool bar can be pressed, each on the tool bar once.
TEST_F(SldShowTest, TheToolBarsButtonsAreEnabledAndShownOnce)
{
    TSldShow1& w = openBuilder();
    // The bar is found by its object name, so renaming it in the window makes the next assertion
    // fail.
    auto* bar = w.findChild<QToolBar*>("ToolBar1");
    ASSERT_TRUE(bar);
    for (QToolButton* b :
         {w.TSOpenBtn, w.TSAddBtn, w.TSSaveBtn, w.TSDeleteBtn, w.TSEditBtn, w.TSHelpBtn}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->isEnabled());
        EXPECT_TRUE(b->isVisible());
        // A widget put on a QToolBar is held by a QWidgetAction. Counting the actions that hold
        // this button tells a button missing from the bar (0) from one added twice (2).
        int actions = 0;
        for (QAction* a : bar->actions())
            if (auto* wa = qobject_cast<QWidgetAction*>(a); wa && wa->defaultWidget() == b)
                ++actions;
        EXPECT_EQ(actions, 1);
    }
}

TEST_F(SldShowTest, RunEditAndDeleteWithNothingSelectedDoNothing)
{
    TSldShow1& w = openBuilderInProgram();
    newShow(w);
    addFiles(w, {picture("a.png", Qt::red)});
    // Adding the file has already put calls in the script's record, so the check is that the
    // number stays the same, not that it is zero.
    const size_t calls = dialogs.script.calls.size();
    // Adding may leave a node selected, so the empty selection this test is about is made
    // explicitly.
    w.TreeView2->clearSelection();
    w.SSRunBtnClick();
    w.TSEditBtnClick();
    w.TSDeleteBtnClick();
    EXPECT_EQ(dialogs.script.calls.size(), calls);
    EXPECT_FALSE(w.SLIDESHOW_FLG);
    EXPECT_FALSE(PictEdit1->isVisible());
    EXPECT_EQ(children(w).size(), 1);
    EXPECT_EQ(w.ClientDataSet2.RecordCount(), 1);
}

TEST_F(SldShowTest, FilesThatAreNoPicturesAreSkippedAndNamedOnce)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    // The suffix promises a picture and the content is none, so going by the name is not enough to
    // refuse the file.
    const QString bad = data.write("clip.jpg", "not a picture");
    // The bad file stands between two good ones: b.png is added only if the run goes on after a
    // failure.
    addFiles(w, {picture("a.png", Qt::red), bad, picture("b.png", Qt::green)});
    const QStringList notices = dialogs.script.notices();
    ASSERT_EQ(notices.size(), 1);
    // The notice must name the file once, however many steps of adding came across the failure.
    EXPECT_EQ(notices[0].count(bad), 1);
    EXPECT_FALSE(notices[0].contains("a.png"));
    EXPECT_EQ(children(w).size(), 2);
}

// A picture that decodes only in part, or whose header claims too many pixels, is no slide.
TEST_F(SldShowTest, DamagedPicturesAreNotAddedAndTheNoticeSaysWhy)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    // The damaged files stand on both sides of a good one, so the two failures also have to be
    // gathered into a single notice.
    const QString cut = data.write("cut.jpg", qmtest::cutJpeg());
    const QString lying = data.write("lying.jpg", qmtest::lyingJpeg());
    addFiles(w, {cut, picture("a.png", Qt::red), lying});
    const QStringList notices = dialogs.script.notices();
    ASSERT_EQ(notices.size(), 1);
    // The closing quote belongs to the search text: it shows that the path is quoted in full, with
    // nothing added to it.
    EXPECT_TRUE(notices[0].contains(cut + "\"")) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains("only part of the picture could be read"));
    // The claimed size is 65000 * 65000 = 4.2 thousand million pixels, about 17 GB at four bytes
    // each. The notice gives the size from the header.
    EXPECT_TRUE(notices[0].contains(lying + "\": it is too large (65000 x 65000 pixels"))
        << notices[0].toStdString();
    EXPECT_EQ(children(w).size(), 1);
    // The tree alone could hide a row stored without a node, so the file is looked at too.
    OnDisk slides(showFile(catalogue::kSlideFile), catalogue::defineSlideTable);
    EXPECT_EQ(slides.t.RecordCount(), 1);
    EXPECT_FALSE(slides.t.Locate("Path", cut));
    EXPECT_FALSE(slides.t.Locate("Path", lying));
}

// A transition or time click changes the selected slide, found by its ID, and nothing when
// no slide is selected.
TEST_F(SldShowTest, ClicksChangeTheSelectedSlideOnly)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    addFiles(w, {picture("a.png", Qt::red), picture("b.png", Qt::green)});
    auto nodes = children(w);
    ASSERT_EQ(nodes.size(), 2);
    // The ID is kept because the table's current row moves during the test; later checks find the
    // slide by it again.
    const int firstId = TSldShow1::nodeOf(nodes[0]).id;
    select(w, nodes[0]);
    w.TreeView2Click();
    w.ClientDataSet2.Last(); // the table's current row is the other slide
    // Choosing an item is not enough. The change is made by the double click handler, which the
    // test calls itself, as it does for the time combo below.
    w.ListBox4->setCurrentItem(w.ListBox4->findItems("WaveTransition", Qt::MatchExactly)[0]);
    w.ListBox4DblClick();
    w.CMBTIME->setCurrentIndex(w.CMBTIME->findText("25 Seconds"));
    w.CMBTIMEClick();
    ASSERT_TRUE(w.ClientDataSet2.Locate("ID", firstId));
    EXPECT_EQ(w.ClientDataSet2.FieldByName("TranEffect").AsString(), "WaveTransition");
    EXPECT_EQ(w.ClientDataSet2.FieldByName("TranTime").AsString(), "25");
    // The node fetched before the clicks is used again here, so the clicks have to change the
    // existing item's text. Rebuilding the tree would leave this pointer dangling.
    EXPECT_TRUE(nodes[0]->text(0).contains(" - 25 Seconds - WaveTransition - "));
    ASSERT_TRUE(w.ClientDataSet2.Locate("ID", TSldShow1::nodeOf(nodes[1]).id));
    EXPECT_NE(w.ClientDataSet2.FieldByName("TranEffect").AsString(), "WaveTransition");

    // With nothing selected, the double click must not fall back on the slide changed last: its
    // effect has to stay WaveTransition.
    w.TreeView2->clearSelection();
    w.ListBox4->setCurrentRow(0);
    w.ListBox4DblClick();
    ASSERT_TRUE(w.ClientDataSet2.Locate("ID", firstId));
    EXPECT_EQ(w.ClientDataSet2.FieldByName("TranEffect").AsString(), "WaveTransition");
}

// Slides and sounds number their rows alike: Delete goes by the node's kind.
TEST_F(SldShowTest, DeleteTakesTheRowOfTheNodesKind)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    addFiles(w, {picture("a.png", Qt::red), data.write("s.wav", "RIFF")});
    auto nodes = children(w);
    ASSERT_EQ(nodes.size(), 2);
    // This equality is what gives the test its meaning. With different IDs, a delete that looked
    // in the wrong table would find no row and go unnoticed.
    ASSERT_EQ(TSldShow1::nodeOf(nodes[0]).id, TSldShow1::nodeOf(nodes[1]).id);
    select(w, nodes[0]);
    // The dialog is answered while the handler runs, so the answer has to be queued before the
    // call.
    dialogs.script.answers.push_back(Answer::No);
    w.TSDeleteBtnClick();
    EXPECT_EQ(w.ClientDataSet2.RecordCount(), 1) << "No keeps it";
    dialogs.script.answers.push_back(Answer::Yes);
    // The node has to be still selected after the No, as nothing selects it again for this second
    // try.
    w.TSDeleteBtnClick();
    EXPECT_EQ(
        dialogs.script.calls.back().text,
        "Do you want to Delete this Photo or Music - a.png from Slide Show New Slide Show 1 ?");
    // The builder's ClientDataSet2 holds the slides and its ClientDataSet3 the sounds. The sound
    // with the same ID must remain.
    EXPECT_EQ(w.ClientDataSet2.RecordCount(), 0);
    EXPECT_EQ(w.ClientDataSet3.RecordCount(), 1);
    EXPECT_EQ(children(w).size(), 1);
    // Deleting the show takes its sound and header, saved at once.
    select(w, w.TreeView2->topLevelItem(0));
    dialogs.script.answers.push_back(Answer::Yes);
    w.TSDeleteBtnClick();
    EXPECT_EQ(w.TreeView2->topLevelItemCount(), 0);
    EXPECT_EQ(OnDisk(showFile(catalogue::kSoundFile), catalogue::defineSoundTable).t.RecordCount(),
              0);
    EXPECT_EQ(OnDisk(showFile(catalogue::kShowHeaderFile), catalogue::defineShowHeaderTable)
                  .t.RecordCount(),
              0);
}

// Saving with a slide selected stores its time and effect again; its stored picture stays
// though its file is gone, and a path holding " - " is no trouble.
TEST_F(SldShowTest, ReSavingASlideKeepsItsStoredPicture)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    // The tree's text separates its parts with " - ", and this path has one in the folder and one
    // in the file name. Cutting the path out of that text would break it, so the node has to carry
    // its values apart from the text.
    const QString path = picture("Trip - 2024/a - b.png", Qt::red, {200, 100});
    addFiles(w, {path});
    // From here on the picture exists only in the slide's row; reading it from the file again
    // would fail and lose it.
    ASSERT_TRUE(QFile::remove(path));
    select(w, children(w)[0]);
    w.TreeView2Click();
    w.CMBTIME->setCurrentIndex(w.CMBTIME->findText("10 Seconds"));
    w.ListBox4->setCurrentItem(w.ListBox4->findItems("BlindTransition", Qt::MatchExactly)[0]);
    w.TSSaveBtnClick();
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
    OnDisk slides(showFile(catalogue::kSlideFile), catalogue::defineSlideTable);
    // Still one row: Save has changed the selected slide and not added a second one.
    ASSERT_EQ(slides.t.RecordCount(), 1);
    EXPECT_EQ(slides.t.FieldByName("TranTime").AsString(), "10");
    EXPECT_EQ(slides.t.FieldByName("TranEffect").AsString(), "BlindTransition");
    EXPECT_EQ(slides.t.FieldByName("Image").AsImage().size(), QSize(200, 100));
    EXPECT_EQ(slides.t.FieldByName("Path").AsString(), path);
    // The node is fetched anew, since saving may have rebuilt the tree.
    const ShowNode node = TSldShow1::nodeOf(children(w)[0]);
    EXPECT_EQ(node.tranTime, "10");
    EXPECT_EQ(node.tranEffect, "BlindTransition");
}

// With pictures taken from their files, a clicked slide whose file is gone shows its stored
// picture, as the runner does, never the slide shown before it.
TEST_F(SldShowTest, AClickedSlideShowsItsOwnPictureWhetherItsFileIsThereOrNot)
{
    TSldShow1& w = openBuilder();
    newShow(w);
    // Each slide gets its own colour, so a wrong preview shows which picture it came from. The
    // plain colours are compared exactly, which a lossy format would not allow.
    const QString kept = picture("kept.bmp", Qt::red), gone = picture("gone.bmp", Qt::green),
                  none = picture("none.bmp", Qt::magenta);
    addFiles(w, {kept, gone, none});
    // Now the row holds red and the file blue, which tells the two sources apart: the file option
    // must give blue, the stored picture red.
    picture("kept.bmp", Qt::blue); // the file changed since it was stored
    ASSERT_TRUE(QFile::remove(gone));
    ASSERT_TRUE(QFile::remove(none));
    QHash<QString, QTreeWidgetItem*> node;
    for (QTreeWidgetItem* item : children(w))
        node[TSldShow1::nodeOf(item).TagString] = item;
    // The map is keyed by path, so a count of three shows that no two nodes share one and that
    // every slide can be looked up.
    ASSERT_EQ(node.size(), 3);
    // A slide without a stored picture, as a received show may hold.
    ASSERT_TRUE(w.ClientDataSet2.Locate("ID", TSldShow1::nodeOf(node[none]).id));
    w.ClientDataSet2.Edit();
    // The row and its node stay; only the picture is emptied. As its file is gone too, this slide
    // has nothing to show.
    w.ClientDataSet2.FieldByName("Image").Clear();
    w.ClientDataSet2.Post();

    // The slide named in "before" is clicked first to fill the preview with another picture. In
    // {true, kept, gone, green}, a preview that was not replaced would still be blue.
    const struct {
        bool fromFiles;
        QString before, clicked;
        QColor shown; // invalid: an empty preview
    } cases[] = {
        {true, gone, kept, Qt::blue},   {true, kept, gone, Qt::green}, {false, gone, kept, Qt::red},
        {false, kept, gone, Qt::green}, {true, kept, none, QColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.clicked + (c.fromFiles ? " from files" : " stored")).toStdString());
        alone->state.options.USEIMGPATH_FLG = c.fromFiles;
        clickNode(w, node[c.before]);
        clickNode(w, node[c.clicked]);
        EXPECT_EQ(w.CURRENT_SSPICTURE, c.clicked);
        // The preview stays in view even when it has no picture; hiding it would be a different
        // result from showing it empty.
        EXPECT_TRUE(w.Image4->isVisible());
        const QImage shown = w.Image4->image();
        if (!c.shown.isValid()) {
            EXPECT_TRUE(shown.isNull());
            // A null image has no pixel to read, so the colour check is left out for this case.
            continue;
        }
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), c.shown);
    }
}

TEST_F(SldShowTest, EditHandsTheSlideToTheEditor)
{
    TSldShow1& w = openBuilderInProgram();
    newShow(w);
    // At 64 x 48 the picture is below the stored width and is kept unscaled, so the editor must
    // show exactly this size.
    addFiles(w, {picture("a.png", Qt::red, {64, 48})});
    select(w, children(w)[0]);
    w.TreeView2Click();
    w.TSEditBtnClick();
    TVimbrel1& m = *Vimbrel1;
    // The two flags tell the editor where its edits belong, here a slide and not an album item.
    // The tag carries the row's ID and FRMSLS the show's name.
    EXPECT_TRUE(m.state.current.FRMSLS_FLG);
    EXPECT_FALSE(m.state.current.FRMALBUM_FLG);
    EXPECT_EQ(m.state.current.CURRENT_TAG, TSldShow1::nodeOf(children(w)[0]).id);
    EXPECT_EQ(w.FRMSLS, "New Slide Show 1");
    EXPECT_EQ(PictEdit1->Image1->image().size(), QSize(64, 48));
    EXPECT_TRUE(PictEdit1->isVisible());
}

// Edit while the editor holds an album item's edits: they are offered for that item first, and
// the slide then starts a period of its own whose edits go to the slide row.
TEST_F(SldShowTest, EditWithAnItemOpenInTheEditorOffersItsEditsForItThenEditsTheSlide)
{
    TVimbrel1& m = start();
    m.state.options.AUTODISPEDIT_FLG = true;
    // In the main window ClientDataSet2 holds the lists and ClientDataSet1 their items, joined by
    // the MediaList name. They are not the builder's tables of the same names.
    m.ClientDataSet2.Append();
    m.ClientDataSet2.FieldByName("MediaType").SetAsString("P");
    m.ClientDataSet2.FieldByName("MediaList").SetAsString("Trip");
    m.ClientDataSet2.Post();
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    for (const char* name : {"a.png", "b.png"}) {
        auto& t = m.ClientDataSet1;
        t.Append();
        t.FieldByName("MediaList").SetAsString("Trip");
        t.FieldByName("RecordType").SetAsString("P");
        t.FieldByName("Name").SetAsString(name);
        t.FieldByName("Path").SetAsString(QStringLiteral("/p/") + name); // stored picture only
        t.FieldByName("Image").SetAsImage(red);
        t.Post();
    }
    // The checks below read the item file from disk, so the rows have to be in it.
    m.ClientDataSet1.SaveToFile();
    const QString itemFile = m.state.paths.ROOTPATH + "/" + catalogue::kMediaDFile;
    const QString slideFile = showFile(catalogue::kSlideFile);
    TSldShow1& w = *SldShow1;
    w.show();
    newShow(w);
    const QString slidePath = picture("s1.png", Qt::green);
    addFiles(w, {slidePath});
    const int slideId = TSldShow1::nodeOf(children(w)[0]).id;
    // The rows were added behind the window's back, so the tiles are rebuilt before one is looked
    // for. Clicking "Trip" then brings up the tiles of its items.
    m.BldTileList2H();
    clickTile(m, "Trip");

    const QString albumQuestion =
        "Do you want to Save Edited Photos File to - Photo Album - Trip ?";
    const QString fileQuestion = "Do you want to Save Edited Photos File ?";
    struct Case {
        const char* item;
        Answer answer;
        QStringList asked;
        QRgb itemAfter, slideBefore, slideAfter;
    };
    // Inverting swaps red (255,0,0) with cyan and green with magenta. In the first case the item's
    // edit is saved and the slide goes from green to magenta. In the second the answer is No, so
    // b.png stays red, and the slide goes from magenta back to green. The cases depend on their
    // order: the second starts from the slide the first one left.
    const Case cases[] = {
        {"a.png",
         Answer::Yes,
         {albumQuestion, fileQuestion},
         qRgb(0, 255, 255),
         qRgb(0, 255, 0),
         qRgb(255, 0, 255)},
        {"b.png", Answer::No, {albumQuestion}, qRgb(255, 0, 0), qRgb(255, 0, 255), qRgb(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        clickTile(m, c.item);
        ASSERT_TRUE(PictEdit1->isVisible());
        ASSERT_TRUE(PictEdit1->FRMALBUM_FLG);
        // The item's ID is taken from the editor, as it was not noted when the row was added.
        const int itemId = PictEdit1->FRMTAG;
        // This leaves an unsaved edit in the editor, without which there would be nothing to ask
        // about.
        PictEdit1->TInvertBtn->click();

        clickNode(w, children(w)[0]);
        // Clearing the record here leaves just the questions that the Edit button raises.
        dialogs.script.calls.clear();
        // Assigning replaces the whole queue. After a No to the album question the file question
        // is not asked, so the second answer stays unused and must not carry over.
        dialogs.script.answers = {c.answer, Answer::No};
        w.TSEditBtn->click();
        QStringList asked;
        for (const auto& call : dialogs.script.calls)
            asked << call.text;
        EXPECT_EQ(asked, c.asked) << asked.join("\n").toStdString();
        EXPECT_EQ(storedCentre(itemFile, catalogue::defineMediaItemTable, itemId), c.itemAfter);
        // Saving the item's edits must not touch the slide's row, though the slide is the one
        // selected in the builder.
        EXPECT_EQ(storedCentre(slideFile, catalogue::defineSlideTable, slideId), c.slideBefore);
        // The slide's own period.
        EXPECT_TRUE(PictEdit1->isVisible());
        EXPECT_FALSE(PictEdit1->FRMALBUM_FLG);
        EXPECT_TRUE(PictEdit1->FRMSLS_FLG);
        EXPECT_EQ(PictEdit1->FRMTAG, slideId);
        EXPECT_EQ(PictEdit1->FRMSLS, "New Slide Show 1");
        // The new period starts clean: nothing to save, and a history that begins with the slide's
        // picture and not with the item's edits.
        EXPECT_FALSE(PictEdit1->NEEDSAVE_FLG);
        EXPECT_EQ(PictEdit1->IMAGE_ARRPOS(), 1);
        EXPECT_EQ(PictEdit1->Label1->text(), slidePath);
        EXPECT_EQ(centre(PictEdit1->Image1->image()), c.slideBefore);

        PictEdit1->TInvertBtn->click();
        dialogs.script.calls.clear();
        dialogs.script.answers = {Answer::Yes, Answer::No};
        // Closing with an unsaved edit asks again, and this time the question must name the slide
        // show.
        PictEdit1->close();
        asked.clear();
        for (const auto& call : dialogs.script.calls)
            asked << call.text;
        EXPECT_EQ(asked, QStringList({"Do you want to Save Edited Photos File to - Slide Show - "
                                      "New Slide Show 1 ?",
                                      fileQuestion}));
        EXPECT_EQ(storedCentre(slideFile, catalogue::defineSlideTable, slideId), c.slideAfter);
        // The item is read once more: the slide's save must not reach the item edited before it.
        EXPECT_EQ(storedCentre(itemFile, catalogue::defineMediaItemTable, itemId), c.itemAfter);
    }
}

TEST_F(SldShowTest, AddingAListTakesEveryItemOfIt)
{
    TVimbrel1& m = start();
    const QString a = picture("a.png", Qt::red), b = picture("b.png", Qt::green);
    // The path in "Other" is also in "Trip", so the two lists can be told apart by the list name
    // but not by the file.
    for (auto [list, path] : {std::pair{"Trip", a}, std::pair{"Trip", b}, std::pair{"Other", a}}) {
        m.ClientDataSet1.Append();
        m.ClientDataSet1.FieldByName("MediaList").SetAsString(list);
        m.ClientDataSet1.FieldByName("RecordType").SetAsString("P");
        m.ClientDataSet1.FieldByName("Path").SetAsString(path);
        m.ClientDataSet1.Post();
    }
    m.Share().CMBALBUMS->addItems({"Trip", "Other"});
    TSldShow1& w = *SldShow1;
    w.show();
    // The builder has its own list of albums, which must hold the two names by the time it is
    // shown.
    ASSERT_EQ(w.CMBALBUMS->count(), 2);
    newShow(w);
    dialogs.script.answers.push_back(Answer::Yes);
    w.TSAddBtnClick();
    EXPECT_EQ(dialogs.script.calls.back().text,
              "Do you want to add Files from Album, Music List or Video List - Trip to this Slide "
              "Show ?");
    EXPECT_EQ(w.ClientDataSet2.RecordCount(), 2);
    // Three rows were added, so a count of 2 means the table is still limited to "Trip".
    EXPECT_EQ(m.ClientDataSet1.RecordCount(), 2) << "the item table stays on that list";
}

TEST_F(SldShowTest, TheMainWindowListsTheShowsAndItsSlideShowButtonOpensTheBuilder)
{
    QDir().mkpath(file("SlideShow"));
    {
        // The block destroys this table before the program starts and opens the same file.
        TClientDataSet h;
        catalogue::defineShowHeaderTable(h);
        h.SetFileName(showFile(catalogue::kShowHeaderFile));
        h.CreateDataSet();
        // The names are written in reverse order, so finding "Alps" first shows that the lists are
        // sorted by name and not by row.
        for (const char* name : {"Zoo", "Alps"}) {
            ShowHeader header;
            header.name = name;
            saveShowHeader(h, header, QDateTime::currentDateTime());
        }
        h.SetIndexFieldNames("Name");
        h.Close();
    }
    TVimbrel1& m = start();
    m.show();
    EXPECT_EQ(m.Share().CMBSLS2->count(), 2);
    EXPECT_EQ(m.Share().CMBSLS2->itemText(0), "Alps");
    EXPECT_EQ(m.Distribute().CMBSLS3->itemText(1), "Zoo");
    // The show names have been listed while the builder's header table is closed; opening it is
    // left until the builder is shown.
    EXPECT_FALSE(SldShow1->ClientDataSet6.Active());
    // click() does nothing on a disabled button, so this is asserted first to give a clear
    // failure.
    ASSERT_TRUE(m.Select().CornerButton3->isEnabled());
    m.Select().CornerButton3->click();
    EXPECT_TRUE(SldShow1->isVisible());
    EXPECT_EQ(SldShow1->TreeView2->topLevelItemCount(), 2);
    EXPECT_TRUE(exists("Bmps/SlideShow.png")) << "the show icon is put in the data folder";
    EXPECT_FALSE(SldShow1->TreeView2->topLevelItem(0)->icon(0).isNull());
    // These counts are those of the transitions and times on offer; adding or removing one means
    // changing the number here.
    EXPECT_EQ(SldShow1->ListBox4->count(), 22);
    EXPECT_EQ(SldShow1->CMBTIME->count(), 21);
    SldShow1->close();
    EXPECT_FALSE(SldShow1->ClientDataSet2.Active());
}

namespace {

// Stands in for real playback. The paths go into a list owned by the test, because the player
// itself is handed over to the window and may be gone when they are checked. That list must
// outlive the player.
class FakeSound : public SoundPlayer {
public:
    explicit FakeSound(QStringList* opened) : opened_(opened) {}
    void open(const QString& path) override { *opened_ << path; }
    void play() override { playing_ = true; }
    void stop() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }

private:
    QStringList* opened_;
    bool playing_ = false;
};

} // namespace

TEST_F(SldShowTest, ADoubleClickedSoundPlaysUntilStop)
{
    TSldShow1& w = openBuilder();
    QStringList opened;
    // The builder gets its player from this function, so it has to be replaced before the first
    // sound is played. The lambda holds a reference to the local list.
    w.MakeSoundPlayer = [&] { return std::make_unique<FakeSound>(&opened); };
    newShow(w);
    const QString song = data.write("tune.wav", "RIFF");
    addFiles(w, {picture("a.png", Qt::red), song});
    auto nodes = children(w);
    ASSERT_EQ(nodes.size(), 2);
    select(w, nodes[0]);
    w.TreeView2DblClick(); // a slide only becomes the current one
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(w.CURRENT_SSPICTURE, nodes[0]->data(0, Qt::ToolTipRole).toString());
    select(w, nodes[1]);
    w.TreeView2DblClick();
    EXPECT_EQ(opened, QStringList{song});
    // While a sound plays, the title names it and the button offers to stop it; after the stop the
    // button serves the show list again.
    EXPECT_EQ(w.windowTitle(), song);
    EXPECT_EQ(w.SSStopBtn->text(), "Stop");
    w.SSStopBtnClick();
    EXPECT_EQ(w.SSStopBtn->text(), "All");
}

// A slide file that cannot be read is kept aside before the empty table could be saved over it.
TEST_F(SldShowTest, AnUnreadableSlideFileIsKeptAsideAndTheUserTold)
{
    QDir().mkpath(file("SlideShow"));
    const QString slides = showFile(catalogue::kSlideFile);
    // The literal path has to be the file that showFile(kSlideFile) names, or the builder would
    // not meet the damaged file.
    data.write("SlideShow/SlideShows.cds", "this is no table file");
    openBuilder();
    const QStringList notices = dialogs.script.notices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(slides));
    // The part of the name after the dash is left open; exactly one such copy must exist.
    const QStringList aside = QDir(file("SlideShow")).entryList({"SlideShows.cds.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(qmtest::readAll(file("SlideShow/" + aside[0])), "this is no table file");
    // Closing is a moment when the empty table could be saved, so the copy is compared once more
    // afterwards.
    SldShow1->close();
    EXPECT_EQ(qmtest::readAll(file("SlideShow/" + aside[0])), "this is no table file");
}
