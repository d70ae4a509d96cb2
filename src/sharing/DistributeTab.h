#pragma once

// The Distribute tab: packages of albums and slide shows (export tree, creation, sending,
// received packages and their merge), the batch list with its copy, delete and HTML modes.

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform {
class TClientDataSet;
}
namespace platform::image {
class ThumbnailLoader;
}
namespace platform::ui {
class ImageView;
}
namespace catalogue::copies {
struct CopyTables;
}
namespace sharing::packages {
struct Entry;
struct TopEntry;
struct Catalogue;
} // namespace sharing::packages

namespace sharing {

class DistributeTab : public QWidget {
    Q_OBJECT
public:
    // items and headers are the main window's item and header tables; copies its copy tables.
    DistributeTab(catalogue::SharedState& state, catalogue::MainServices& main,
                  platform::TClientDataSet& items, platform::TClientDataSet& headers,
                  catalogue::copies::CopyTables& copies, QWidget* parent = nullptr);
    ~DistributeTab() override;
    void TDHelpBtnClick();

    // --- tool bar ---
    QToolBar* ToolBar4;
    QToolButton* TDHelpBtn;
    QComboBox *CMBALBUMS3, *CMBSLS3;
    QToolButton *TDAdAlbBtn, *TDAdSlSBtn, *TDCretBtn, *TDSendBtn, *TDDeltBtn, *TDOpenBtn;
    QLabel* Label7; // the mode caption
    QWidget* Body;

    // --- packages: export tree, created packages, received packages ---
    QLabel *Label33, *Label32;
    QComboBox *CMBSNDPKG, *CMBIMPORTS;
    QToolButton *DTOpnExpBtn, *DTOpnImpBtn;
    QTreeWidget *TreeView1, *TreeView2;
    QPushButton *DTAddBtn, *DTDeltBtn, *DTClearBtn, *DTAddBtn2, *DTDeltBtn2, *DTClearBtn2;
    platform::ui::ImageView *Image2, *Image3;

    void TDAdAlbBtnClick();
    void TDAdSlSBtnClick();
    void TreeView1DblClick();
    void DTAddBtnClick();
    void DTDeltBtnClick();
    void DTClearBtnClick();
    void TDCretBtnClick();
    void TDSendBtnClick();
    void CMBSNDPKGEnter();
    void DTOpnExpBtnClick();
    void DTOpnImpBtnClick();
    void TreeView2DblClick();
    void DTDeltBtn2Click();
    void DTClearBtn2Click();
    void DTAddBtn2Click();
    void TDDeltBtnClick();
    void CMBIMPORTSEnter();
    void LoadSendPackages();
    void LoadImportPackages();
    QString MakePackageName();
    // A top-level entry of the tree being filled carries name as its tag.
    bool AlbumInPackageTree(const QString& name);
    bool ShowInPackageTree(const QString& name);

    // The slide-show tables (headers, slides, sounds), opened when closed; set at start.
    std::function<std::array<platform::TClientDataSet*, 3>()> SlideShowTables;
    // The option to show "Photo.png" instead of stored pictures on slide-show lists.
    std::function<bool()> PhotoIconsOption;
    // The clock package names and merge stamps read; tests replace it.
    std::function<QDateTime()> Now;

signals:
    // Send: the full path of the chosen package's zip, for the mail panel to attach and send.
    void SendPackageRequested(const QString& zipPath);

public:
    // --- batch list (copy, delete, HTML) ---
    QGroupBox* RDBTMODE;
    QRadioButton *RDBTCOPY, *RDBTDELT, *RDBTHTML;
    QListWidget* ListBox2;
    platform::ui::ImageView* Image5;
    QLabel* Label3a;
    QLabel* Label6;
    QLineEdit* Edit20;
    QPushButton* BTOKBtn;
    QString COPYMOVETO_FOLDER;

    void RDBTCOPYClick();
    void RDBTDELTClick();
    void RDBTHTMLClick();
    void TDOpenBtnClick();
    void ListBox2Click();
    void Edit20DblClick();
    void BTOKBtnClick();
    // Adds one entry at the end of the batch list; its thumbnail arrives later.
    void AddBatchFile(const QString& path);
    bool BatchReady();
    void BatchCopyFiles();
    void BatchDeleteFiles();
    // The full paths of the batch list, in order.
    QStringList BatchFiles() const;

    // --- HTML settings ---
    QWidget* Panel7;
    QLineEdit *Edit24, *Edit22, *Edit23;
    QCheckBox* CHKASPECTRATIO;
    QComboBox *CMBCLRB, *CMBCLRT;
    QGroupBox* RDUSEGROUP;
    QRadioButton *RDUSE1, *RDUSE2;
    QCheckBox* CHKZIP;
    QString HBACKCOLOR, HTEXTCOLOR;
    int HTMPIC_CTN = 0;
    QStringList HTMLPICTS_ARR; // per batch entry: its name in the pages, empty without a thumbnail
    QStringList ZIPHTML_ARR;   // the files of the zip, in order

    void CreateHTMLPages();
    bool CheckHTMLPath();
    void BuildHTMLPages();
    void SetPicsPerRow(int width);
    void SetPicsPerCol(int height);
    void ZipHTMLPages(const QString& zipName);
    // Opens a page or file with the desktop's default application; tests replace it.
    std::function<bool(const QString&, QString*)> OpenExternal;

private:
    QWidget* buildBatchArea();
    QWidget* buildHtmlPanel();
    QWidget* buildPackageArea();
    QWidget* buildTreeArea(QTreeWidget*& tree, QPushButton*& add, QPushButton*& del,
                           QPushButton*& clear, platform::ui::ImageView*& image,
                           const QString& suffix);
    packages::Catalogue catalogue();
    QTreeWidget* fillingTree() const;
    bool topTagIn(const QTreeWidget* tree, const QString& name) const;
    void addTopEntry(QTreeWidget* tree, const packages::TopEntry& top);
    std::vector<packages::TopEntry> treeEntries(QTreeWidget* tree) const;
    packages::Entry entryOf(const QTreeWidgetItem* item) const;
    QByteArray storedPicture(const packages::Entry& e);
    void showPicture(platform::ui::ImageView* view, const QByteArray& bytes);
    void askToRemove(QTreeWidget* tree, const QString& list);
    void listPackage(const QString& folder, const QString& name);
    void treeIconReady(const QString& key, const QImage& image);
    void connectHandlers();
    void thumbnailReady(const QString& path, QSize box, const QImage& image);

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& items_;
    platform::TClientDataSet& headers_;
    catalogue::copies::CopyTables& copies_;
    platform::image::ThumbnailLoader* thumbs_;
    std::vector<std::pair<QString, QString>> htmlZipEntries_; // path, name inside the zip
};

} // namespace sharing
