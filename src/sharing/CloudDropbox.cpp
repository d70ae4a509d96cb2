// The "DropBox" tab: sign-in, the folder tree, details and preview, upload, download and
// new folders.

#include "sharing/CloudPanel.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/image/ImageFile.h"
#include "platform/os/BareName.h"
#include "platform/os/Error.h"
#include "platform/ui/ImageView.h"
#include "sharing/AuthorizeWindow.h"
#include "sharing/ShareTab.h"
#include "sharing/cloud/CloudNames.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>

namespace sharing {

namespace {

// The folder an item stands for: itself, or the folder holding a file.
QString folderPathOf(const platform::cloud::DropboxItem& item)
{
    if (item.isFolder)
        return item.pathDisplay;
    // For "/Trips/a.jpg" this gives "/Trips", and for "/a.jpg" an empty path. Without the max, a
    // path with no slash would pass -1 to left(), which returns the whole text.
    return item.pathDisplay.left(std::max<qsizetype>(0, item.pathDisplay.lastIndexOf('/')));
}

} // namespace

void CloudPanel::DBConnectBtnClick()
{
    // The caption is the only record of being connected: every text but "Connect" counts as
    // connected, so a change to the captions must be made here and in dropboxConnected23 together.
    if (DBConnectBtn->text() != QLatin1String("Connect")) {
        DBConnectBtn->setText(QStringLiteral("Connect"));
        for (QToolButton* b : {DBUploadBtn, DBDownloadBtn, DBCrtFolderBtn})
            b->setEnabled(false);
        return;
    }
    const platform::cloud::CloudSettings s = outside_.settings();
    // Key and token file are set again on every connect, so settings changed since the service was
    // built take effect. They must be in place before LoadTokens.
    dropbox_->setKey(s.DropBoxAppKey, s.DropBoxAppSecret);
    const auto& paths = tab_.state().paths;
    dropbox_->setTokenFile(paths.ROOTPATH + paths.FILE_DELIM + QStringLiteral("dropbox.ini"),
                           QStringLiteral("General"));
    if (dropbox_->key().isEmpty()) {
        platform::ui::dialogs().notice(
            this,
            QStringLiteral("Please provide a valid application ID for the Storage component"));
        return;
    }
    dropbox_->LoadTokens();
    // The cheapest way in is tried first: the stored token, then a refresh of it, and only when
    // both fail the browser.
    bool ok = dropbox_->TestTokens();
    if (!ok)
        ok = dropbox_->RefreshAccess();
    if (ok) {
        // The tree is filled before the buttons are enabled. If a query fails, check throws and
        // the caption remains "Connect", so the user can press again.
        dropboxConnected1();
        dropboxConnected23();
    } else {
        // Nothing is enabled here; the work goes on in TMSFMXCloudDropBox1ReceivedAccessToken or
        // signInFailed.
        startSignIn(*dropbox_);
    }
}

void CloudPanel::TMSFMXCloudDropBox1ReceivedAccessToken()
{
    // Closing with Accepted keeps the dialog from emitting rejected, which would call cancelAuth
    // on both services.
    Authorize->done(QDialog::Accepted);
    dropboxConnected1();
    // Tokens are stored only after the drive query and the listing have succeeded, since a failure
    // in dropboxConnected1 throws past this line.
    dropbox_->SaveTokens();
    dropboxConnected23();
}

void CloudPanel::dropboxConnected1()
{
    // The two figures are not shown; the call serves to prove that the account answers before the
    // listing starts.
    qint64 used = 0, allocated = 0;
    check(dropbox_->GetDriveInfo(used, allocated), *dropbox_);
    FillTreeView();
}

void CloudPanel::dropboxConnected23()
{
    DBConnectBtn->setText(QStringLiteral("DisConnect"));
    for (QToolButton* b : {DBUploadBtn, DBDownloadBtn, DBCrtFolderBtn})
        b->setEnabled(true);
}

void CloudPanel::FillTreeView()
{
    std::vector<platform::cloud::DropboxItem> items;
    // The listing is fetched in full before the old tree is touched, so a failure throws and
    // leaves the old tree and its items as they were.
    check(dropbox_->ListAll(items), *dropbox_);
    const platform::cloud::DropboxTree tree = platform::cloud::buildDropboxTree(std::move(items));
    // dropboxItems_ takes the same order as tree.nodes, because the index stored in each tree item
    // is used by selectedDropboxItem to look it up here.
    dropboxItems_.clear();
    dropboxItems_.reserve(tree.nodes.size());
    for (const auto& n : tree.nodes)
        dropboxItems_.push_back(n.item);
    const QSignalBlocker quiet(TreeView5);
    TreeView5->setUpdatesEnabled(false);
    TreeView5->clear();
    std::vector<QTreeWidgetItem*> made(tree.nodes.size(), nullptr);
    // A lambda cannot name itself, so it receives itself as the last argument in order to descend
    // into the children.
    auto add = [&](int index, QTreeWidgetItem* parent, auto& self) -> void {
        auto* node = new QTreeWidgetItem({tree.nodes[index].item.name});
        node->setData(0, Qt::UserRole, index);
        if (parent)
            parent->addChild(node);
        else
            TreeView5->addTopLevelItem(node);
        for (int child : tree.nodes[index].children)
            self(child, node, self);
    };
    for (int root : tree.roots)
        add(root, nullptr, add);
    TreeView5->setUpdatesEnabled(true);
}

std::optional<platform::cloud::DropboxItem> CloudPanel::selectedDropboxItem() const
{
    const QTreeWidgetItem* node = TreeView5->currentItem();
    // The current item can remain current after it has been deselected, so both conditions are
    // tested.
    if (!node || !node->isSelected())
        return std::nullopt;
    const int index = node->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= static_cast<int>(dropboxItems_.size()))
        return std::nullopt;
    // The item is returned as a copy, so callers can go on using it after FillTreeView has
    // replaced dropboxItems_.
    return dropboxItems_[index];
}

