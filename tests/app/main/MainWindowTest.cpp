/*
 * Runs the main window through whole program sessions: start() opens the program, stop() ends it,
 * and a second start() shows what the files carried over. The checks look at m.state, the widgets
 * of the tabs, the files on disk and dialogs.script, which logs the dialogs shown and holds the
 * answers queued for them. A damaged or blocking file has to be written before start(), because
 * the start is what meets it. Such files are compared again after stop(), so that writes made at
 * exit are covered too.
 */
#include "AppFixture.h"
#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/Tabs.h"
#include "app/VimbrelM.h"
#include "app/help/HelpWin.h"
#include "app/help/QuikStart.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/OptionsTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Resources.h"
#include "presentation/SldShow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using catalogue::opt::Pos;

using MainWindowTest = AppFixture;

namespace {

// Saves at once, so the row is on disk before the session ends. The filter is switched off first
// and stays off, so a list filter left on the table plays no part in the append.
void addItem(platform::TClientDataSet& t, const QString& list, const QString& path)
{
    t.SetFiltered(false);
    t.Append();
    t.FieldByName("MediaList").SetAsString(list);
    t.FieldByName("RecordType").SetAsString("P");
    t.FieldByName("Path").SetAsString(path);
    t.Post();
    t.SaveToFile();
}

} // namespace

