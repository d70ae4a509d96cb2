// The Organize, Share, Distribute and Options tabs are built when first shown or first asked for,
// not at start; built late each shows what it would have shown at start and is wired as the
// start code wires it.

#include "AppFixture.h"
#include "ComboItems.h"
#include "TileCaptions.h"
#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/Tabs.h"
#include "app/windows/GroupM.h"
#include "catalogue/tables/MediaTables.h"
#include "presentation/PrntPrmpt.h"
#include "presentation/SldShow.h"
#include "sharing/MailPanel.h"
#include "sharing/PeersPanel.h"
#include "sharing/mail/MailRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <functional>

namespace {

using qmtest::comboItems;

using LateTabs = AppFixture;

// A header table on disk with these albums, as an earlier run left it.
void writeAlbums(const QString& path, const QStringList& names)
{
    platform::TClientDataSet h;
    catalogue::defineMediaHeaderTable(h);
    h.SetFileName(path);
    h.CreateDataSet();
    for (const QString& name : names) {
        h.Append();
        h.FieldByName("MediaType").SetAsString("P");
        h.FieldByName("MediaList").SetAsString(name);
        h.Post();
    }
    h.Close();
}

// The ways each late tab gets built: switching to it, and code asking for it.
const struct {
    const char* how;
    std::function<void(TVimbrel1&)> share, distribute;
} kBuilds[] = {
    {"shown", [](TVimbrel1& m) { m.TabControl1->setCurrentWidget(m.TabItem3); },
     [](TVimbrel1& m) { m.TabControl1->setCurrentWidget(m.TabItem4); }},
    {"asked for", [](TVimbrel1& m) { m.Share(); }, [](TVimbrel1& m) { m.Distribute(); }},
};

// An album saved by another writer of the header table, then read again by the main window.
void addAlbumElsewhere(TVimbrel1& m, const QString& name)
{
    {
        platform::TClientDataSet h;
        catalogue::defineMediaHeaderTable(h);
        h.SetFileName(m.state.paths.ROOTPATH + "/" + catalogue::kMediaHFile);
        h.Open();
        h.Append();
        h.FieldByName("MediaType").SetAsString("P");
        h.FieldByName("MediaList").SetAsString(name);
        h.Post();
        h.SaveToFile();
    }
    m.OpenMediaHFile();
}

} // namespace

TEST_F(LateTabs, TheOrganizeTabShowsTheListsAndGroupsChangedBeforeItWasBuilt)
{
    const std::function<void(TVimbrel1&)> builds[] = {
        [](TVimbrel1& m) { m.TabControl1->setCurrentWidget(m.TabItem2); },
        [](TVimbrel1& m) { m.Organize(); }};
    // The Group window deletes a group and saves, as a user does.
    const auto deleteGroup = [this](const QString& name) {
        Group1->show();
        ASSERT_TRUE(Group1->ClientDataSet1.Locate("Name", name));
        dialogs.script.answers.push_back(platform::ui::Answer::Yes);
        Group1->DeltBtn->click();
        Group1->SavBtn->click();
        Group1->close();
    };
    for (const auto& build : builds) {
        qmtest::DataFolder folder;
        QDir::setCurrent(folder.path());
        writeAlbums(folder.file("MediaH.cds"), {"Beach", "Alps"});
        TVimbrel1& m = start();
        m.show();
        EXPECT_EQ(m.OrganizeIfBuilt(), nullptr);
        EXPECT_EQ(m.TabItem2->findChild<catalogue::OrganizeTab*>(), nullptr);
        EXPECT_EQ(m.TabControl1->tabText(m.TabControl1->indexOf(m.TabItem2)), "Organize");

        // Meanwhile another writer adds a list, the Share tab lists them all, and the Group
        // window deletes a group; none of them builds the tab.
        addAlbumElsewhere(m, "Crete");
        const QStringList lists = comboItems(m.Share().CMBALBUMS);
        EXPECT_EQ(lists.size(), 3);
        EXPECT_TRUE(lists.contains("Crete"));
        deleteGroup("Church");
        EXPECT_EQ(m.OrganizeIfBuilt(), nullptr);

        build(m);
        catalogue::OrganizeTab* o = m.OrganizeIfBuilt();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->parentWidget(), m.TabItem2);
        EXPECT_EQ(qmtest::captions(*o->TileList2), lists) << "the lists, in the Share tab's order";
        EXPECT_EQ(o->CMBGROUP->count(), 9);
        EXPECT_EQ(o->CMBGROUP->findText("Church"), -1);
        EXPECT_EQ(o->CMBGROUP->currentText(), "Associates");
        // Wired as at start: its Send button reaches the peers panel, and a later change of
        // the groups or lists reaches the built tab.
        o->TOSendBtn->click();
        EXPECT_NE(m.ShareIfBuilt(), nullptr);
        addAlbumElsewhere(m, "Dolomites");
        EXPECT_EQ(qmtest::captions(*o->TileList2).size(), 4);
        deleteGroup("Work");
        EXPECT_EQ(o->CMBGROUP->findText("Work"), -1);
        EXPECT_EQ(&m.Organize(), o) << "built once";
        stop();
    }
}

