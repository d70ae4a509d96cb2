// The "Google" tab: sign-in, albums and photos, upload and download.

#include "sharing/CloudPanel.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/image/ImageFile.h"
#include "platform/os/Error.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ImageView.h"
#include "sharing/AuthorizeWindow.h"
#include "sharing/ShareTab.h"
#include "sharing/cloud/AlbumDownload.h"
#include "sharing/cloud/CloudNames.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace sharing {

namespace {

// The row is also the index into albums_ or photos_, because both lists are filled in the order of
// those vectors. It is -1 when nothing is selected.
int selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> chosen = list->selectedItems();
    return chosen.isEmpty() ? -1 : list->indexOfTopLevelItem(chosen.first());
}

} // namespace

void CloudPanel::GConnectBtnClick()
{
    // Any caption but "Connect" counts as connected, also while a sign-in is still waiting for the
    // browser; a second press therefore cancels that sign-in as well as clearing the tokens.
    if (GConnectBtn->text() != QLatin1String("Connect")) {
        google_->cancelAuth();
        google_->ClearTokens();
        GConnectBtn->setText(QStringLiteral("Connect"));
        return;
    }
    // Whatever happens below, the caption ends as "DisConnect".
    struct Caption {
        QPushButton* b;
        // Being a destructor, this also runs on the early return and when a call below throws, and
        // it overwrites the caption set by googleConnected.
        ~Caption() { b->setText(QStringLiteral("DisConnect")); }
    } caption{GConnectBtn};
    const platform::cloud::CloudSettings s = outside_.settings();
    google_->setKey(s.GooglePhotosClientId, s.GooglePhotosClientSecret);
    const auto& paths = tab_.state().paths;
    google_->setTokenFile(paths.ROOTPATH + paths.FILE_DELIM + QStringLiteral("googlephotos.ini"),
                          QStringLiteral("tokens"));
    if (google_->key().isEmpty()) {
        platform::ui::dialogs().notice(
            this, QStringLiteral("Please provide a valid application ID for the client component"));
        return;
    }
    google_->LoadTokens();
    bool ok = google_->TestTokens();
    if (!ok) {
        // The result of the refresh is not looked at; testing the tokens again decides whether the
        // browser is needed.
        google_->RefreshAccess();
        ok = google_->TestTokens();
    }
    if (ok)
        googleConnected();
    else
        startSignIn(*google_);
}

void CloudPanel::TMSFMXCloudGooglePhotos1ReceivedAccessToken()
{
    // Accepted, not rejected: a rejected window would cancel the sign-in that has just succeeded.
    Authorize->done(QDialog::Accepted);
    // Saved before the albums are fetched, so a failed listing, which throws, does not cost the
    // user the new sign-in.
    google_->SaveTokens();
    googleConnected();
}

void CloudPanel::googleConnected()
{
    GUploadBtn->setEnabled(true);
    GDownloadBtn->setEnabled(true);
    // This spelling differs from the one in GConnectBtnClick, which matters little because that
    // handler compares with "Connect" only.
    GConnectBtn->setText(QStringLiteral("Disconnect"));
    FillGoogleAlbums();
}

void CloudPanel::FillGoogleAlbums()
{
    // Emptied before the request: if it fails, the old rows stay in the list while albums_ is
    // empty, and the range checks in the other methods turn clicks on them into no action.
    albums_.clear();
    std::vector<platform::cloud::GoogleAlbum> fetched;
    check(google_->GetAlbums(fetched), *google_);
    albums_ = std::move(fetched);
    // Clearing a list with a selected row would emit itemSelectionChanged and start
    // ListVewAlbsClick in the middle of the refill.
    const QSignalBlocker quiet(ListVewAlbs);
    ListVewAlbs->clear();
    for (const auto& a : albums_)
        ListVewAlbs->addTopLevelItem(new QTreeWidgetItem({a.title, a.coverPhotoBaseUrl}));
}

void CloudPanel::ListVewAlbsClick()
{
    if (selectedRow(ListVewAlbs) >= 0)
        LoadGoogleAlbumPhotos();
}

void CloudPanel::LoadGoogleAlbumPhotos()
{
    const int row = selectedRow(ListVewAlbs);
    // The upper limit matters as well as -1, since rows can outlive the albums they were made
    // from.
    if (row < 0 || row >= static_cast<int>(albums_.size()))
        return;
    photos_.clear();
    std::vector<platform::cloud::GooglePhoto> fetched;
    // Fetched into a local vector, so photos_ is either empty or a complete album, never part of
    // one.
    check(google_->GetPhotos(albums_[row].id, fetched), *google_);
    photos_ = std::move(fetched);
    // Keeps the refill from running ListVewPhotsClick, which would fetch a picture.
    const QSignalBlocker quiet(ListVewPhots);
    ListVewPhots->clear();
    for (const auto& p : photos_)
        ListVewPhots->addTopLevelItem(new QTreeWidgetItem({p.filename, p.description}));
}

void CloudPanel::ListVewPhotsClick()
{
    const int row = selectedRow(ListVewPhots);
    if (row < 0 || row >= static_cast<int>(photos_.size()))
        return;
    const platform::cloud::FetchedPicture pic = google_->fetchPhoto(photos_[row]);
    // The description is set before the result is checked, so it changes even when the picture
    // cannot be fetched. downloadPhotoOnly later builds its suggested file name from it.
    tab_.Edit4->setText(photos_[row].description);
    if (!pic.ok())
        throw platform::Error(pic.error.toStdString());
    tab_.Image14->setWrapMode(platform::ui::WrapMode::Stretch);
    tab_.Image14->setImage(pic.image);
    tab_.Image14->setVisible(true);
}

