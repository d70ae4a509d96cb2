#pragma once

// The main window: the shared state through which all windows cooperate, the frame (tabs,
// status line, clock), start-up, the catalogue table openers and shutdown. Each tab is its own
// class (SelectTab, OrganizeTab, ShareTab, DistributeTab, OptionsTab).

#include "catalogue/files/FileKinds.h"
#include "catalogue/tables/OptionsTable.h"
#include "encryption/CatalogueKey.h"
#include "platform/os/FolderLock.h"
#include "platform/table/ClientDataSet.h"

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace encryption {
class TAESEncryption;
class EncryptedTableFiles;
} // namespace encryption

namespace catalogue {
class SelectTab;
class OrganizeTab;
class ShareTab;
class DistributeTab;
class OptionsTab;
} // namespace catalogue

// The kind colours (FOLDERTILEBK_CLR ... DATABASEFILE_CLR) are the state's members through
// catalogue::KindColours, so the tiles, the tree and the Options tab read one set.
class TVimbrel1 : public QMainWindow, public catalogue::KindColours {
    Q_OBJECT
public:
    explicit TVimbrel1(QWidget* parent = nullptr);
    ~TVimbrel1() override;

    // --- shared window state ---
    QString ROOTPATH;
    QString FILE_DELIM = QStringLiteral("/");
    QChar FILE_DELIM2 = QLatin1Char('/');
    QString IMPORT_FOLDER, EXPORT_FOLDER, SAVETOTRAN_FOLDER, WKDWNLD_PATH;
    QString BMP_PATH, STYLE_PATH;
    QString STRTFLDRPATH, STARTPATH, SETFOLDER, PARENTDIR, WKDRV;
    QString CURRFILE_PATH, CURRFILE_NAME;
    QString CURRENT_LIST = QStringLiteral("Photo Album 1");
    QString CURRENT_LISTTYPE = QStringLiteral("Photo");
    int CURRENT_TAG = 0;
    bool FRMALBUM_FLG = false, FRMSLS_FLG = false;
    bool IMAGEFILE_FLG = false, MEDIAFILE_FLG = false, VIDEOFILE_FLG = false, MUSICFILE_FLG = false,
         SOUNDFILE_FLG = false, TEXTFILE_FLG = false, DOCUMENT_FLG = false, HTMLFILE_FLG = false,
         DATABASE_FLG = false;
    bool MAC_FLG = true;
    bool ENCRPTDATA_FLG = false, USEIMGPATH_FLG = false, AUTODISPEDIT_FLG = false,
         QKSTRTNO_FLG = false;
    QString STYLE_NAME;
    int STYLE_INDEX = 0;
    qint64 PHOTOALMB_CTR = 0, VIDEOLIST_CTR = 0, MUSICLIST_CTR = 0, TEXTLIST_CTR = 0;
    qint64 SLIDESHOW_CTR = 1;
    int NUMEMAIL_READ = 10;
    bool AUTOFILLEM_FLG = false;
    QString FROM_EMAIL;
    QString DWNLDPICTPATH, IPUSER_NAME;
    int TRANS_TIME = 0;
    qint64 PICKCOLOR = 0;
    bool FRMEDITPRNT_FLG = false, FRMPRNTPRNT_FLG = false, FRMSLSHLP_FLG = false,
         FRMEMLSET_FLG = false, FRMEMLADDR_FLG = false, ABOUTWIN_FLG = false;
    bool HELPWIN_FLG = false;
    int WINLEFT = 0, WINTOP = 0, WINHEIGHT = 0, WINWIDTH = 0;
    QString TETHAPPOROF_TXT = QStringLiteral("GlimmoraApp1");
    QString WKUSER;
    bool DETAIL_FLG = false;
    bool MACPICTDLG_FLG = false, MACDWNLDLG_FLG = false, MACMUSCDLG_FLG = false,
         MACMOVIDLG_FLG = false;
    QString DSTMODE = QStringLiteral("C");
    QString EMAIL_MODE = QStringLiteral("R");
    QString REPLYFORWRD_FLG, SELECT_EMAILADDR, CMBIMPEXP_FLG;
    bool WKCONNECTED_FLG = false, FRMEXPORT_FLG = false;
    QString HPWIDTH = QStringLiteral("100"), HPHEIGHT = QStringLiteral("80");
    bool HTMLUSE_FLG = true, HTMLASPECT_FLG = false, HTMLZIP_FLG = false;
    QString HTML_PATH, TOPATH, PAGE_TITLE, PAGE_NAME;
    int HTMLPAGE_COUNT = 0, FIRST_PAGE = 0, LAST_PAGE = 0, CUR_PAGE = 0, TOTAL_PICS = 0,
        PICSPER_PAGE = 0, PICSPERROW = 0, PICSPERCOL = 0, BGNPICTCNT = 0, ENDPICTCNT = 0,
        ZIPHTML_CTN = 0;