TEST_F(LateTabs, AFreshMainWindowHasNotBuiltTheShareAndDistributeTabs)
{
    TVimbrel1& m = start();
    m.show();
    EXPECT_EQ(m.ShareIfBuilt(), nullptr);
    EXPECT_EQ(m.DistributeIfBuilt(), nullptr);
    EXPECT_EQ(m.TabItem3->findChild<sharing::ShareTab*>(), nullptr);
    EXPECT_EQ(m.TabItem4->findChild<sharing::DistributeTab*>(), nullptr);
    EXPECT_EQ(m.TabControl1->tabText(m.TabControl1->indexOf(m.TabItem3)), "Share");
    EXPECT_EQ(m.TabControl1->tabText(m.TabControl1->indexOf(m.TabItem4)), "Distribute");
    // Other tabs shown and the album list rebuilt do not build them either.
    m.TabControl1->setCurrentWidget(m.TabItem2);
    m.TabControl1->setCurrentWidget(m.TabItem5);
    m.BldTileList2H();
    EXPECT_EQ(m.ShareIfBuilt(), nullptr);
    EXPECT_EQ(m.DistributeIfBuilt(), nullptr);
    // Each builds only itself.
    m.TabControl1->setCurrentWidget(m.TabItem4);
    EXPECT_NE(m.DistributeIfBuilt(), nullptr);
    EXPECT_EQ(m.ShareIfBuilt(), nullptr);
}

TEST_F(LateTabs, BuiltLateTheTabShowsTheAlbumsShowsAndPackages)
{
    for (const auto& c : kBuilds) {
        SCOPED_TRACE(c.how);
        qmtest::DataFolder folder;
        QDir::setCurrent(folder.path());
        writeAlbums(folder.file("MediaH.cds"), {"Beach", "Alps"});
        QDir().mkpath(folder.file("ExportFiles/PKG20261215"));
        QDir().mkpath(folder.file("ImportFiles/PKG20261101"));
        TVimbrel1& m = start();
        m.show();
        ASSERT_EQ(m.DistributeIfBuilt(), nullptr);
        c.share(m);
        sharing::ShareTab* s = m.ShareIfBuilt();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->parentWidget(), m.TabItem3);
        EXPECT_EQ(comboItems(s->CMBALBUMS).size(), 2);
        EXPECT_EQ(s->CMBALBUMS->currentIndex(), 0);
        c.distribute(m);
        sharing::DistributeTab* d = m.DistributeIfBuilt();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->parentWidget(), m.TabItem4);
        EXPECT_TRUE(d->isVisibleTo(m.TabItem4));
        EXPECT_EQ(comboItems(d->CMBALBUMS3), comboItems(m.Share().CMBALBUMS));
        EXPECT_EQ(comboItems(d->CMBALBUMS3).size(), 2);
        EXPECT_EQ(d->CMBALBUMS3->currentIndex(), 0);
        EXPECT_EQ(comboItems(d->CMBSNDPKG), QStringList{"PKG20261215"});
        EXPECT_EQ(comboItems(d->CMBIMPORTS), QStringList{"PKG20261101"});
        EXPECT_EQ(d->Edit22->text(), m.state.html.HPHEIGHT);
        EXPECT_EQ(d->Edit23->text(), m.state.html.HPWIDTH);
        EXPECT_EQ(d->Label7->text(), " - Copy Mode - ");
        // Built once: showing it again or asking again gives the same tab.
        m.TabControl1->setCurrentWidget(m.TabItem1);
        m.TabControl1->setCurrentWidget(m.TabItem4);
        EXPECT_EQ(&m.Distribute(), d);
        stop();
    }
}