int CloudPanel::FindGoogleAlbum(const QString& title) const
{
    // The match is exact, including case, and the first of several albums with the same title
    // wins.
    for (int i = 0; i < static_cast<int>(albums_.size()); ++i)
        if (albums_[i].title == title)
            return i;
    return -1;
}

void CloudPanel::GUploadBtnClick()
{
    if (ListVewAlbs->topLevelItemCount() == 0 || selectedRow(ListVewAlbs) < 0)
        return;
    const QString file =
        cloud::googleUploadFile(tab_.state().paths.DWNLDPICTPATH, outside_.random());
    // UploadPhoto takes a file, so the picture held in Image13 is first written to disk; if that
    // fails, nothing is sent and no album is created.
    if (const auto saved = platform::image::encodeFile(tab_.Image13->image(), file); !saved.ok())
        throw platform::Error(saved.error.toStdString());
    const QString title = QStringLiteral("RerORA Album");
    // The album is looked up by title among those already fetched and created only when none has
    // it.
    int index = FindGoogleAlbum(title);
    if (index < 0) {
        platform::cloud::GoogleAlbum made;
        check(google_->CreateAlbum(title, made), *google_);
        // Remembered so that the next upload finds it and does not create a second one. Adding it
        // at the end keeps the row numbers of the visible list in step with albums_.
        albums_.push_back(made);
        index = static_cast<int>(albums_.size()) - 1;
    }
    check(google_->UploadPhoto(albums_[index].id, file, tab_.Edit13C->text()), *google_);
    platform::ui::dialogs().notice(
        this,
        tab_.Label43->text() + QStringLiteral(" successfully uploaded to Google Plus Photos."));
}

void CloudPanel::GDownloadBtnClick()
{
    if (RDPHOTOCLD->isChecked())
        downloadPhotoOnly();
    else
        downloadAlbum();
}

void CloudPanel::downloadPhotoOnly()
{
    // A reference, so the folder chosen below is written into the shared state and becomes the
    // starting folder of later downloads, those from DropBox included.
    QString& folder = tab_.state().paths.WKDWNLD_PATH;
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Save Photo from Google Photos");
    req.filter = CloudPanel::kSaveFilter;
    // No separator is put between the parts, so the folder has to end with its own: "/pics/" and
    // "beach" give "/pics/beach.jpg".
    req.fileName = folder + tab_.Edit4->text() + QStringLiteral(".jpg");
    const QString chosen = platform::ui::dialogs().saveFile(this, req);
    if (chosen.isEmpty())
        return;
    const QString name = cloud::photoSaveName(chosen);
    if (const QString f = cloud::folderOf(name); !f.isEmpty())
        folder = f;
    // Saves the picture on display in Image14; the photo is not fetched again.
    if (const auto saved = platform::image::encodeFile(tab_.Image14->image(), name); !saved.ok())
        throw platform::Error(saved.error.toStdString());
    tab_.Edit4->setText(name);
}

void CloudPanel::downloadAlbum()
{
    const int row = selectedRow(ListVewAlbs);
    if (row < 0 || row >= static_cast<int>(albums_.size()))
        return;
    auto& state = tab_.state();
    cloud::AlbumDownloadInput in;
    in.albumTitle = albums_[row].title;
    in.folder = state.paths.WKDWNLD_PATH;
    if (QComboBox* groups = tab_.main().GroupCombo()) {
        // With no group chosen, the entry at index 5 is selected, visibly to the user, and its
        // text is used. Without a combo box the group stays unset.
        if (groups->currentIndex() < 0)
            groups->setCurrentIndex(5);
        in.group = groups->currentText();
    }
    in.now = QDateTime::currentDateTime();
    // Bounded by both the list and photos_, so every index handed to the callbacks below exists in
    // photos_.
    for (int i = 0; i < ListVewPhots->topLevelItemCount() && i < int(photos_.size()); ++i)
        in.photos.push_back({photos_[i].filename, photos_[i].description});
    // The index is a position in in.photos, which was filled from the start of photos_ and so has
    // the same numbering. photos_ must not be refilled while the download runs.
    in.fetch = [this](int i) { return google_->fetchPhoto(photos_[i]); };
    in.shown = [this](int i, const QImage& picture) {
        tab_.Edit4->setText(photos_[i].description);
        tab_.Image14->setWrapMode(platform::ui::WrapMode::Stretch);
        tab_.Image14->setImage(picture);
    };
    const cloud::AlbumDownloadResult result = cloud::downloadAlbumItems(tab_.items(), in);
    tab_.items().Close();
    tab_.main().OpenMediaDFile();
    // The album counter rises only when a header was really added, and the display is refreshed
    // right after it.
    if (cloud::addAlbumHeader(tab_.headers(), in.albumTitle, in.now)) {
        ++state.counters.PHOTOALMB_CTR;
        tab_.main().ShowListCounters();
    }
    tab_.main().BldTileList2H();
    // The notices come last, when tables, counter and tiles are up to date, so the photos that did
    // arrive are listed even if others failed. Renamed and failed photos are reported separately,
    // each with its reason.
    if (!result.renamed.empty()) {
        QString text = QStringLiteral("These photos were saved under names of their own, as the "
                                      "album's names could not be used:");
        for (const auto& [name, why] : result.renamed)
            text += QStringLiteral("\n") + name + QStringLiteral(": ") + why;
        platform::ui::dialogs().notice(this, text);
    }
    if (!result.failed.empty()) {
        QString text = QStringLiteral("These photos were not downloaded:");
        for (const auto& [name, why] : result.failed)
            text += QStringLiteral("\n") + name + QStringLiteral(": ") + why;
        platform::ui::dialogs().notice(this, text);
    }
}

} // namespace sharing
