#pragma once

// The main window: the shared state through which all windows cooperate, the frame (tabs,
// status line, clock), start-up, the catalogue table openers and shutdown. Each tab is its own
// class (SelectTab, OrganizeTab, ShareTab, DistributeTab, OptionsTab).

#include "catalogue/Catalogue.h"
#include "catalogue/organize/Groups.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/OptionsBinding.h"
#include "catalogue/state/SharedState.h"
#include "platform/os/FolderLock.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"
#include "sharing/mail/AccountPasswords.h"
#include "sharing/mail/PasswordSubstitution.h"

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

class QLabel;
class QTabWidget;
class QTimer;

namespace encryption {
class TAESEncryption;
class EncryptedTableFiles;
class CatalogueKeyring;
} // namespace encryption

namespace catalogue {
class SelectTab;
class OrganizeTab;
class OptionsTab;
} // namespace catalogue

namespace sharing {
class MailPanel;
class ShareTab;
class DistributeTab;
} // namespace sharing

class TVimbrel1;
extern TVimbrel1* Vimbrel1;

class TVimbrel1 : public platform::ui::Window<QMainWindow>, public catalogue::MainServices {
    Q_OBJECT
public:
    explicit TVimbrel1(catalogue::Catalogue& catalogue, QWidget* parent = nullptr);
    ~TVimbrel1() override;

    // The state all windows share; other windows and tabs are given a reference to it.
    catalogue::SharedState state;

    // --- tables and the cipher, all the catalogue's ---
    catalogue::Catalogue& catalogue;
    platform::TClientDataSet& ClientDataSet1 = catalogue.ClientDataSet1; // items "MediaD.cds"
    platform::TClientDataSet& ClientDataSet2 = catalogue.ClientDataSet2; // headers "MediaH.cds"
    platform::TClientDataSet& ClientDataSet3 = catalogue.ClientDataSet3; // options "Options.cds"
    catalogue::copies::CopyTables& copies = catalogue.copies;
    platform::TClientDataSet& ClientDataSet7 = copies.ClientDataSet7;   // album items
    platform::TClientDataSet& ClientDataSet8 = copies.ClientDataSet8;   // slides
    platform::TClientDataSet& ClientDataSet9 = copies.ClientDataSet9;   // album headers
    platform::TClientDataSet& ClientDataSet10 = copies.ClientDataSet10; // show headers
    platform::TClientDataSet& ClientDataSet11 = copies.ClientDataSet11; // sounds
    void OpenTransferAlbFile(const QString& path)
    {
        catalogue::copies::OpenTransferAlbFile(copies, path);
    }
    void OpenTransferSlsFile(const QString& path)
    {
        catalogue::copies::OpenTransferSlsFile(copies, path);
    }
    void OpenAlbHdrFile(const QString& path) { catalogue::copies::OpenAlbHdrFile(copies, path); }
    void OpenSlsHdrFile(const QString& path) { catalogue::copies::OpenSlsHdrFile(copies, path); }
    void OpenSlsAudFile(const QString& path) { catalogue::copies::OpenSlsAudFile(copies, path); }
    platform::TClientDataSet& ClientDataSet4 = catalogue.ClientDataSet4; // mail accounts
    platform::TClientDataSet& ClientDataSet5 = catalogue.ClientDataSet5; // contacts
    // The old password substitution tables (ALPHA_ARR, ALPHCNV_ARR) and the mail passwords.
    sharing::mail::AlphaArrays Alpha;
    std::unique_ptr<sharing::mail::AccountPasswords> MailPasswords;
    // The last backup or restore folder.
    QString WKFOLDER;
    encryption::TAESEncryption& AESEncryption1() { return catalogue.AESEncryption1(); }
    encryption::CatalogueKeyring& Keyring() { return catalogue.Keyring(); }
    encryption::EncryptedTableFiles& EncryptedFiles() { return catalogue.EncryptedFiles(); }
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
    // The Organize tab is built when first shown or first asked for, like the later tabs; until
    // then the album names and the group names it shows are kept here.
    catalogue::OrganizeTab& Organize();
    catalogue::OrganizeTab* OrganizeIfBuilt() const { return organize_; }
    void ShowGroupNames(const catalogue::organize::GroupNames& names);
    // The Share and Distribute tabs are built when first shown or first asked for; the IfBuilt
    // forms check without building.
    sharing::ShareTab& Share();
    sharing::DistributeTab& Distribute();
    // Waits until the start's sweep of the data folder's own temporaries has ended.
    void waitForStartSweep();
    sharing::ShareTab* ShareIfBuilt() const { return share_; }
    sharing::DistributeTab* DistributeIfBuilt() const { return distribute_; }
    // The start code's wiring of those tabs, run once each is built.
    std::function<void(sharing::ShareTab&)> onShareBuilt;
    std::function<void(sharing::DistributeTab&)> onDistributeBuilt;
    // The album names the Share tab's album list shows (kept here until that tab is built).
    QStringList AlbumNames() const;
    // The Options tab is built when first shown or first asked for, like Share and Distribute;
    // until then the values of its controls are kept here.
    catalogue::OptionsTab& Options();
    catalogue::OptionsTab* OptionsIfBuilt() const { return options_; }
    catalogue::OptionControls optionControls() const;
    // The slide-show counter as the builder hands it back, held within the tab's range.
    void SetSlideShowCounter(qint64 counter);