TEST_F(LateTabs, AlbumsAddedBeforeTheTabIsBuiltAreInItsList)
{
    TVimbrel1& m = start();
    m.show();
    auto& headers = m.ClientDataSet2;
    headers.Append();
    headers.FieldByName("MediaType").SetAsString("P");
    headers.FieldByName("MediaList").SetAsString("Harbour");
    headers.Post();
    m.BldTileList2H(); // as the album window does after adding one
    ASSERT_EQ(m.DistributeIfBuilt(), nullptr);
    ASSERT_EQ(m.ShareIfBuilt(), nullptr);
    EXPECT_EQ(m.AlbumNames(), QStringList{"Harbour"});
    EXPECT_EQ(comboItems(m.Distribute().CMBALBUMS3), QStringList{"Harbour"});
    EXPECT_EQ(comboItems(m.Share().CMBALBUMS), QStringList{"Harbour"});
    // Built, it follows later changes as before.
    headers.Append();
    headers.FieldByName("MediaType").SetAsString("P");
    headers.FieldByName("MediaList").SetAsString("Quay");
    headers.Post();
    m.BldTileList2H();
    EXPECT_EQ(comboItems(m.Distribute().CMBALBUMS3), comboItems(m.Share().CMBALBUMS));
    EXPECT_EQ(m.Distribute().CMBALBUMS3->count(), 2);
}

TEST_F(LateTabs, TheStartWiringReachesTheTabBuiltLate)
{
    for (const auto& c : kBuilds) {
        SCOPED_TRACE(c.how);
        qmtest::DataFolder folder;
        QDir::setCurrent(folder.path());
        TVimbrel1& m = start();
        m.show();
        c.distribute(m);
        sharing::DistributeTab& d = m.Distribute();
        // The photo-icons option is the Options tab's, read when asked.
        ASSERT_TRUE(d.PhotoIconsOption);
        for (const bool on : {true, false}) {
            m.Options().CHKDSPICNS->setChecked(on);
            EXPECT_EQ(d.PhotoIconsOption(), on);
        }
        // The slide-show tables are the catalogue's, opened through their openers.
        ASSERT_TRUE(d.SlideShowTables);
        const auto tables = d.SlideShowTables();
        EXPECT_EQ(tables[0], &m.catalogue.ShowHeaders);
        EXPECT_EQ(tables[1], &m.catalogue.Slides);
        EXPECT_EQ(tables[2], &m.catalogue.Sounds);
        EXPECT_TRUE(m.catalogue.ShowHeaders.Active());
        // Send hands the package to the Share tab's mail panel, built for it.
        const QString zip = folder.file("ExportFiles/PKG1/PKG1.Zip");
        EXPECT_EQ(m.ShareIfBuilt(), nullptr);
        emit d.SendPackageRequested(zip);
        ASSERT_NE(m.ShareIfBuilt(), nullptr);
        sharing::MailPanel& mail = *m.Share().Mail;
        ASSERT_EQ(mail.ListBox6->count(), 1);
        EXPECT_EQ(mail.ListBox6->item(0)->text(), zip);
        stop();
    }
}

