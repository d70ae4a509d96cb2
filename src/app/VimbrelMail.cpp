// The main window's mail tables and the Backup / Restore page.

#include "app/OptionsTab.h"
#include "app/VimbrelM.h"
#include "catalogue/backup/BackupTables.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/ShowOpeners.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/dialogs/Dialogs.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"
#include "sharing/mail/Accounts.h"
#include "sharing/mail/MailTables.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// Sets up the password tables, opens the mail account and contact tables, hands the mail panel
// what was loaded before it existed, and copies the catalogue's tables to or from a chosen folder.
// BldAlphaArrays has to run first, because both OpenEMailCfgFile and attachMail dereference
// MailPasswords, which is created here. Backup and restore share one table list from
// backupTablesOf and the folder in WKFOLDER, which ObkRstBtnClick sets before calling either.
void TVimbrel1::BldAlphaArrays()
{
    sharing::mail::BldAlphaArrays(Alpha);
    // The mail panel reads the options' addresses from the next step on.
    MailPasswords = std::make_unique<sharing::mail::AccountPasswords>();
    MailPasswords->tellUser = [this](const QString& text) {
        platform::ui::dialogs().notice(this, text);
    };
    // The mail panel gets them when the Share tab is built (attachMail).
}

// The mail panel's tables, its account list and the addresses the options gave a new message.
void TVimbrel1::attachMail(sharing::MailPanel& mail)
{
    mail.attach(ClientDataSet4, *MailPasswords, Alpha, [this] { return optionToAddresses(); });
    // Covers accounts opened before the panel was built; OpenEMailCfgFile fills the list itself
    // when the panel already exists.
    if (ClientDataSet4.Active() && ClientDataSet4.RecordCount() > 0)
        mail.SetEMAccounts(); // keeps the current account row
    // LoadOptions leaves these only when the Share tab was not built yet: first the To text,
    // second the From address. They are used once, then dropped.
    if (pendingMailAddresses_) {
        mail.Edit18->setText(pendingMailAddresses_->first);
        mail.Edit19->setText(pendingMailAddresses_->second);
        pendingMailAddresses_.reset();
    }
}

// The Options tab's To addresses, in their order.
QStringList TVimbrel1::optionToAddresses() const
{
    // Works with or without a built Options tab, since optionControls falls back to the values
    // kept in the window.
    const catalogue::OptionControls c = optionControls();
    return QStringList(c.ToEMail.begin(), c.ToEMail.end());
}

void TVimbrel1::OpenEMailCfgFile()
{
    sharing::mail::OpenEMailCfgFile(ClientDataSet4, state.paths.ROOTPATH, *MailPasswords, Alpha);
    if (ClientDataSet4.RecordCount() > 0) {
        // Tests the pointer instead of calling Share(), which would build the tab just to fill its
        // list.
        if (share_)
            share_->Mail->SetEMAccounts();
        // SetEMAccounts keeps the current row, so the move to the first account is made here,
        // before the selection reads the table.
        ClientDataSet4.First();
        sharing::mail::SelectEMAccount(ClientDataSet4, state.mail, *MailPasswords, Alpha);
    }
}

void TVimbrel1::OpenEMailAddrFile()
{
    // The fields are defined once only, so a second call does not add them again; they must be
    // there before CreateDataSet below.
    if (ClientDataSet5.FieldDefs().empty())
        sharing::mail::defineEMailAddrTable(ClientDataSet5);
    ClientDataSet5.SetFileName(state.paths.ROOTPATH + "/" + sharing::mail::kEMailAddrFile);
    if (QFileInfo::exists(ClientDataSet5.FileName())) {
        ClientDataSet5.Open();
        ClientDataSet5.SetIndexFieldNames(sharing::mail::kEMailAddrIndex);
    } else {
        ClientDataSet5.CreateDataSet();
    }
}