    // --- tables and the cipher ---
    platform::TClientDataSet ClientDataSet1; // items "MediaD.cds"
    platform::TClientDataSet ClientDataSet2; // headers "MediaH.cds"
    platform::TClientDataSet ClientDataSet3; // options "Options.cds"
    std::unique_ptr<encryption::TAESEncryption> AESEncryption1;
    // Where the catalogue keys come from (the old build key for now). Replace it before the
    // first table is opened: EncryptedFiles() keeps a reference to it.
    std::unique_ptr<encryption::CatalogueKeyring> Keyring; // the user's own key
    encryption::EncryptedTableFiles& EncryptedFiles();
    // True when another copy holds the data folder: this copy ends without writing anything.
    bool Refused() const { return refused_; }

    // --- frame ---
    QTabWidget* TabControl1 = nullptr;
    QWidget *TabItem1 = nullptr, *TabItem2 = nullptr, *TabItem3 = nullptr, *TabItem4 = nullptr,
            *TabItem5 = nullptr;
    QLabel* Label1 = nullptr; // status line
    QLabel* Label2 = nullptr; // clock
    QTimer* Timer1 = nullptr;
    catalogue::SelectTab& Select() { return *select_; }
    catalogue::OrganizeTab& Organize() { return *organize_; }
    catalogue::ShareTab& Share() { return *share_; }
    catalogue::DistributeTab& Distribute() { return *distribute_; }
    catalogue::OptionsTab& Options() { return *options_; }

    // --- handlers ---
    void FormCreate();
    void FormShow();
    void Timer1Timer();
    bool FormCloseQuery();
    void FormClose();

    // --- openers and options ---
    void OpenOptionsFile();
    void OpenMediaDFile();
    void OpenMediaHFile();
    void SaveOptions();
    void LoadOptions();
    void SaveWindowBounds();
    void SetDefaultStyleAndBounds();
    void ApplyStyle(int index);
    // Row index of the Options tab's colour list.
    void ShowKindColour(int index);
    void StoreKindColour(int index);
    catalogue::KindColours& kindColours() { return *this; }
    const catalogue::KindColours& kindColours() const { return *this; }
    QString FlopDate(const QDateTime& when) const;
    int InStrRev(const QString& text, QChar c) const;

    // --- Select tab ---
    void BldTileList1(const QString& folder);
    void AddSelectTile(const QString& path, const QString& caption, const QString& iconPath,
                       bool withBadge);
    bool FileMatchesFilter(const QString& path, int filterIndex) const;
    void ShowTreeFolder(const QString& folder);

    // --- file kinds and routing ---
    void FillFileKinds();
    void ClassifyFileExt(const QString& dotExtension);
    void ProcessFile(const QString& path);
    void ProcessFile2(const QString& path);
    void OpenExternal(const QString& target);
    void TOSelectBtnClick();
    // Makes a file from disk the current file: path, name, and no album or slide origin.
    void SelectDiskFile(const QString& path);

    // Status line text (Label1).
    void SetStatus(const QString& text);
    QString Status() const;

    // Rebuild hooks filled by the issues that build those tabs; empty until then.
    std::function<void()> BldTileList2H;

    // The clock used for stamps; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

signals:
    // Emitted once the window has closed; ends the program.
    void Closed();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildFrame();
    void createWorkingFolders();
    void fillDriveList();
    void connectFrameButtons();
    void openMediaTable(platform::TClientDataSet& t, const QString& name, const QString& index);
    catalogue::OptionsRecord optionsFromState() const;
    void applyLoadedOptions(const catalogue::OptionsRecord& r);
    void encryptAtExit();

    catalogue::SelectTab* select_ = nullptr;
    catalogue::OrganizeTab* organize_ = nullptr;
    catalogue::ShareTab* share_ = nullptr;
    catalogue::DistributeTab* distribute_ = nullptr;
    catalogue::OptionsTab* options_ = nullptr;
    std::unique_ptr<encryption::EncryptedTableFiles> encryptedFiles_;
    platform::os::FolderLock dataFolderLock_;
    bool refused_ = false;
    bool shownOnce_ = false;
    bool closed_ = false;
};

extern TVimbrel1* Vimbrel1;