TEST_F(MainWindowTest, FirstStartCreatesFoldersAndDefaultOptionsOnly)
{
    TVimbrel1& m = start();
    // The root is the process's current directory, and the other folder paths checked below are
    // built on it.
    EXPECT_EQ(m.state.paths.ROOTPATH, QDir::currentPath());
    EXPECT_EQ(m.windowTitle(), "Quillmere");
    for (const char* folder :
         {"EMailAttm", "Temp", "SlideShow", "DownldFiles", "ExportFiles", "ImportFiles"})
        EXPECT_TRUE(QFileInfo(file(folder)).isDir()) << folder;
    // Compared byte for byte with the program's own resources, so a shortened or re-encoded copy
    // would fail.
    for (const char* icon : {"Photos.png", "SlideShow.png", "Music.png"})
        EXPECT_EQ(qmtest::readAll(file(QStringLiteral("Bmps/") + icon)),
                  qmtest::readAll(platform::os::resourcePath(QStringLiteral("icons/") + icon)))
            << icon;
    EXPECT_TRUE(exists("Options.cds"));
    // Checked while the first session is still running: an item or header table without records
    // has not been given a file.
    EXPECT_FALSE(exists("MediaD.cds"));
    EXPECT_FALSE(exists("MediaH.cds"));
    EXPECT_EQ(m.state.paths.IMPORT_FOLDER, m.state.paths.ROOTPATH + "/ImportFiles/");
    EXPECT_EQ(m.state.paths.SAVETOTRAN_FOLDER, m.state.paths.IMPORT_FOLDER);
    EXPECT_EQ(m.state.paths.SETFOLDER, m.state.paths.ROOTPATH);
    // One row for each kind colour that can be chosen. Later tests rely on the order: row 2 is
    // video, 3 music, 5 database and 6 the tile colour.
    EXPECT_EQ(m.Options().ListBox3->count(), 7);
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();

    // The default record, read back by position from another table object.
    platform::TClientDataSet t;
    // The positions in Pos have a meaning only against the field order this call sets up, so it
    // comes before any read by position.
    catalogue::defineOptionsTable(t);
    t.SetFileName(file("Options.cds"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Fields(Pos::StyleName).AsString(), "Air.Style");
    EXPECT_EQ(t.Fields(Pos::StartFolder).AsString(), m.state.paths.ROOTPATH);
    EXPECT_EQ(t.Fields(Pos::TranEffSec).AsInteger(), 0);
    // Bounds stay null until a close stores them, which keeps "none yet" apart from a window at
    // position 0.
    EXPECT_TRUE(t.Fields(Pos::WinLeft).IsNull());
    EXPECT_TRUE(t.Fields(Pos::WinWidth).IsNull());
    EXPECT_EQ(t.Fields(Pos::NumEMails).AsInteger(), 10);
    // Colours are kept as 0xAARRGGBB numbers: 4285098345 is 0xFF696969 and 4294934352 is
    // 0xFFFF7F50. With the alpha byte at FF they pass 2147483647, the most a signed 32-bit integer
    // holds, hence the large integer read.
    EXPECT_EQ(t.Fields(Pos::FldrColor).AsLargeInt(), 4285098345LL);
    EXPECT_EQ(t.Fields(Pos::DatabaseColor).AsLargeInt(), 4294934352LL);
    EXPECT_TRUE(t.Fields(Pos::SavImgDisk).AsBoolean());
    EXPECT_FALSE(t.Fields(Pos::EncrptData).AsBoolean());
    // Walks the counters by position, so it depends on them standing next to each other in the
    // table. Each starts at 1.
    for (int p = Pos::AlbmContr; p <= Pos::SLSContr; ++p)
        EXPECT_EQ(t.Fields(p).AsInteger(), 1) << p;
}

TEST_F(MainWindowTest, GettingStartedShowsAtFirstShowingUnlessSwitchedOff)
{
    TVimbrel1& m = start();
    m.show();
    // The window comes up some time after show(), so the test polls for it, testing the pointer
    // before using it.
    ASSERT_TRUE(QTest::qWaitFor([] { return QuikStart1 && QuikStart1->isVisible(); }));
    EXPECT_EQ(m.TabControl1->currentIndex(), 0);
    m.Options().CHKQKSTOF->click();
    EXPECT_TRUE(m.state.options.QKSTRTNO_FLG);
    // Saved before the session ends, so that the next start can read the flag from the file.
    m.Options().OSaveBtn->click();
    stop();

    TVimbrel1& again = start();
    EXPECT_TRUE(again.state.options.QKSTRTNO_FLG);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    // Something that must not appear cannot be waited for, so a late opening gets 50 ms to show
    // itself before the check.
    QTest::qWait(50);
    EXPECT_FALSE(QuikStart1->isVisible());
}

TEST_F(MainWindowTest, OptionsSurviveARestart)
{
    TVimbrel1& m = start();
    auto& o = m.Options();
    // Selecting a row in code sends no item click, so the handler is called by hand after it.
    o.ListBox1->setCurrentRow(10);
    o.ListBox1ItemClick(o.ListBox1->item(10)); // "Blue"
    o.Edit1->setText("/home/u/Pictures");
    o.Edit21->setText("Ann");
    o.Edit5->setText("ann@example.org");
    o.ToEdits[3]->setText("dan@example.org");
    o.CHKUSEIMGPATH->setChecked(true);
    o.CHKAUTOEDIT->setChecked(true);
    o.RDSAVEDLG2->setChecked(true);
    o.ALBCOUNT->setValue(7);
    o.SLSCOUNT->setValue(250); // held at its maximum
    // The row has to be chosen before ColorBox1Click(), which stores the box's colour for the
    // selected row.
    o.ListBox3->setCurrentRow(6);
    o.ListBox3ItemClick();
    o.ColorBox1->setColor(0xFF123456);
    o.ColorBox1Click();
    // The colour is in the state at once, before anything is saved.
    EXPECT_EQ(m.state.colours.FOLDERTILE_CLR, 0xFF123456);
    o.OSaveBtn->click();
    stop();

    // From here on everything goes through n, since m belongs to the session that stop() ended.
    TVimbrel1& n = start();
    EXPECT_EQ(n.state.options.STYLE_NAME, "Blue");
    EXPECT_EQ(n.state.options.STYLE_INDEX, 10);
    EXPECT_EQ(n.state.paths.STRTFLDRPATH, "/home/u/Pictures");
    // The stored start folder also becomes the folder in use. With the default record both are the
    // root folder.
    EXPECT_EQ(n.state.paths.SETFOLDER, "/home/u/Pictures");
    EXPECT_EQ(n.state.options.IPUSER_NAME, "Ann");
    EXPECT_EQ(n.state.mail.FROM_EMAIL, "ann@example.org");
    EXPECT_EQ(n.Options().ToEdits[3]->text(), "dan@example.org");
    EXPECT_TRUE(n.state.options.USEIMGPATH_FLG);
    EXPECT_TRUE(n.state.options.AUTODISPEDIT_FLG);
    EXPECT_TRUE(n.Options().RDSAVEDLG2->isChecked());
    EXPECT_EQ(n.state.counters.PHOTOALMB_CTR, 7);
    // 250 was entered above. The spin box cut it to its maximum of 100, and that is the number
    // stored.
    EXPECT_EQ(n.state.counters.SLIDESHOW_CTR, 100);
    EXPECT_EQ(n.state.colours.FOLDERTILE_CLR, 0xFF123456);
    EXPECT_EQ(n.Options().SpinBox3->value(), 1); // a stored 0 shows as the minimum
}

TEST_F(MainWindowTest, KindColourWithoutSelectedRowChangesNothing)
{
    TVimbrel1& m = start();
    // With no row selected there is no kind to store the colour for. The picture colour is
    // compared with its value before the click, the tile colour with its default.
    const qint64 before = m.state.colours.IMAGEFILE_CLR;
    m.Options().ColorBox1->setColor(0xFF000001);
    m.Options().ColorBox1Click();
    EXPECT_EQ(m.state.colours.IMAGEFILE_CLR, before);
    EXPECT_EQ(m.state.colours.FOLDERTILE_CLR, 0xFF696969);
}

TEST_F(MainWindowTest, CloseStoresBoundsThatTheNextStartRestores)
{
    TVimbrel1& m = start();
    m.show();
    m.setGeometry(150, 120, 900, 600);
    // Lets the new geometry take effect before it is read back. The window system may grant
    // another size than 900 x 600, so the checks use g instead of those numbers.
    QApplication::processEvents();
    const QRect g = m.geometry();
    stop();

    platform::TClientDataSet t;
    catalogue::defineOptionsTable(t);
    t.SetFileName(file("Options.cds"));
    t.Open();
    EXPECT_EQ(t.Fields(Pos::WinWidth).AsInteger(), g.width());
    EXPECT_EQ(t.Fields(Pos::WinHeight).AsInteger(), g.height());
    // Closed before the next session opens the same file.
    t.Close();

    TVimbrel1& n = start();
    EXPECT_EQ(n.state.bounds.WINWIDTH, g.width());
    // Only the size is compared on screen, because the window system has a say in where a window
    // is placed.
    EXPECT_EQ(n.geometry().size(), g.size());
}

TEST_F(MainWindowTest, BoundsOffEveryScreenAreNotApplied)
{
    {
        TVimbrel1& m = start();
        // Writes the bounds straight into the options record: Edit() opens the row, Post() takes
        // the change into the table and SaveToFile() puts it on disk.
        m.ClientDataSet3.First();
        m.ClientDataSet3.Edit();
        m.ClientDataSet3.Fields(Pos::WinLeft).SetAsInteger(90000);
        m.ClientDataSet3.Fields(Pos::WinTop).SetAsInteger(90000);
        m.ClientDataSet3.Fields(Pos::WinHeight).SetAsInteger(500);
        m.ClientDataSet3.Fields(Pos::WinWidth).SetAsInteger(700);
        m.ClientDataSet3.Post();
        m.ClientDataSet3.SaveToFile();
        windows.reset(); // no close query: the stored bounds stay as written
    }
    TVimbrel1& n = start();
    // The stored numbers still reach the state; it is the window itself that does not follow them.
    // The limit of 10000 merely tells a place on a real screen from 90000.
    EXPECT_EQ(n.state.bounds.WINLEFT, 90000);
    EXPECT_LT(n.geometry().left(), 10000);
}

TEST_F(MainWindowTest, EncryptionAtExitLeavesOnlyEncryptedFilesAndTheNextStartReadsThem)
{
    // Both passes work in the same folder, so the second starts from the encrypted files the first
    // one left.
    for (bool slideTablesOpen : {false, true}) {
        SCOPED_TRACE(slideTablesOpen);
        TVimbrel1& m = start();
        m.Options().CHKENCRPT->setChecked(true);
        m.Options().OSaveBtn->click();
        addItem(m.ClientDataSet1, "Holiday", "/p/a.jpg");
        if (slideTablesOpen) {
            // Gives the slide show window an open table with a file of its own, so that the exit
            // has a third file to encrypt. One text field is enough for that.
            auto& slides = SldShow1->ClientDataSet2;
            slides.SetFieldDefs({{"Name", platform::FieldType::String, 50}});
            slides.SetFileName(file("SlideShow/SlideShows.cds"));
            slides.CreateDataSet();
            slides.Append();
            slides.Fields(0).SetAsString("Show");
            slides.Post();
        }
        stop();
        EXPECT_TRUE(exists("MediaD.cds.enc"));
        EXPECT_TRUE(exists("MediaH.cds.enc"));
        EXPECT_FALSE(exists("MediaD.cds"));
        EXPECT_FALSE(exists("MediaH.cds"));
        // Without an open slide table there is nothing to encrypt, and no encrypted file appears
        // for it.
        EXPECT_EQ(exists("SlideShow/SlideShows.cds.enc"), slideTablesOpen);
        EXPECT_FALSE(exists("SlideShow/SlideShows.cds"));
        EXPECT_TRUE(dialogs.script.notices().isEmpty())
            << dialogs.script.notices().join("\n").toStdString();

        TVimbrel1& n = start();
        EXPECT_TRUE(n.state.options.ENCRPTDATA_FLG);
        // While the program runs, the plain file and the encrypted copy lie side by side. The
        // plain one goes again at the exit.
        EXPECT_TRUE(exists("MediaD.cds"));
        EXPECT_TRUE(exists("MediaD.cds.enc"));
        n.ClientDataSet1.SetFiltered(false);
        // Each pass adds one item and the items carry over: 1 after the first pass, 2 after the
        // second. The filter is off so that all of them are counted.
        EXPECT_EQ(n.ClientDataSet1.RecordCount(), slideTablesOpen ? 2 : 1);
        EXPECT_TRUE(n.ClientDataSet1.Locate("Path", "/p/a.jpg"));
        stop();
    }
}

TEST_F(MainWindowTest, DamagedItemFileIsReportedAndKeptAsItWas)
{
    const QByteArray junk = "this is not a table file at all";
    data.write("MediaD.cds", junk);
    TVimbrel1& m = start();
    const QStringList notices = dialogs.script.notices();
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.join(" ").contains("MediaD.cds")) << notices.join("\n").toStdString();
    EXPECT_FALSE(m.ClientDataSet1.Active());
    EXPECT_TRUE(m.ClientDataSet3.Active()); // the other openers still ran
    stop();
    // Compared after the exit, because a close that saved an empty table would have replaced the
    // user's file.
    EXPECT_EQ(qmtest::readAll(file("MediaD.cds")), junk);
}