namespace {

// "/a/b/Backup.d" -> "/a/b"
QString folderOf(const QString& chosen)
{
    // Text without a slash comes back whole: "Backup.d" stays "Backup.d".
    const int at = chosen.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? chosen : chosen.left(at);
}

void showNotices(TVimbrel1& m, const QStringList& notices)
{
    if (!notices.isEmpty())
        platform::ui::dialogs().notice(&m, notices.join(QLatin1Char('\n')));
}

// The slide-show tables are the catalogue's, opened through their openers (the slides and
// sounds decrypted first) whether or not the builder was shown in this run.
void addShowTables(TVimbrel1& m, std::vector<catalogue::BackupTable>& t)
{
    catalogue::Catalogue& c = m.catalogue;
    // Used only while this function runs, so holding m by reference is enough; the openers below
    // outlive the call and copy their path instead.
    const auto path = [&m](const char* name) {
        return catalogue::showFilePath(m.state.paths.ROOTPATH, QLatin1String(name),
                                       m.state.paths.FILE_DELIM2);
    };
    // A restore checks each copy against its table's layout, also before any opener ran.
    if (c.ShowHeaders.FieldDefs().empty())
        catalogue::defineShowHeaderTable(c.ShowHeaders);
    if (c.Slides.FieldDefs().empty())
        catalogue::defineSlideTable(c.Slides);
    if (c.Sounds.FieldDefs().empty())
        catalogue::defineSoundTable(c.Sounds);
    const QString headers = path(catalogue::kShowHeaderFile);
    const QString slides = path(catalogue::kSlideFile);
    const QString sounds = path(catalogue::kSoundFile);
    t.push_back({&c.ShowHeaders, headers, "SlideShowsHDR.CDS", "SlideShowsHDR.CDS",
                 [&c, headers] { catalogue::openShowHeaderTable(c.ShowHeaders, headers); }, false});
    t.push_back({&c.Slides, slides, "SlideShows.CDS", "SlideShows.cds",
                 [&m, slides] {
                     // The encryption option is read when the opener runs, not when the list is
                     // built.
                     showNotices(m, catalogue::openSlideTable(m.catalogue.Slides, slides,
                                                              m.EncryptedFiles(),
                                                              m.state.options.ENCRPTDATA_FLG));
                 },
                 false});
    t.push_back({&c.Sounds, sounds, "SlideShowsAUD.CDS", "SlideShowsAUD.CDS",
                 [&m, sounds] {
                     showNotices(m, catalogue::openSoundTable(m.catalogue.Sounds, sounds,
                                                              m.EncryptedFiles(),
                                                              m.state.options.ENCRPTDATA_FLG));
                 },
                 false});
}

// Builds the list afresh for each run, so its paths follow the current ROOTPATH. The first four
// entries have an empty opener; the show tables bring their own.
std::vector<catalogue::BackupTable> backupTablesOf(TVimbrel1& m)
{
    const QString root = m.state.paths.ROOTPATH;
    std::vector<catalogue::BackupTable> t{
        {&m.ClientDataSet1, root + "/MediaD.cds", "MediaD.CDS", "MediaD.CDS", {}, true},
        {&m.ClientDataSet2, root + "/MediaH.cds", "MediaH.CDS", "MediaH.CDS", {}, true},
        {&m.ClientDataSet3, root + "/Options.cds", "Options.CDS", "Options.CDS", {}, true},
        {&m.ClientDataSet4, root + "/EMailCfg.cds", "EMailCfg.CDS", "EMailCfg.CDS", {}, true},
    };
    addShowTables(m, t);
    return t;
}

bool askReplace(QWidget* parent, const QString& question)
{
    // Any answer but Yes counts as a refusal.
    return platform::ui::dialogs().question(parent, question) == platform::ui::Answer::Yes;
}

} // namespace

void TVimbrel1::ObkRstBtnClick()
{
    auto& o = Options();
    if (o.RDBACKREST1->isChecked()) {
        // The save dialog serves to pick a folder: choosing "/a/b/Backup.d" sets WKFOLDER to
        // "/a/b", and the file name is dropped. Cancelling leaves WKFOLDER as it was.
        platform::ui::FileDialogRequest req;
        req.fileName = QStringLiteral("Backup.d");
        const QString chosen = platform::ui::dialogs().saveFile(this, req);
        if (chosen.isEmpty())
            return;
        WKFOLDER = folderOf(chosen);
        BackupTables();
        o.Label10->setText(QStringLiteral(" Files Copied."));
    } else if (o.RDBACKREST2->isChecked()) {
        platform::ui::FileDialogRequest req;
        req.filter = QStringLiteral("CDS Files|*.CDS");
        req.fileName = QStringLiteral("Restore.d");
        const QStringList chosen = platform::ui::dialogs().openFiles(this, req);
        if (chosen.isEmpty())
            return;
        // Only the folder of the first chosen file counts. The restore then goes by the table
        // list, not by which files were picked.
        WKFOLDER = folderOf(chosen.front());
        RestoreTables();
    }
}

void TVimbrel1::BackupTables()
{
    auto tables = backupTablesOf(*this);
    catalogue::BackupTables(WKFOLDER, tables,
                            [this](const QString& q) { return askReplace(this, q); });
}

void TVimbrel1::RestoreTables()
{
    auto tables = backupTablesOf(*this);
    const auto result = catalogue::RestoreTables(
        WKFOLDER, tables, [this](const QString& q) { return askReplace(this, q); });
    // Says so when nothing was restored, and names the tables left as they were.
    QString text = result.restored.isEmpty() ? QStringLiteral(" No Files Restored.")
                                             : QStringLiteral(" Files Restored.");
    // With A and B skipped and another table restored, the text reads " Files Restored. Not
    // restored: A, B".
    if (!result.skipped.isEmpty())
        text += QStringLiteral(" Not restored: ") + result.skipped.join(QStringLiteral(", "));
    // Set here and not in ObkRstBtnClick, because the result is known only in this method.
    Options().Label10->setText(text);
}