void CloudPanel::TreeView5Click()
{
    ShowDropBoxItem();
}

void CloudPanel::ShowDropBoxItem()
{
    const auto item = selectedDropboxItem();
    if (!item)
        return;
    FileName->setText(item->name);
    // The client's date is preferred and the server's date stands in for it; with neither, the
    // field is left blank.
    const QDateTime when =
        item->clientModified.isValid() ? item->clientModified : item->serverModified;
    Created->setText(when.isValid() ? cloud::detailsDate(when) : QString());
    Size->setText(QString::number(item->size));
    for (QLabel* l : {FileName, Created, Size})
        l->adjustSize();
    CloudImage1->hide();
    CloudImage1->clear();
    // Folders and files that cannot be previewed end here with their details shown, and Image14
    // keeps the picture it had.
    if (item->isFolder || !cloud::isPreviewable(item->name))
        return;
    QUrl link;
    // The preview takes two requests, a temporary link and then the picture behind it. The first
    // reports failure through the service's last error, the second through the result itself.
    check(dropbox_->TemporaryLink(item->pathDisplay, link), *dropbox_);
    const platform::cloud::FetchedPicture pic = dropbox_->fetchPicture(link);
    if (!pic.ok())
        throw platform::Error(pic.error.toStdString());
    tab_.Image14->setWrapMode(platform::ui::WrapMode::Stretch);
    tab_.Image14->setImage(pic.image);
    tab_.Edit4->setText(item->name);
}

void CloudPanel::DBUploadBtnClick()
{
    platform::ui::FileDialogRequest req;
    req.multiple = true;
    const QStringList files = platform::ui::dialogs().openFiles(this, req);
    if (files.isEmpty())
        return;
    // The target is read once, before the loop: FillTreeView rebuilds the tree after each upload
    // and the selection goes with it, but this copy keeps all files going to the same folder.
    const auto target = selectedDropboxItem();
    for (const QString& file : files) {
        const QString name = cloud::dropboxUploadName(file);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        // The destructor hides the bar on every way out of this pass, including the exception from
        // check.
        struct Hide {
            QProgressBar* bar;
            ~Hide() { bar->hide(); }
        } hide{ProgressBar1};
        if (target) {
            platform::cloud::DropboxItem made;
            const bool ok = dropbox_->Upload(
                folderPathOf(*target), file,
                [this](qint64 done, qint64 total) {
                    // A total of 0 would divide by zero. Otherwise 50 of 200 bytes gives 50 * 100
                    // / 200 = 25 percent.
                    if (total > 0)
                        ProgressBar1->setValue(static_cast<int>(done * 100 / total));
                },
                made);
            // A failed file throws and so ends the whole loop: earlier files are already uploaded,
            // later ones are not tried.
            check(ok, *dropbox_);
            // A file that is not a picture goes up without a preview.
            if (const auto decoded = platform::image::decodeFile(file); decoded.ok()) {
                tab_.Image13->setImage(decoded.image);
                tab_.Edit13C->setText(name);
            }
            FillTreeView();
        }
        ProgressLabel->setText(QStringLiteral("Uploading File - ") + name);
    }
}

void CloudPanel::DBDownloadBtnClick()
{
    const auto item = selectedDropboxItem();
    if (!item || item->isFolder)
        return;
    platform::ui::FileDialogRequest req;
    // A name that would show as another one is not offered; the user names the file.
    req.fileName = platform::os::bareNameOr(item->name, QString());
    req.initialDir = tab_.state().paths.WKDWNLD_PATH;
    req.filter = CloudPanel::kSaveFilter;
    QString path = platform::ui::dialogs().saveFile(this, req);
    if (path.isEmpty())
        return;
    // A name typed without an extension gets one, so "beach" is saved as "beach.jpg"; "beach.png"
    // is left alone. Only the name changes, the downloaded bytes are not converted.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".jpg");
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The result is kept and checked only after the bar is hidden, because check throws and would
    // leave the bar on screen.
    const bool ok = dropbox_->Download(item->pathDisplay, path, [this](qint64 done, qint64 total) {
        if (total > 0)
            ProgressBar1->setValue(static_cast<int>(done * 100 / total));
    });
    ProgressBar1->hide();
    ProgressLabel->clear();
    check(ok, *dropbox_);
    platform::ui::dialogs().notice(this, QStringLiteral("File ") + item->name +
                                             QStringLiteral(" downloaded"));
}

void CloudPanel::DBCrtFolderBtnClick()
{
    // The suggestion comes from Edit4, where ShowDropBoxItem puts the name of the last item
    // previewed.
    const std::optional<QString> name = outside_.inputBox(
        QStringLiteral("Name"), QStringLiteral("Name for new folder"), tab_.Edit4->text());
    // Cancelling gives no value and confirming an empty box gives an empty one; both end quietly.
    if (!name || name->isEmpty())
        return;
    // The name is tested before any request, so an unusable one is reported with its reason and
    // nothing is created.
    if (const QString fault = platform::os::bareNameFault(*name); !fault.isEmpty())
        throw platform::Error(
            QStringLiteral("\"%1\" cannot be a folder name: %2.").arg(*name, fault).toStdString());
    const auto selected = selectedDropboxItem();
    // Only a selected folder becomes the parent. A selected file counts as no selection here,
    // whereas an upload would go to that file's folder.
    const QString parent = selected && selected->isFolder ? selected->pathDisplay : QString();
    platform::cloud::DropboxItem made;
    check(dropbox_->CreateFolder(parent, *name, made), *dropbox_);
    FillTreeView();
}

} // namespace sharing