TEST_F(MainWindowTest, EncryptionOffReportsAnUnreadableEncryptedCopyAndLeavesItAlone)
{
    // Encryption off and only an encrypted copy that cannot be read: no empty table hides it.
    const QByteArray enc(48, 'x');
    data.write("MediaD.cds.enc", enc);
    TVimbrel1& m = start();
    EXPECT_FALSE(m.ClientDataSet1.Active());
    const QString all = dialogs.script.notices().join("\n");
    // The notice gives the full path, so the user can tell which file is meant.
    EXPECT_TRUE(all.contains(file("MediaD.cds.enc"))) << all.toStdString();
    stop();
    EXPECT_EQ(qmtest::readAll(file("MediaD.cds.enc")), enc);
    EXPECT_FALSE(exists("MediaD.cds"));
}

TEST_F(MainWindowTest, EachTabsHelpButtonOpensItsTopic)
{
    TVimbrel1& m = start();
    m.show();
    // In these cases the topic is the tab's index plus one: tab 0 opens topic 1 and tab 4 opens
    // topic 5.
    const struct {
        int tab;
        QToolButton* button;
        int topic;
    } cases[] = {
        {0, m.Select().THelpBtn, 1},
        {1, m.Organize().TOHelpBtn, 2},
        {4, m.Options().OHelpBtn, 5},
    };
    for (const auto& c : cases) {
        m.TabControl1->setCurrentIndex(c.tab);
        c.button->click();
        // Nothing closes the help window between the cases, so after the first one it is the topic
        // check that tells whether the button worked.
        EXPECT_TRUE(HelpWin1->isVisible());
        EXPECT_EQ(HelpWin1->CurrentTopic(), c.topic) << c.tab;
    }
    // A window that asks for its own topic sets its flag first; the flag is used once.
    m.state.help.FRMEDITPRNT_FLG = true;
    HelpWin1->ShowHelp();
    // The last case left tab 4 in front, whose topic is 5, so a 6 can only come from the flag.
    EXPECT_EQ(HelpWin1->CurrentTopic(), 6);
    EXPECT_FALSE(m.state.help.FRMEDITPRNT_FLG);
}

