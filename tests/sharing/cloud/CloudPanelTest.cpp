/*
 * Drives the cloud panel through its own widgets against a fake server: sign-in, listing, preview,
 * upload and download for Google Photos and Dropbox. The fixture builds either the Share tab alone
 * or the whole program, then replaces what the panel reaches outside itself with functions the
 * test controls. A sign-in takes two steps: the click on a connect button hands an address to the
 * opener, which keeps it in opened, and completeSignIn() then plays the browser with it. Results
 * are read from the widgets, the scripted dialogs, the fake server's state and the files on disk.
 */
#include "AppFixture.h"
#include "platform/cloud/FakeCloud.h"
#include "support/WindowAlone.h"

#include "app/OrganizeTab.h"
#include "platform/ui/ImageView.h"
#include "sharing/AuthorizeWindow.h"
#include "sharing/CloudPanel.h"
#include "sharing/ShareTab.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using platform::cloud::OAuthService;
using qmtest::FakeCloud;
using sharing::CloudPanel;

namespace {

// A test calls open() or openInProgram() once before anything else. shareTab() and state() look at
// which pointers are set to decide between the lone tab and the running program, so the same test
// steps work with both.
class CloudPanelTest : public AppFixture {
protected:
    // The tab was built on the state, window and tables held by alone, so it has to go first. The
    // fake server is left standing, because the panel's callbacks reach it through this fixture.
    void TearDown() override
    {
        tab.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // Builds the Share tab alone with the cloud panel pointed at a fake server.
    CloudPanel& open(const QJsonObject& seed, bool keys = true)
    {
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        alone->openItemTables();
        tab = std::make_unique<sharing::ShareTab>(
            alone->state, alone->main, alone->cat.ClientDataSet1, alone->cat.ClientDataSet2);
        tab->show();
        return pointed(*tab->Cloud, seed, keys);
    }
    // The whole program, for what a download hands to the Organize tab.
    CloudPanel& openInProgram(const QJsonObject& seed)
    {
        start();
        return pointed(*Vimbrel1->Share().Cloud, seed, true);
    }
    // Puts the panel p in touch with a new fake server seeded with seed. With keys false the
    // server still runs, but both application keys are blanked in the copy of the settings that
    // the panel receives.
    CloudPanel& pointed(CloudPanel& p, const QJsonObject& seed, bool keys)
    {
        QJsonObject s = seed;
        s.insert("client_id", "test-client");
        cloud = std::make_unique<FakeCloud>(s);
        CloudPanel::Outside o;
        // Asked through the cloud member at each call, so the panel sees the settings of whichever
        // server is current.
        o.settings = [this, keys] {
            auto st = cloud->settings();
            if (!keys)
                st.GooglePhotosClientId = st.DropBoxAppKey = "";
            return st;
        };
        o.secrets = &secrets;
        // Stands in for the browser: it keeps the address, reports success and counts. The count
        // is how the tests tell a sign-in that needed the browser from one that got by on stored
        // tokens.
        o.opener = [this](const QUrl& u, QString*) {
            opened = u;
            ++opens;
            return true;
        };
        // Answers with whatever folderName holds at the time of the call, so a test sets it just
        // before the click. Left unset, the box returns no value.
        o.inputBox = [this](const QString&, const QString&, const QString&) { return folderName; };
        // A fixed number makes the name of the upload file predictable: "SndtoGooglePls42.jpg".
        o.random = [] { return 42; };
        p.setOutside(std::move(o));
        return p;
    }
    // Completes the browser's part of the sign-in of service.
    void completeSignIn(OAuthService& service)
    {
        // The spy has to exist before browse(), since the token may arrive while that call is
        // still running. In that case the count is already 1, and waiting would look for a second
        // signal and time out after ten seconds. A failed ASSERT leaves only this helper; the
        // calling test carries on.
        QSignalSpy got(&service, &OAuthService::ReceivedAccessToken);
        ASSERT_TRUE(opened.isValid());
        cloud->browse(opened);
        ASSERT_TRUE(got.count() == 1 || got.wait(10000)) << service.lastError().toStdString();
    }
    // Reads top-level rows only. In the Dropbox tree, files and folders inside a folder do not
    // appear in the result; node() finds those.
    QStringList texts(const QTreeWidget* list, int column = 0)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    // Searches all levels for the exact text in the first column. Of several entries with the same
    // name the first one found is returned, so seeds should keep their names distinct.
    QTreeWidgetItem* node(QTreeWidget* tree, const QString& name)
    {
        const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Selecting a row from code is not a mouse click, so the click handler is called by hand after
    // the selection it works on has been made.
    void clickNode(CloudPanel& p, const QString& name)
    {
        QTreeWidgetItem* n = node(p.TreeView5, name);
        ASSERT_NE(n, nullptr) << name.toStdString();
        p.TreeView5->setCurrentItem(n);
        p.TreeView5Click();
    }

    sharing::ShareTab& shareTab() { return tab ? *tab : Vimbrel1->Share(); }
    catalogue::SharedState& state() { return alone ? alone->state : Vimbrel1->state; }

    std::unique_ptr<FakeCloud> cloud;
    std::unique_ptr<qmtest::WindowAlone> alone;
    std::unique_ptr<sharing::ShareTab> tab;
    // Belongs to the fixture and not to the panel, which only gets its address. Tokens therefore
    // outlast a second setOutside(), as they would between two runs of the program.
    qmtest::MemorySecrets secrets;
    QUrl opened;
    int opens = 0;
    std::optional<QString> folderName;
};

// Two albums: "Trip" with two photos that share one picture file, and "Empty" without any. Each
// description is the file name plus " text", so a test can tell which of the two a box shows.
QJsonObject googleSeed(const QString& photo)
{
    QJsonArray photos;
    for (const char* n : {"one.jpg", "two.jpg"})
        photos.append(
            QJsonObject{{"filename", n}, {"description", QString(n) + " text"}, {"file", photo}});
    return {{"albums", QJsonArray{QJsonObject{{"title", "Trip"}, {"photos", photos}},
                                  QJsonObject{{"title", "Empty"}}}}};
}

} // namespace

TEST_F(CloudPanelTest, GoogleSignInThenDisconnectClearsTheTokensSoConnectSignsInAgain)
{
    CloudPanel& p = open(googleSeed(picture("red.png", Qt::red)));
    EXPECT_EQ(p.GConnectBtn->text(), "Connect");
    EXPECT_FALSE(p.GUploadBtn->isEnabled());
    p.GConnectBtn->click();
    // The spelling counts here: "DisConnect" while the browser's part is pending, "Disconnect"
    // once the token has arrived.
    EXPECT_EQ(p.GConnectBtn->text(), "DisConnect");
    EXPECT_TRUE(p.Authorize->isVisible());
    EXPECT_EQ(p.Authorize->windowTitle(), "Authorize");
    EXPECT_EQ(p.Authorize->size(), QSize(900, 600));
    // The address carries a PKCE challenge, the hashed form of a secret that the client reveals
    // only when it trades the code for tokens.
    EXPECT_TRUE(p.Authorize->Address->toPlainText().contains("code_challenge="));
    EXPECT_FALSE(p.GUploadBtn->isEnabled());
    completeSignIn(p.google());
    EXPECT_FALSE(p.Authorize->isVisible());
    EXPECT_EQ(texts(p.ListVewAlbs), QStringList({"Trip", "Empty"}));
    EXPECT_TRUE(p.GUploadBtn->isEnabled());
    EXPECT_TRUE(p.GDownloadBtn->isEnabled());
    EXPECT_EQ(p.GConnectBtn->text(), "Disconnect");
    // Tokens belong in the secret store; the ini file next to the user's data must not contain the
    // access token's text.
    EXPECT_FALSE(secrets.map.empty());
    EXPECT_FALSE(qmtest::readAll(file("googlephotos.ini")).contains("access-"));

    p.GConnectBtn->click();
    EXPECT_EQ(p.GConnectBtn->text(), "Connect");
    EXPECT_TRUE(secrets.map.empty());
    EXPECT_EQ(texts(p.ListVewAlbs).size(), 2); // the lists stay
    p.GConnectBtn->click();
    // The second visit to the browser shows that the tokens are really gone: with stored ones the
    // panel would have connected without calling the opener.
    EXPECT_EQ(opens, 2);
    EXPECT_TRUE(p.Authorize->isVisible());
    // Close cancels the sign-in and frees the port.
    p.Authorize->CloseBtn->click();
    // Listening on the sign-in's port succeeds only if the panel has closed its own listener
    // there.
    QTcpServer port;
    EXPECT_TRUE(port.listen(QHostAddress::LocalHost, cloud->settings().googlePort));
}

TEST_F(CloudPanelTest, StoredTokensSignInWithoutAWindowEvenWhenTheAccessExpired)
{
    CloudPanel& p = open(googleSeed(picture("red.png", Qt::red)));
    p.GConnectBtn->click();
    completeSignIn(p.google());
    // From here the stored access token is refused, so the panel can get in only by trading its
    // refresh token for a new one.
    cloud->expireAccess();
    // A new run: the same data folder and secret store, nothing in memory.
    p.setOutside({[this] { return cloud->settings(); },
                  &secrets,
                  [this](const QUrl&, QString*) { return ++opens, true; },
                  {},
                  {}});
    // The panel object is the same one as before, so the button and the list are put back by hand.
    // The clearing matters for the check below: the two rows found there must come from a new
    // listing.
    p.GConnectBtn->setText("Connect");
    p.ListVewAlbs->clear();
    p.GConnectBtn->click();
    // The opener counts in this run too, so 1 is still the first sign-in and the browser was not
    // needed again.
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(p.Authorize->isVisible());
    EXPECT_EQ(texts(p.ListVewAlbs).size(), 2);
    EXPECT_EQ(p.GConnectBtn->text(), "DisConnect");
    // The server saw exactly one refresh for the expired token.
    EXPECT_EQ(cloud->state()["grants"].toObject()["refresh_token"].toInt(), 1);
}

TEST_F(CloudPanelTest, DropboxKeepsItsTokensAcrossDisconnect)
{
    CloudPanel& p =
        open({{"dropbox", QJsonArray{QJsonObject{{"path", "/Photos"}, {"folder", true}}}}});
    p.TabControl3->setCurrentWidget(p.TabDropBox);
    // Album download is a choice for Google only: the radio button is off while the Dropbox page
    // is in front and comes back with the Google page.
    EXPECT_FALSE(p.RDALBUMCLD->isEnabled());
    p.DBConnectBtn->click();
    completeSignIn(p.dropbox());
    EXPECT_EQ(p.DBConnectBtn->text(), "DisConnect");
    EXPECT_TRUE(p.DBCrtFolderBtn->isEnabled());
    EXPECT_EQ(texts(p.TreeView5), QStringList({"Photos"}));
    p.DBConnectBtn->click();
    EXPECT_EQ(p.DBConnectBtn->text(), "Connect");
    EXPECT_FALSE(p.DBUploadBtn->isEnabled());
    p.DBConnectBtn->click();
    // Still the one visit from the first sign-in. Disconnecting Dropbox leaves its tokens in the
    // store, where disconnecting Google removes them.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(p.DBConnectBtn->text(), "DisConnect");
    EXPECT_TRUE(p.DBUploadBtn->isEnabled());
    p.TabControl3->setCurrentWidget(p.TabGoogle);
    EXPECT_TRUE(p.RDALBUMCLD->isEnabled());
}

TEST_F(CloudPanelTest, AnEmptyKeyIsRefusedWithTheServicesMessage)
{
    CloudPanel& p = open({}, false);
    p.GConnectBtn->click();
    p.DBConnectBtn->click();
    EXPECT_EQ(dialogs.script.notices(),
              QStringList({"Please provide a valid application ID for the client component",
                           "Please provide a valid application ID for the Storage component"}));
    // Both refusals come before any address reaches the opener.
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(p.GConnectBtn->text(), "DisConnect");
    EXPECT_EQ(p.DBConnectBtn->text(), "Connect");
}

TEST_F(CloudPanelTest, TwoUploadsMakeTheAlbumOnceAndThePhotoShowsAndSaves)
{
    CloudPanel& p = open(googleSeed(picture("red.png", Qt::red)));
    auto& share = shareTab();
    // The upload writes its own copy of the photo into this folder, under a name made from the
    // random number.
    state().paths.DWNLDPICTPATH = data.path() + "/up";
    QDir().mkpath(data.path() + "/up");
    p.GConnectBtn->click();
    completeSignIn(p.google());

    // Nothing happens without a chosen album row.
    share.Image13->setImage(QImage(file("red.png")));
    share.Edit13C->setText("Red square");
    // The photo and its text are in place and only the album row is missing; the handler then
    // returns without a message.
    p.GUploadBtnClick();
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
    p.ListVewAlbs->setCurrentItem(p.ListVewAlbs->topLevelItem(0));
    EXPECT_EQ(texts(p.ListVewPhots), QStringList({"one.jpg", "two.jpg"}));
    p.GUploadBtn->click();
    p.GUploadBtn->click();
    EXPECT_EQ(dialogs.script.notices(),
              QStringList(2, "Photo to Send successfully uploaded to Google Plus Photos."));
    EXPECT_TRUE(QFileInfo::exists(data.path() + "/up/SndtoGooglePls42.jpg"));
    const QJsonArray albums = cloud->state()["albums"].toArray();
    // The first upload has to create "RerORA Album" and the second has to find it again. Two
    // albums with one photo each would also be two successful uploads, so both the albums and the
    // items inside are counted.
    int made = 0;
    for (const auto& a : albums)
        if (a.toObject()["title"] == "RerORA Album") {
            ++made;
            EXPECT_EQ(a.toObject()["items"].toArray().size(), 2);
        }
    EXPECT_EQ(made, 1);

    // A photo chosen: previewed, then saved under a name without extension in another folder.
    p.ListVewPhots->setCurrentItem(p.ListVewPhots->topLevelItem(1));
    // The box shows the photo's description, not its file name.
    EXPECT_EQ(share.Edit4->text(), "two.jpg text");
    EXPECT_EQ(share.Image14->image().pixelColor(0, 0), QColor(Qt::red));
    QDir().mkpath(data.path() + "/other");
    // The scripted answer has no extension, so the panel must add ".jpg" itself. The folder chosen
    // here also becomes the new download folder, kept with a slash at its end.
    dialogs.script.files.push_back({data.path() + "/other/saved"});
    p.GDownloadBtn->click();
    EXPECT_EQ(dialogs.script.calls.back().text, "Save Photo from Google Photos");
    EXPECT_TRUE(QFileInfo::exists(data.path() + "/other/saved.jpg"));
    EXPECT_EQ(share.Edit4->text(), data.path() + "/other/saved.jpg");
    EXPECT_EQ(state().paths.WKDWNLD_PATH, data.path() + "/other/");
    // Cancelled: nothing written.
    p.GDownloadBtn->click();
    // Still only saved.jpg: the one scripted answer was used by the first download, so the second
    // dialog returned no file.
    EXPECT_EQ(QDir(data.path() + "/other").entryList(QDir::Files).size(), 1);
}

TEST_F(CloudPanelTest, AnAlbumDownloadedTwiceUpdatesItsItemsAndCountsOnce)
{
    CloudPanel& p = openInProgram(googleSeed(picture("red.png", Qt::red)));
    p.GConnectBtn->click();
    completeSignIn(p.google());
    p.ListVewAlbs->setCurrentItem(p.ListVewAlbs->topLevelItem(0));
    p.RDALBUMCLD->setChecked(true);
    // No group is selected beforehand, so the index 5 expected below can only have been set by the
    // download.
    Vimbrel1->Organize().CMBGROUP->setCurrentIndex(-1);
    const qint64 counter = Vimbrel1->state.counters.PHOTOALMB_CTR;
    p.GDownloadBtn->click();
    p.GDownloadBtn->click();
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("|").toStdString();
    // Two downloads, but one new album: the second finds the album already known and must not
    // count it again.
    EXPECT_EQ(Vimbrel1->state.counters.PHOTOALMB_CTR, counter + 1);
    EXPECT_EQ(Vimbrel1->Organize().CMBGROUP->currentIndex(), 5);
    auto& items = Vimbrel1->ClientDataSet1;
    // With the filter on, rows outside the current selection would be passed over and duplicates
    // could go unnoticed.
    items.SetFiltered(false);
    int rows = 0;
    for (items.First(); !items.Eof(); items.Next())
        if (items.FieldByName("MediaList").AsString() == "Trip") {
            ++rows;
            EXPECT_EQ(items.FieldByName("Group").AsString(),
                      Vimbrel1->Organize().CMBGROUP->itemText(5));
        }
    // One row for each photo; a second download that added instead of updating would give 4.
    EXPECT_EQ(rows, 2);
    auto& headers = Vimbrel1->ClientDataSet2;
    int trip = 0;
    // Each comparison adds 0 or 1, so trip ends as the number of album headers with that title.
    for (headers.First(); !headers.Eof(); headers.Next())
        trip += headers.FieldByName("MediaList").AsString() == "Trip";
    EXPECT_EQ(trip, 1);
    EXPECT_TRUE(QFileInfo::exists(Vimbrel1->state.paths.WKDWNLD_PATH + "one.jpg"));
}

// Names from the services that would show as other names, or as nothing, are not used: the
// photos are still saved, under names of their own, and the user is told why.
TEST_F(CloudPanelTest, DisguisedOrBlankCloudNamesAreRefusedAndNothingIsLost)
{
    const QString photo = picture("red.png", Qt::red);
    // U+202E makes the text after it run from right to left, so this name shows as "bidi-exe.png"
    // although it ends in ".exe".
    const QString bidi = QString("bidi-") + QChar(0x202E) + "gnp.exe";
    QJsonArray photos;
    // The refused names stand second and third, which is where photo2.jpg and photo3.jpg come
    // from.
    for (const QString& n : {QString("one.jpg"), bidi, QString("   ")})
        photos.append(QJsonObject{{"filename", n}, {"description", "d"}, {"file", photo}});
    CloudPanel& p =
        open({{"albums", QJsonArray{QJsonObject{{"title", "Trip"}, {"photos", photos}}}},
              {"dropbox", QJsonArray{QJsonObject{{"path", "/" + bidi}, {"file", photo}}}}});
    p.GConnectBtn->click();
    completeSignIn(p.google());
    p.ListVewAlbs->setCurrentItem(p.ListVewAlbs->topLevelItem(0));
    p.RDALBUMCLD->setChecked(true);
    p.GDownloadBtn->click();
    // One notice covers both refused names; the photo with the good name is not mentioned as a
    // problem.
    ASSERT_EQ(dialogs.script.notices().size(), 1)
        << dialogs.script.notices().join("|").toStdString();
    const QString told = dialogs.script.notices().front();
    EXPECT_TRUE(told.contains("photo2.jpg") && told.contains("U+202E")) << told.toStdString();
    EXPECT_TRUE(told.contains("photo3.jpg") && told.contains("blanks")) << told.toStdString();
    // The notice spells the character out as "U+202E". The character itself would turn round the
    // text of the notice as well.
    EXPECT_FALSE(told.contains(QChar(0x202E)));
    const QDir folder(alone->state.paths.WKDWNLD_PATH);
    for (const char* saved : {"one.jpg", "photo2.jpg", "photo3.jpg"})
        EXPECT_TRUE(folder.exists(saved)) << saved;
    EXPECT_FALSE(folder.exists(bidi));

    // Dropbox: the save dialog offers no such name; the user names the file.
    p.DBConnectBtn->click();
    completeSignIn(p.dropbox());
    clickNode(p, bidi);
    dialogs.script.files.push_back({file("got")});
    p.DBDownloadBtn->click();
    ASSERT_EQ(dialogs.script.calls.back().kind, "notice");
    // The notice checked above is the last call, so the save dialog is the one before it.
    const auto& save = dialogs.script.calls[dialogs.script.calls.size() - 2];
    EXPECT_EQ(save.kind, "save");
    EXPECT_EQ(save.request.fileName, "");
    EXPECT_EQ(qmtest::readAll(file("got.jpg")), qmtest::readAll(photo));
}

TEST_F(CloudPanelTest, DropboxDetailsPreviewFoldersAndUploads)
{
    const QString red = picture("src/red.jpg", Qt::red);
    CloudPanel& p =
        open({{"dropbox", QJsonArray{QJsonObject{{"path", "/Photos"}, {"folder", true}},
                                     QJsonObject{{"path", "/Photos/Big.JPEG"}, {"file", red}}}}});
    auto& share = shareTab();
    p.DBConnectBtn->click();
    completeSignIn(p.dropbox());

    // A folder: details only, the received photo unchanged.
    clickNode(p, "Photos");
    EXPECT_EQ(p.FileName->text(), "Photos");
    EXPECT_EQ(p.Size->text(), "0");
    EXPECT_TRUE(share.Image14->image().isNull());
    // An upper-case ".JPEG": previewed, its name in the received-name box.
    clickNode(p, "Big.JPEG");
    EXPECT_EQ(share.Edit4->text(), "Big.JPEG");
    EXPECT_FALSE(share.Image14->image().isNull());
    EXPECT_FALSE(p.Created->text().isEmpty());
    EXPECT_FALSE(p.CloudImage1->isVisible());

    // A folder made while a file is selected goes to the top.
    folderName = "New";
    p.DBCrtFolderBtn->click();
    EXPECT_NE(node(p.TreeView5, "New"), nullptr);
    // A null parent means a top-level entry, not one beside Big.JPEG inside Photos.
    EXPECT_EQ(node(p.TreeView5, "New")->parent(), nullptr);
    // A name that would leave its folder is refused.
    folderName = "../up";
    p.DBCrtFolderBtn->click();
    EXPECT_TRUE(dialogs.script.notices().last().contains("cannot be a folder name"));

    // A non-picture, then a picture: both uploaded into the selected folder.
    clickNode(p, "Photos");
    const QString text = data.write("src/notes", "just text");
    // One answer with two files: the upload dialog lets the user pick several at once.
    dialogs.script.files.push_back({text, red});
    p.DBUploadBtn->click();
    EXPECT_NE(node(p.TreeView5, "notes"), nullptr);
    EXPECT_NE(node(p.TreeView5, "red.jpg"), nullptr);
    // red.jpg is the last of the two files and a picture, so its name is left in the box and in
    // the progress label.
    EXPECT_EQ(share.Edit13C->text(), "red.jpg");
    EXPECT_EQ(p.ProgressLabel->text(), "Uploading File - red.jpg");
    EXPECT_FALSE(p.ProgressBar1->isVisible());

    // Download of a file through a temporary file; a folder does nothing.
    clickNode(p, "Big.JPEG");
    dialogs.script.files.push_back({file("got")});
    p.DBDownloadBtn->click();
    EXPECT_EQ(qmtest::readAll(file("got.jpg")), qmtest::readAll(red));
    EXPECT_EQ(dialogs.script.notices().last(), "File Big.JPEG downloaded");
    clickNode(p, "Photos");
    // Counted after the folder is selected, so that only the download click lies between the two
    // numbers. An unchanged count means that not even a save dialog opened.
    const auto calls = dialogs.script.calls.size();
    p.DBDownloadBtn->click();
    EXPECT_EQ(dialogs.script.calls.size(), calls);
}