// The Send buttons of the Select and Organize tabs are the peers panel's: before the Share tab
// is built a click builds it, hands it the photo and shows it, as the start code's links do.
TEST_F(LateTabs, SelectSendBuildsTheShareTabAndHandsItThePhoto)
{
    TVimbrel1& m = start();
    m.show();
    const QString pic = picture("send.png", Qt::blue);
    m.SetStatus(pic);
    ASSERT_EQ(m.ShareIfBuilt(), nullptr);
    ASSERT_TRUE(m.Select().TSendBtn->isEnabled());
    m.Select().TSendBtn->click();
    ASSERT_NE(m.ShareIfBuilt(), nullptr);
    EXPECT_EQ(m.Share().Edit13C->text(), pic);
    EXPECT_EQ(m.TabControl1->currentWidget(), m.TabItem3);
    EXPECT_TRUE(m.Share().isVisible());
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
    // The peers panel drives the Select tab's Send button through its links.
    EXPECT_TRUE(m.Select().TSendBtn->isEnabled());
}

// A new message's addresses are the ones the options gave at start, whenever the tab is built.
TEST_F(LateTabs, TheMailPanelBuiltLateHasTheAddressesTheOptionsGave)
{
    for (const auto& c : kBuilds) {
        SCOPED_TRACE(c.how);
        qmtest::DataFolder folder;
        QDir::setCurrent(folder.path());
        {
            TVimbrel1& m = start();
            m.Options().ToEdits[0]->setText("ann@example.org");
            m.Options().ToEdits[3]->setText("bo@example.org");
            m.Options().CHKTOEMAIL->setChecked(true);
            m.Options().Edit5->setText("me@example.org");
            m.Options().OSaveBtnClick();
            stop();
        }
        TVimbrel1& m = start();
        ASSERT_TRUE(m.state.mail.AUTOFILLEM_FLG);
        m.show();
        ASSERT_EQ(m.ShareIfBuilt(), nullptr);
        c.share(m);
        const sharing::MailPanel& mail = *m.Share().Mail;
        EXPECT_EQ(mail.Edit18->text(), "ann@example.org;bo@example.org");
        EXPECT_EQ(mail.Edit19->text(), "me@example.org");
        stop();
    }
}

