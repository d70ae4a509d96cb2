#pragma once

// The Distribute tab: packages of albums and slide shows (export tree, creation, sending,
// received packages and their merge), the batch list with its copy, delete and HTML modes.

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"

#include <QStringList>
#include <QWidget>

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

namespace platform {
class TClientDataSet;
}
namespace platform::image {
class ThumbnailLoader;
}
namespace platform::ui {
class ImageView;
}

namespace sharing {

class DistributeTab : public QWidget {
    Q_OBJECT
public:
    // items and headers are the main window's item and header tables.
    DistributeTab(catalogue::SharedState& state, catalogue::MainServices& main,
                  platform::TClientDataSet& items, platform::TClientDataSet& headers,
                  QWidget* parent = nullptr);
    ~DistributeTab() override;
    void TDHelpBtnClick();

    // --- tool bar ---
    QToolBar* ToolBar4;
    QToolButton* TDHelpBtn;
    QComboBox *CMBALBUMS3, *CMBSLS3;
    QToolButton *TDAdAlbBtn, *TDAdSlSBtn, *TDCretBtn, *TDSendBtn, *TDDeltBtn, *TDOpenBtn;
    QLabel* Label7; // the mode caption
    QWidget* Body;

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
    void connectHandlers();
    void thumbnailReady(const QString& path, QSize box, const QImage& image);

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& items_;
    platform::TClientDataSet& headers_;
    platform::image::ThumbnailLoader* thumbs_;
    std::vector<std::pair<QString, QString>> htmlZipEntries_; // path, name inside the zip
};

} // namespace sharing