    // --- handlers ---
    void FormCreate();
    void FormShow() override;
    void Timer1Timer();
    bool FormCloseQuery() override;
    void FormClose() override;
    // True when a step of the start that the program cannot do without failed; the program then
    // ends without writing anything.
    bool StartFailed() const { return startFailed_; }

    // --- openers and options ---
    void OpenOptionsFile();
    void OpenMediaDFile() override;
    void OpenMediaHFile();
    void BldAlphaArrays();
    void OpenEMailCfgFile();
    void OpenEMailAddrFile();
    // Options tab, Backup / Restore page.
    void ObkRstBtnClick();
    void BackupTables();
    void RestoreTables();
    void SaveOptions() override;
    void LoadOptions();
    void SaveWindowBounds();
    void SetDefaultStyleAndBounds();
    void ApplyStyle(int index) override;
    // Row index of the Options tab's colour list.
    void ShowKindColour(int index);
    void StoreKindColour(int index);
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
    void ProcessFile(const QString& path) override;
    void ProcessFile2(const QString& path) override;
    void OpenExternal(const QString& target);
    void TOSelectBtnClick();
    // Select tab "Slide Show": the slide-show window.
    void CornerButton3Click();
    // Makes a file from disk the current file: path, name, and no album or slide origin.
    void SelectDiskFile(const QString& path) override;

    // Status line text (Label1).
    void SetStatus(const QString& text) override;
    QString Status() const override;
    void ShowHelp() override;
    void ShowOrganizeTab() override;
    void ShowShareTab() override;
    void CloseMain() override;

    void BldTileList2H() override;
    void BldTileList2D() override;
    void ShowListCounters() override;
    QComboBox* GroupCombo() override;
    // The two tile lists' columns and rows follow their size.
    void FormResize();

    // The clock used for stamps; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

signals:
    // Emitted once the window has closed; ends the program.
    void Closed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFrame();
    void createWorkingFolders();
    void fillDriveList();
    void connectFrameButtons();
    void openMediaTable(platform::TClientDataSet& t, const QString& name, const QString& index);
    void showLoadedOptions();
    void showOptionsState(catalogue::OptionsTab& o);
    void attachOptions(catalogue::OptionsTab& o);
    void attachOrganize(catalogue::OrganizeTab& o);
    void fillShowLists();
    void showGettingStarted();
    void encryptAtExit();
    void failStart(const QString& reason);
    void buildTab(int index);
    void attachShare(sharing::ShareTab& tab);
    void attachMail(sharing::MailPanel& mail);
    QStringList optionToAddresses() const;
    void attachDistribute(sharing::DistributeTab& tab);
    QWidget* emptyPage(const char* name);

    catalogue::SelectTab* select_ = nullptr;
    catalogue::OrganizeTab* organize_ = nullptr;
    sharing::ShareTab* share_ = nullptr;
    sharing::DistributeTab* distribute_ = nullptr;
    catalogue::OptionsTab* options_ = nullptr;
    catalogue::OptionControls optionControls_; // while the Options tab is not built
    // Kept here so a tab built late shows the same lists as one built at start.
    QStringList albumNames_;
    std::optional<catalogue::organize::GroupNames>
        groupNames_; // while the Organize tab is not built
    QObject* resizeWatch_ = nullptr;
    QStringList showNames_;
    // A new message's addresses as the options loaded them, for a mail panel not built yet.
    std::optional<std::pair<QString, QString>> pendingMailAddresses_;
    platform::os::FolderLock dataFolderLock_;
    // The start's sweep of the data folder's own temporaries; after the lock, so it ends first.
    std::jthread startSweep_;
    bool refused_ = false;
    platform::ui::Instance<TVimbrel1> instance_{Vimbrel1, this};
    bool shownOnce_ = false;
    bool closed_ = false;
    bool startFailed_ = false;
};