TEST_F(MainWindowTest, DamagedOptionsFileIsReportedTheDefaultsUsedAndTheFileKept)
{
    // The length is given because the text holds a zero byte, where QByteArray would otherwise
    // stop: 15 characters, the zero and 15 more make 31. The first 16 bytes are a genuine SQLite
    // header, so the file looks right at its start.
    const QByteArray junk("SQLite format 3\0 but not really", 31);
    data.write("Options.cds", junk);
    TVimbrel1& m = start();
    const QStringList notices = dialogs.script.notices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("Options.cds")) << notices[0].toStdString();
    EXPECT_EQ(m.state.options.STYLE_NAME, "Air.Style");
    EXPECT_EQ(m.state.options.NUMEMAIL_READ, 10);
    EXPECT_TRUE(m.ClientDataSet1.Active()); // the catalogue itself still opens
    m.Options().OSaveBtn->click();          // refused with a message, nothing written
    // One notice from the start and one from the refused save.
    EXPECT_EQ(dialogs.script.notices().size(), 2);
    stop();
    EXPECT_EQ(qmtest::readAll(file("Options.cds")), junk);
}

TEST_F(MainWindowTest, AFileWhereAWorkingFolderShouldBeEndsTheStartWithoutWritingAnything)
{
    // Temp is one of the folders the start creates, and a file of that name stands in its way.
    data.write("Temp", "a file, not a folder");
    TVimbrel1& m = start();
    // start() hands back a window even then, so the failure has to be asked for.
    EXPECT_TRUE(m.StartFailed());
    EXPECT_TRUE(windows->startFailed());
    const QStringList notices = dialogs.script.notices();
    ASSERT_EQ(notices.size(), 1) << notices.join("\n").toStdString();
    EXPECT_TRUE(notices[0].contains(file("Temp"))) << notices[0].toStdString();
    EXPECT_EQ(HelpWin1, nullptr); // the other windows are not made
    stop();
    EXPECT_FALSE(exists("Options.cds"));
    EXPECT_FALSE(exists("MediaD.cds"));
    EXPECT_FALSE(exists("MediaH.cds"));
    EXPECT_TRUE(QFileInfo(file("Temp")).isFile());
    // Still the one notice from the start: ending a failed session adds no message of its own.
    EXPECT_EQ(dialogs.script.notices().size(), 1);
}