// The slide-show builder and the print window list the albums without building the Share tab;
// once it is built they list what its album list holds.
TEST_F(LateTabs, WindowsListingAlbumsDoNotBuildTheShareTab)
{
    writeAlbums(file("MediaH.cds"), {"Beach", "Alps"});
    TVimbrel1& m = start();
    m.show();
    const QStringList names = m.AlbumNames();
    ASSERT_EQ(names.size(), 2);
    const struct {
        const char* window;
        std::function<QComboBox*()> shownList;
    } cases[] = {
        {"slide-show builder",
         [] {
             SldShow1->show();
             return SldShow1->CMBALBUMS;
         }},
        {"print window",
         [] {
             PrntPrmpt1->show();
             return PrntPrmpt1->CMBALBUMS;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(comboItems(c.shownList()), names);
        EXPECT_EQ(m.ShareIfBuilt(), nullptr);
    }
    m.Share().CMBALBUMS->addItem("Moor");
    EXPECT_EQ(m.AlbumNames(), names + QStringList{"Moor"});
}

// The options saved in an earlier run are in force from the start, without the Options tab; built
// late, shown or asked for, the tab shows them and changes none of them.
TEST_F(LateTabs, TheOptionsTabBuiltLateShowsTheOptionsLoadedAtStart)
{
    {
        TVimbrel1& m = start();
        catalogue::OptionsTab& o = m.Options();
        o.ListBox1ItemClick(o.ListBox1->item(10)); // "Blue"
        o.Edit1->setText(QDir::currentPath() + "/");
        o.CHKDSPICNS->setChecked(true);
        o.RDSAVEDLG2->setChecked(true);
        o.CHKQKSTOF->click();
        o.ALBCOUNT->setValue(7);
        o.SLSCOUNT->setValue(9);
        o.SpinBox4->setValue(25);
        o.ToEdits[2]->setText("cy@example.org");
        o.OSaveBtnClick();
        stop();
    }
    const std::function<void(TVimbrel1&)> builds[] = {
        [](TVimbrel1& m) { m.TabControl1->setCurrentWidget(m.TabItem5); },
        [](TVimbrel1& m) { m.Options(); }};
    for (const auto& build : builds) {
        TVimbrel1& m = start();
        m.show();
        ASSERT_EQ(m.OptionsIfBuilt(), nullptr);
        EXPECT_EQ(m.TabItem5->findChild<catalogue::OptionsTab*>(), nullptr);
        // In force without the tab: what the windows ask for, and the state.
        const catalogue::OptionControls held = m.optionControls();
        EXPECT_TRUE(held.CHKDSPICNS);
        EXPECT_FALSE(held.RDSAVEDLG1);
        EXPECT_EQ(held.ToEMail[2], "cy@example.org");
        EXPECT_EQ(m.state.options.STYLE_NAME, "Blue");
        EXPECT_TRUE(m.state.options.QKSTRTNO_FLG);
        EXPECT_EQ(m.state.counters.PHOTOALMB_CTR, 7);
        EXPECT_EQ(m.state.counters.SLIDESHOW_CTR, 9);
        EXPECT_EQ(m.state.options.NUMEMAIL_READ, 25);
        const QString startFolder = m.state.paths.STRTFLDRPATH;

        build(m);
        ASSERT_NE(m.OptionsIfBuilt(), nullptr);
        catalogue::OptionsTab& o = m.Options();
        EXPECT_EQ(m.TabItem5->findChild<catalogue::OptionsTab*>(), &o);
        EXPECT_EQ(o.ListBox1->currentItem()->text(), "Blue");
        EXPECT_EQ(o.Edit1->text(), startFolder);
        EXPECT_TRUE(o.CHKDSPICNS->isChecked());
        EXPECT_TRUE(o.RDSAVEDLG2->isChecked());
        EXPECT_TRUE(o.CHKQKSTOF->isChecked());
        EXPECT_EQ(o.ALBCOUNT->value(), 7);
        EXPECT_EQ(o.SLSCOUNT->value(), 9);
        EXPECT_EQ(o.SpinBox4->value(), 25);
        EXPECT_EQ(o.ToEdits[2]->text(), "cy@example.org");
        EXPECT_EQ(o.ListBox3->count(), 7) << "the kind colour rows";
        EXPECT_EQ(m.state.counters.PHOTOALMB_CTR, 7);
        EXPECT_EQ(m.state.paths.STRTFLDRPATH, startFolder);
        stop();
    }
}

// Counters moved while the Options tab is not built are what it shows once built, what the close
// stores, and what the next start reads; the slide-show counter stays within its box's range.
TEST_F(LateTabs, CountersMovedBeforeTheOptionsTabIsBuiltAreKept)
{
    {
        TVimbrel1& m = start();
        m.state.counters.PHOTOALMB_CTR = 12; // an album added
        m.ShowListCounters();
        m.SetSlideShowCounter(150);
        EXPECT_EQ(m.state.counters.SLIDESHOW_CTR, 100);
        EXPECT_EQ(m.OptionsIfBuilt(), nullptr);
        stop();
    }
    TVimbrel1& m = start();
    EXPECT_EQ(m.state.counters.PHOTOALMB_CTR, 12);
    EXPECT_EQ(m.state.counters.SLIDESHOW_CTR, 100);
    m.state.counters.VIDEOLIST_CTR = 4; // a video list added
    m.ShowListCounters();
    catalogue::OptionsTab& o = m.Options();
    EXPECT_EQ(o.ALBCOUNT->value(), 12);
    EXPECT_EQ(o.VIDCOUNT->value(), 4);
    EXPECT_EQ(o.SLSCOUNT->value(), 100);
    EXPECT_EQ(m.state.counters.PHOTOALMB_CTR, 12);
    EXPECT_EQ(m.state.counters.VIDEOLIST_CTR, 4);
    m.SetSlideShowCounter(3); // through the box once it is built
    EXPECT_EQ(o.SLSCOUNT->value(), 3);
    EXPECT_EQ(m.state.counters.SLIDESHOW_CTR, 3);
}
