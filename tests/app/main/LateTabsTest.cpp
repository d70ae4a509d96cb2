// The Distribute tab is built when first shown or first asked for, not at start; built late it
// shows what it would have shown at start and is wired as the start code wires it.

#include "AppFixture.h"
#include "app/OptionsTab.h"
#include "app/Tabs.h"
#include "catalogue/tables/MediaTables.h"
#include "sharing/MailPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <functional>

namespace {

using LateTabs = AppFixture;

QStringList comboItems(const QComboBox* c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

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

// The two ways a tab gets built: switching to it, and code asking for it.
const struct {
    const char* how;
    std::function<void(TVimbrel1&)> build;
} kBuilds[] = {
    {"shown", [](TVimbrel1& m) { m.TabControl1->setCurrentWidget(m.TabItem4); }},
    {"asked for", [](TVimbrel1& m) { m.Distribute(); }},
};

} // namespace

TEST_F(LateTabs, AFreshMainWindowHasNotBuiltTheDistributeTab)
{
    TVimbrel1& m = start();
    m.show();
    EXPECT_EQ(m.DistributeIfBuilt(), nullptr);
    EXPECT_EQ(m.TabItem4->findChild<sharing::DistributeTab*>(), nullptr);
    EXPECT_EQ(m.TabControl1->tabText(m.TabControl1->indexOf(m.TabItem4)), "Distribute");
    // Other tabs shown and the album list rebuilt do not build it either.
    m.TabControl1->setCurrentWidget(m.TabItem2);
    m.TabControl1->setCurrentWidget(m.TabItem3);
    m.BldTileList2H();
    EXPECT_EQ(m.DistributeIfBuilt(), nullptr);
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
        c.build(m);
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
    EXPECT_EQ(comboItems(m.Distribute().CMBALBUMS3), QStringList{"Harbour"});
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
        c.build(m);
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
        // Send hands the package to the Share tab's mail panel.
        const QString zip = folder.file("ExportFiles/PKG1/PKG1.Zip");
        emit d.SendPackageRequested(zip);
        sharing::MailPanel& mail = *m.Share().Mail;
        ASSERT_EQ(mail.ListBox6->count(), 1);
        EXPECT_EQ(mail.ListBox6->item(0)->text(), zip);
        stop();
    }
}