TEST_F(MainWindowTest, AFileWhereTheIconFolderShouldBeEndsTheStartWithoutWritingAnything)
{
    // Bmps is the folder the start copies the icons into.
    data.write("Bmps", "a file, not a folder");
    TVimbrel1& m = start();
    EXPECT_TRUE(m.StartFailed());
    const QStringList notices = dialogs.script.notices();
    ASSERT_EQ(notices.size(), 1) << notices.join("\n").toStdString();
    EXPECT_TRUE(notices[0].contains(file("Bmps"))) << notices[0].toStdString();
    stop();
    EXPECT_FALSE(exists("Options.cds"));
    EXPECT_FALSE(exists("MediaD.cds"));
    EXPECT_EQ(qmtest::readAll(file("Bmps")), "a file, not a folder");
}

TEST_F(MainWindowTest, KindSwatchesSelectTheirRowAndTheColourDialogSetsTheKindColour)
{
    TVimbrel1& m = start();
    auto& o = m.Options();
    // The tab has to be in front and laid out, because the mouse clicks further down are placed by
    // the widgets' real widths and heights.
    m.TabControl1->setCurrentWidget(m.TabItem5);
    m.show();
    QApplication::processEvents();
    const auto swatch = [&](catalogue::FileKind k) { return o.KindSwatches[size_t(k)]; };
    // Each swatch shows its kind's colour; the tile background has no row to choose.
    EXPECT_EQ(swatch(catalogue::FileKind::Video)->color(), QRgb(m.state.colours.VIDEOFILE_CLR));
    EXPECT_EQ(swatch(catalogue::FileKind::Other)->color(), QRgb(m.state.colours.FOLDERTILEBK_CLR));
    EXPECT_FALSE(swatch(catalogue::FileKind::Other)->isEnabled());

    // Without a row, the colour box offers no dialog and changes nothing.
    o.ColorBox1->click();
    // The script logs every dialog asked for, so an empty log means that none was shown.
    EXPECT_TRUE(dialogs.script.calls.empty());

    swatch(catalogue::FileKind::Music)->click();
    EXPECT_EQ(o.ListBox3->currentRow(), 3);
    EXPECT_EQ(o.Edit3->text(), "Music File Color");
    EXPECT_EQ(m.state.colours.PICKCOLOR, m.state.colours.MUSICFILE_CLR);
    EXPECT_TRUE(swatch(catalogue::FileKind::Music)->isChecked());
    EXPECT_EQ(o.ColorBox1->color(), QRgb(m.state.colours.MUSICFILE_CLR));

    // Queued before the click, since the scripted dialog is answered during it.
    dialogs.script.colours.push_back(0xFF204060);
    o.ColorBox1->click();
    ASSERT_EQ(dialogs.script.colourStarts.size(), 1u);
    EXPECT_EQ(dialogs.script.colourStarts[0], QRgb(0xFFFF0000)); // the row's colour
    EXPECT_EQ(m.state.colours.MUSICFILE_CLR, 0xFF204060);
    EXPECT_EQ(swatch(catalogue::FileKind::Music)->color(), 0xFF204060u);

    // A cancelled dialog keeps the colour.
    o.ColorBox1->click();
    EXPECT_EQ(m.state.colours.MUSICFILE_CLR, 0xFF204060);
    // No colour was queued this time, which counts as a cancel. The second start colour proves
    // that the dialog was shown.
    EXPECT_EQ(dialogs.script.colourStarts.size(), 2u);

    // The square and the hue strip store what they show when the mouse is let go.
    swatch(catalogue::FileKind::Picture)->click();
    QTest::mouseClick(o.ColorQuad1, Qt::LeftButton, {}, QPoint(1, 1)); // top left: white
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(m.state.colours.IMAGEFILE_CLR & 0xFFFFFF, 0xFFFFFF);
    QTest::mouseClick(o.ColorQuad1, Qt::LeftButton, {},
                      QPoint(o.ColorQuad1->width() - 1, 0)); // top right: full colour
    // Read after the pick at full saturation, because white has no hue and hsvHue() would give -1.
    const int hueBefore = QColor::fromRgba(QRgb(m.state.colours.IMAGEFILE_CLR)).hsvHue();
    QTest::mouseClick(o.ColorPicker1, Qt::LeftButton, {},
                      QPoint(o.ColorPicker1->width() / 2, o.ColorPicker1->height() / 2));
    const QColor picked = QColor::fromRgba(QRgb(m.state.colours.IMAGEFILE_CLR));
    EXPECT_NE(picked.hsvHue(), hueBefore);
    // Halfway along a range of 0 to 359 degrees lies about 180. The margin of 8 takes up the
    // rounding to whole pixels.
    EXPECT_NEAR(picked.hsvHue(), 180, 8); // the middle of the strip: cyan
    EXPECT_EQ(picked.hsvSaturation(), 255);
    EXPECT_EQ(o.ColorBox1->color(), QRgb(m.state.colours.IMAGEFILE_CLR));
    EXPECT_EQ(m.state.colours.MUSICFILE_CLR, 0xFF204060) << "only the selected row changes";
}

