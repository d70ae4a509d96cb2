// Not a test: pictures of the cloud panel for a person to look at, with the fake server and
// real photos. QM_SCREENSHOT_DIR: where the pictures go; QM_SCREENSHOT_PHOTOS: a folder
// searched for *.jpg (the wallpapers when unset).
#include "AppFixture.h"
#include "platform/cloud/FakeCloud.h"

#include "app/help/QuikStart.h"
#include "sharing/AuthorizeWindow.h"
#include "sharing/CloudPanel.h"
#include "sharing/ShareTab.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using Screenshots = AppFixture;

namespace {

// Keeps handling events until ms milliseconds have passed. One call to processEvents() can return
// as soon as the queue is empty, before later timers and network replies are due, hence the loop.
void settle(int ms = 600)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Walks the folder and its subfolders and stops at most pictures. The order is the one the disk
// gives, so it can differ between machines.
QStringList photosIn(const QString& folder, int most)
{
    // One photo per folder, so the lists show different pictures.
    QStringList out, folders;
    QDirIterator it(folder, {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && out.size() < most) {
        const QString p = it.next();
        // Drops the last two parts of the folder's path: "/w/Alpha/contents/images" becomes
        // "/w/Alpha". Different sizes of one wallpaper thus count as the same picture.
        const QString home = QFileInfo(p).path().section('/', 0, -3);
        // Files of 3,000,000 bytes or more are passed over. The folder is noted only when a photo
        // is taken, so a smaller file beside a large one still gets its chance.
        if (QFileInfo(p).size() < 3000000 && !folders.contains(home)) {
            folders << home;
            out << p;
        }
    }
    return out;
}

} // namespace

TEST_F(Screenshots, CloudPanel)
{
    // A value already in the environment wins over the built-in source path.
    if (qEnvironmentVariableIsEmpty("QM_SOURCE_DIR"))
        qputenv("QM_SOURCE_DIR", QM_SOURCE_TREE);
    const QString out = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // With an empty folder the pictures would be aimed at the root, as "/cloud-authorize.png".
    ASSERT_FALSE(out.isEmpty()) << "set QM_SCREENSHOT_DIR to the folder for the pictures";
    QString folder = qEnvironmentVariable("QM_SCREENSHOT_PHOTOS");
    if (folder.isEmpty())
        folder = "/usr/share/wallpapers";
    const QStringList photos = photosIn(folder, 8);
    // The photos go to the two albums in turn, so four give each album two. The second row of the
    // first album is selected below, and the third photo is the one named ".JPEG".
    ASSERT_GE(photos.size(), 4) << "no photos in " << folder.toStdString();

    QJsonArray trip, garden,
        entries{QJsonObject{{"path", "/Camera Uploads"}, {"folder", true}},
                QJsonObject{{"path", "/Holidays"}, {"folder", true}},
                QJsonObject{{"path", "/Holidays/2024"}, {"folder", true}},
                QJsonObject{{"path", "/Notes.txt"}}};
    for (int i = 0; i < photos.size(); ++i) {
        // The first part of the path below the folder serves as the name:
        // "Alpha/contents/images/1.jpg" gives "Alpha".
        const QString name = QDir(folder).relativeFilePath(photos[i]).section('/', 0, 0);
        (i % 2 ? garden : trip)
            .append(QJsonObject{{"filename", name + ".jpg"},
                                {"description", name + " at dusk"},
                                {"file", photos[i]}});
        entries.append(QJsonObject{{"path", (i % 2 ? "/Holidays/2024/" : "/Camera Uploads/") +
                                                name + (i == 2 ? ".JPEG" : ".jpg")},
                                   {"file", photos[i]}});
    }
    qmtest::FakeCloud cloud(
        {{"client_id", "test-client"},
         {"albums", QJsonArray{QJsonObject{{"title", "Summer trip"}, {"photos", trip}},
                               QJsonObject{{"title", "Garden"}, {"photos", garden}},
                               QJsonObject{{"title", "RerORA Album"}}}},
         {"dropbox", entries}});
    ASSERT_NE(cloud.port(), 0);

    TVimbrel1& m = start();
    m.resize(1280, 900);
    m.show();
    QuikStart1->close();
    m.TabControl1->setCurrentWidget(m.TabControl1->widget(2));
    auto& share = m.Share();
    auto& p = *share.Cloud;
    qmtest::MemorySecrets secrets;
    QUrl opened;
    p.setOutside({[&] { return cloud.settings(); },
                  &secrets,
                  [&](const QUrl& u, QString*) { return opened = u, true; },
                  {},
                  {}});
    settle();

    p.GConnectBtn->click();
    settle();
    // Taken before the browser's part is played, because the window closes once the sign-in
    // succeeds.
    p.Authorize->grab().save(out + "/cloud-authorize.png");
    // Set up before browse(), which may already deliver the token; the count is then 1 and no
    // waiting is needed.
    QSignalSpy google(&p.google(), &platform::cloud::OAuthService::ReceivedAccessToken);
    cloud.browse(opened);
    ASSERT_TRUE(google.count() == 1 || google.wait(20000));
    p.ListVewAlbs->setCurrentItem(p.ListVewAlbs->topLevelItem(0));
    p.ListVewPhots->setCurrentItem(p.ListVewPhots->topLevelItem(1));
    settle();
    m.grab().save(out + "/cloud-google.png");

    p.TabControl3->setCurrentWidget(p.TabDropBox);
    p.DBConnectBtn->click();
    QSignalSpy dropbox(&p.dropbox(), &platform::cloud::OAuthService::ReceivedAccessToken);
    // The click on the Dropbox button has replaced the Google address in opened.
    cloud.browse(opened);
    ASSERT_TRUE(dropbox.count() == 1 || dropbox.wait(20000));
    p.TreeView5->expandAll();
    // Only the third photo was given this ending, and it lies inside a folder, so the search has
    // to be recursive.
    const auto found = p.TreeView5->findItems(".JPEG", Qt::MatchEndsWith | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    p.TreeView5->setCurrentItem(found.first());
    // A selection made from code sends no click, so the handler that shows the details and the
    // preview is called directly.
    p.TreeView5Click();
    settle();
    m.grab().save(out + "/cloud-dropbox.png");
}
