// Not a test: pictures of the Distribute tab for a person to look at, as a new user fills it.
// An album and a show become a package, the package is opened as a received one, the batch
// list gets photos, HTML pages are made. Writes into QM_SCREENSHOT_DIR; photos come from
// QM_SCREENSHOT_PHOTOS (a folder of JPEGs).
//   QM_SCREENSHOT_DIR=/tmp/shots QM_SCREENSHOT_PHOTOS=~/Pictures xvfb-run -a
//   ./qm_distribute_screenshots

#include "app/Tabs.h"
#include "app/help/QuikStart.h"
#include "app/main/AppFixture.h"
#include "catalogue/organize/AddFile.h"
#include "platform/image/StoredPicture.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

using DistributeScreenshots = AppFixture;

namespace {

void settle(int ms = 800)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

QStringList photosIn(const QString& folder, int count)
{
    QStringList out;
    QDirIterator it(folder, {"*.jpg", "*.jpeg", "*.png"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && out.size() < count)
        out << it.next();
    out.sort();
    return out;
}

QImage stored(const QString& path)
{
    return platform::image::decodeFileForStorage(path).image;
}

} // namespace

TEST_F(DistributeScreenshots, DistributeTab)
{
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR";
    const QStringList photos = photosIn(qEnvironmentVariable("QM_SCREENSHOT_PHOTOS"), 12);
    ASSERT_GE(photos.size(), 4) << "set QM_SCREENSHOT_PHOTOS to a folder of photos";
    TVimbrel1& m = start();
    auto& tab = m.Distribute();
    m.resize(1280, 800);
    m.show();
    settle();
    if (QuikStart1)
        QuikStart1->close();

    // An album "Holiday" of six photos with their stored pictures, a show "Trip" of four.
    auto& headers = m.ClientDataSet2;
    headers.Append();
    headers.FieldByName("MediaType").SetAsString("P");
    headers.FieldByName("MediaList").SetAsString("Holiday");
    headers.Post();
    auto& items = m.ClientDataSet1;
    for (int i = 0; i < 6; ++i) {
        items.Append();
        items.FieldByName("MediaList").SetAsString("Holiday");
        items.FieldByName("RecordType").SetAsString("P");
        items.FieldByName("Name").SetAsString(QFileInfo(photos[i]).completeBaseName());
        items.FieldByName("Path").SetAsString(photos[i]);
        items.FieldByName("Image").SetAsImage(stored(photos[i]));
        items.FieldByName("LastUpdated").SetAsString("12/15/26 10:30 PM");
        items.Post();
    }
    items.SaveToFile();
    headers.SaveToFile();
    const auto shows = tab.SlideShowTables();
    shows[0]->Append();
    shows[0]->FieldByName("Name").SetAsString("Trip");
    shows[0]->Post();
    for (int i = 6; i < 10 && i < photos.size(); ++i) {
        shows[1]->Append();
        shows[1]->FieldByName("Name").SetAsString("Trip");
        shows[1]->FieldByName("Path").SetAsString(photos[i]);
        shows[1]->FieldByName("Image").SetAsImage(stored(photos[i]));
        shows[1]->FieldByName("LastUpdated").SetAsString("12/15/26");
        shows[1]->Post();
    }
    m.BldTileList2H();
    tab.CMBSLS3->clear();
    tab.CMBSLS3->addItem("Trip");
    m.TabControl1->setCurrentWidget(m.TabItem4);
    tab.TDAdAlbBtnClick();
    tab.TDAdSlSBtnClick();
    tab.TDCretBtnClick();
    const QString name = tab.CMBSNDPKG->currentText();
    QFile::copy(m.state.paths.EXPORT_FOLDER + name + "/" + name + ".Zip",
                m.state.paths.IMPORT_FOLDER + name + ".Zip");
    tab.LoadImportPackages();
    tab.DTOpnImpBtnClick();
    tab.TreeView2->setCurrentItem(tab.TreeView2->topLevelItem(0)->child(1));
    tab.TreeView2DblClick();
    for (const QString& p : photos)
        tab.AddBatchFile(p);
    tab.ListBox2->setCurrentRow(2);
    tab.ListBox2Click();
    tab.Edit20->setText(data.file("copies"));
    settle(2500);
    ASSERT_TRUE(m.grab().save(out + "/distribute-copy.png"));
    tab.RDBTDELT->click();
    settle();
    ASSERT_TRUE(m.grab().save(out + "/distribute-delete.png"));
    tab.RDBTHTML->click();
    tab.Edit24->setText("Holiday <2026> & friends");
    tab.Edit20->setText(data.file("site/holiday.htm"));
    QDir().mkpath(data.file("site"));
    tab.OpenExternal = [](const QString&, QString*) { return true; };
    tab.BTOKBtnClick();
    settle();
    ASSERT_TRUE(m.grab().save(out + "/distribute-html.png"));
    QByteArray chromium;
    const int rc =
        qmtest::runProgram("/usr/bin/python3",
                           {qmtest::sourceDir() + "/tests/sharing/distribute/chromium_check.py",
                            data.file("site/holiday.htm"), out + "/distribute-html-page.png"},
                           &chromium, 120000);
    EXPECT_EQ(rc, 0) << chromium.toStdString();
}