TEST_F(MainWindowTest, TheMainWindowOffersTheKindColourMethods)
{
    TVimbrel1& m = start();
    m.ShowKindColour(2);
    EXPECT_EQ(m.state.colours.PICKCOLOR, m.state.colours.VIDEOFILE_CLR);
    EXPECT_EQ(m.Options().Edit3->text(), "Video File Color");
    // The sample's large display face, or a text face where it is missing: never symbols.
    const QString face = QFontInfo(m.Options().Edit3->font()).family();
    EXPECT_FALSE(QFontDatabase::writingSystems(face).contains(QFontDatabase::Symbol))
        << qPrintable(face);
    m.state.colours.PICKCOLOR = 0xFF010203;
    // Row 2 is still the one shown. The picked colour goes to the row given as the argument, here
    // 5.
    m.StoreKindColour(5);
    EXPECT_EQ(m.state.colours.DATABASEFILE_CLR, 0xFF010203);
}

namespace {

// Counts the restyles a widget is told of.
class StyleChanges : public QObject {
public:
    // Qt drops an event filter when either object is destroyed, so the counter and the widget may
    // go in any order.
    explicit StyleChanges(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The comparison adds 1 for a style change and 0 for any other event.
        count += e->type() == QEvent::StyleChange;
        // Passes the event on, since returning true would keep it from the widget being watched.
        return QObject::eventFilter(o, e);
    }
};

} // namespace

