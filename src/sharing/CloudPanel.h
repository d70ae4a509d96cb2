#pragma once

// The cloud services: "Google" (Google Photos) and "DropBox" tabs, their sign-in and their
// handlers. The service calls live in platform/cloud; the file and catalogue rules without
// widgets in sharing/cloud.

#include "platform/cloud/CloudSettings.h"
#include "platform/cloud/Dropbox.h"
#include "platform/cloud/GooglePhotos.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::keychain {
class SecretStore;
}
namespace platform::ui {
class ImageView;
}

namespace sharing {

class ShareTab;
class TAuthorizeWindow;

class CloudPanel : public QWidget {
    Q_OBJECT
public:
    // The save dialog's filter of a downloaded photo, on both services.
    static inline const QString kSaveFilter = QStringLiteral(
        "Bitmap | *.bmp;|Icon | *.ico;|Jpg | *.jpg;|Jpeg | *.jpeg;|Png | *.png;|Gif | *.gif;|Tif | "
        "*.tif;|Wmf | *.wmf;|All Files | *.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf");

    explicit CloudPanel(ShareTab& tab);
    ~CloudPanel() override;

    // What the panel reaches outside the program; tests give their own.
    struct Outside {
        std::function<platform::cloud::CloudSettings()> settings; // read at each Connect
        platform::keychain::SecretStore* secrets = nullptr;       // nullptr: the user's store
        platform::cloud::Opener opener;                           // empty: the system browser
        // The platform's input box: the text entered, nullopt when cancelled.
        std::function<std::optional<QString>(const QString& caption, const QString& prompt,
                                             const QString& initial)>
            inputBox;
        // Upload file numbers (0-999).
        std::function<int()> random;
    };
    // Rebuilds the services over these; the real ones are used until then.
    void setOutside(Outside outside);

    QTabWidget* TabControl3;
    QWidget *TabGoogle, *TabDropBox;
    QButtonGroup* GrpCld;
    QRadioButton *RDPHOTOCLD, *RDALBUMCLD;

    // "Google"
    QPushButton *GConnectBtn, *GUploadBtn, *GDownloadBtn;
    QTreeWidget *ListVewAlbs, *ListVewPhots;

    // "DropBox"
    QToolBar* DBToolBar;
    QToolButton *DBConnectBtn, *DBUploadBtn, *DBDownloadBtn, *DBCrtFolderBtn;
    QTreeWidget* TreeView5;
    QGroupBox* Details;
    QLabel *FileName, *Created, *Size;
    QProgressBar* ProgressBar1;
    QLabel* ProgressLabel;
    platform::ui::ImageView* CloudImage1;

    TAuthorizeWindow* Authorize = nullptr;

    platform::cloud::GooglePhotos& google() { return *google_; }
    platform::cloud::Dropbox& dropbox() { return *dropbox_; }

    // Part handlers and methods.
    void GConnectBtnClick();
    void DBConnectBtnClick();
    void TMSFMXCloudGooglePhotos1ReceivedAccessToken();
    void TMSFMXCloudDropBox1ReceivedAccessToken();
    void TabControl3Change();
    void TabGoogleResize();
    void FillGoogleAlbums();
    void ListVewAlbsClick();
    void LoadGoogleAlbumPhotos();
    void ListVewPhotsClick();
    void GUploadBtnClick();
    void GDownloadBtnClick();
    int FindGoogleAlbum(const QString& title) const;
    void TreeView5Click();
    void ShowDropBoxItem();
    void DBUploadBtnClick();
    void DBDownloadBtnClick();
    void DBCrtFolderBtnClick();
    void FillTreeView();

    // The album collection and the photos of the chosen album, as fetched last.
    const std::vector<platform::cloud::GoogleAlbum>& albums() const { return albums_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildGoogleTab();
    QWidget* buildDropBoxTab();
    void buildServices();
    void connectHandlers();
    void googleConnected();
    void dropboxConnected1();
    void dropboxConnected23();
    void startSignIn(platform::cloud::OAuthService& service);
    void signInFailed(const QString& reason);
    void downloadPhotoOnly();
    void downloadAlbum();
    void applyListColours();
    // The cloud item of the selected tree node; nullopt when none is selected.
    std::optional<platform::cloud::DropboxItem> selectedDropboxItem() const;
    // Throws the service's last error when ok is false.
    static void check(bool ok, const platform::cloud::OAuthService& service);

    ShareTab& tab_;
    Outside outside_;
    std::unique_ptr<platform::keychain::SecretStore> ownSecrets_;
    std::unique_ptr<platform::cloud::GooglePhotos> google_;
    std::unique_ptr<platform::cloud::Dropbox> dropbox_;
    std::vector<platform::cloud::GoogleAlbum> albums_;
    std::vector<platform::cloud::GooglePhoto> photos_;
    std::vector<platform::cloud::DropboxItem> dropboxItems_;
};

} // namespace sharing