// Choosing the style already shown restyles nothing: with every tab built that was half a second
// of a window that did not answer, for a click that changes nothing.
TEST_F(MainWindowTest, ChoosingTheStyleAlreadyShownRestylesNothing)
{
    TVimbrel1& m = start();
    auto& o = m.Options();
    // The first polish can itself bring a style change, so it is done before the counting starts.
    m.TabControl1->ensurePolished();
    StyleChanges changes(m.TabControl1);
    const QString first = qApp->styleSheet();
    ASSERT_FALSE(first.isEmpty());
    o.ListBox1ItemClick(o.ListBox1->item(m.state.options.STYLE_INDEX));
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(qApp->styleSheet(), first);

    o.ListBox1ItemClick(o.ListBox1->item(10)); // "Blue"
    // Shows that the counter does notice a restyle, without which the zeros around it would prove
    // nothing.
    EXPECT_GT(changes.count, 0) << "another style is applied";
    const QString blue = qApp->styleSheet();
    EXPECT_NE(blue, first);
    // Set back to zero so that the repeat is counted alone, this time for a style chosen by a
    // click and not at the start.
    changes.count = 0;
    o.ListBox1ItemClick(o.ListBox1->item(10));
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(qApp->styleSheet(), blue);
    EXPECT_EQ(m.state.options.STYLE_NAME, "Blue");
}
