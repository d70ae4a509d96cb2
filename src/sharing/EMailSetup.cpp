/*
 * Builds the account setup window and moves data between its boxes, the shared account table, the
 * password store and the shared mail settings. Most boxes are bound to table fields through a
 * BindScope; the two password boxes are not, so the window remembers which account they belong to
 * and refills them when the table's cursor has moved elsewhere. Posting a record runs the
 * BeforePost hook, which hands the password boxes to the store under that account's name. OK
 * copies the boxes into the shared settings used for sending and receiving, while Save writes the
 * record and the table file. Handlers that read or save the passwords first call
 * followCurrentRecord, and handlers that move the cursor refill the boxes after the move.
 */
#include "sharing/EMailSetup.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/os/OpenExternal.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ToolButtons.h"
#include "platform/ui/bind/BindScope.h"
#include "sharing/mail/Accounts.h"
#include "sharing/mail/MailRules.h"
#include "sharing/mail/MailTables.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using platform::ui::pushButton;

// Tied to the window through its instance_ member; the mail panel's SetUp button reaches the
// window with ensure().
platform::ui::OnDemand<TEMailSet1> EMailSet1;

using platform::ui::connectGuarded;
using namespace sharing::mail;

namespace {

QLineEdit* edit(QWidget* parent, const char* name, const QString& hint = {})
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    return e;
}

// The label shows the address as plain text and opens nothing by itself; a ClickFilter installed
// by the constructor turns clicks into actions.
QLabel* pageLink(QWidget* parent, const char* name)
{
    auto* l = new QLabel(TEMailSet1::serverListPage(), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: #2a5db0; text-decoration: underline;"));
    return l;
}

// Clicks on the page labels.
class ClickFilter : public QObject {
public:
    // The parent owns the filter. Without a double-click action, onClick serves for both kinds of
    // click.
    ClickFilter(QObject* parent, std::function<void()> onClick,
                std::function<void()> onDoubleClick = {})
        : QObject(parent), onClick_(std::move(onClick)), onDoubleClick_(std::move(onDoubleClick))
    {
    }
    // Qt delivers a double click as press, release, double click, release, so one double click
    // calls the actions three times. OpenServerList has to cope with that.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            platform::ui::guarded(nullptr, onClick_);
        else if (e->type() == QEvent::MouseButtonDblClick)
            platform::ui::guarded(nullptr, onDoubleClick_ ? onDoubleClick_ : onClick_);
        // False lets the label go on handling the event itself.
        return false;
    }

private:
    std::function<void()> onClick_, onDoubleClick_;
};

} // namespace

// The built-in address applies as long as the setting has no value. It is read again at each call,
// so the page opened follows a changed setting while the label text stays as built.
QString TEMailSet1::serverListPage()
{
    return QSettings()
        .value(QStringLiteral("mail/serverListPage"),
               QStringLiteral("https://www.arclab.com/en/kb/email/"
                              "list-of-smtp-and-pop3-servers-mailserver-list.html"))
        .toString();
}

// The order of the steps matters: the tabs create the boxes that are then bound and connected, and
// FormCreate comes last because it opens the table and refreshes the bound boxes. The table, the
// password store and the other references are only borrowed and must outlive the window.
TEMailSet1::TEMailSet1(catalogue::SharedState& state, catalogue::MainServices& main,
                       platform::TClientDataSet& accounts, AccountPasswords& passwords,
                       const AlphaArrays& alpha, std::function<void()> accountsChanged,
                       QWidget* parent)
    : Window(parent), state_(state), main_(main), accounts_(accounts), passwords_(passwords),
      alpha_(alpha), accountsChanged_(std::move(accountsChanged))
{
    setObjectName(QStringLiteral("EMailSet1"));
    setWindowTitle(QStringLiteral("EMail Setup"));
    resize(620, 420);
    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabItem1 = buildPopTab();
    TabItem2 = buildSmtpTab();
    TabControl1->addTab(TabItem1, QStringLiteral("POP 3 Settings"));
    TabControl1->addTab(TabItem2, QStringLiteral("SMTP 3 Settings"));

    auto* row = new QHBoxLayout;
    AddBtn = pushButton(this, "AddBtn", "Add");
    EditBtn = pushButton(this, "EditBtn", "Edit");
    SaveBtn = pushButton(this, "SaveBtn", "Save");
    DeleteBtn = pushButton(this, "DeleteBtn", "Delete");
    PriorBtn = pushButton(this, "PriorBtn", "Prior");
    NextBtn = pushButton(this, "NextBtn", "Next");
    OKBtn = pushButton(this, "OKBtn", "OK", "Select EMail Address to Receive EMail");
    CancelBtn = pushButton(this, "CancelBtn", "Cancel");
    HelpBtn = pushButton(this, "HelpBtn", "Help");
    for (QPushButton* b : {AddBtn, EditBtn, SaveBtn, DeleteBtn, PriorBtn, NextBtn})
        row->addWidget(b);
    row->addStretch(1);
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        row->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(TabControl1, 1);
    v->addLayout(row);

    // The password boxes and the SSL tick are left out on purpose of the code below: passwords go
    // through the password store in BeforePost, and the tick is worked out from the POP port.
    scope_ = new platform::ui::BindScope(accounts_, this);
    scope_->bind(Email, "EMailAddress");
    scope_->bind(AccountName, "AccountName");
    scope_->bind(POPServer, "POPServer");
    scope_->bind(POPPort, "POPPort");
    scope_->bind(POPAccount, "POPAccount");
    scope_->bind(SMTPServer, "SMTPServer");
    scope_->bind(SMTPPort, "SMTPPort");
    scope_->bind(cboAuthType, "SMTPType");
    scope_->bind(SMTPAccount, "SMTPAccount");

    // These hooks sit on the shared table, so a post caused by another window moving the cursor
    // runs them too.
    accounts_.OnNewRecord = [](platform::TClientDataSet& t) { ClientDataSet4NewRecord(t); };
    accounts_.BeforePost = [this](platform::TClientDataSet& t) {
        // The name the record is about to be stored with. It can differ from editingName_, which
        // still holds the name from when the password boxes were filled.
        const QString name = t.FieldByName("AccountName").AsString();
        // Boxes of another account are neither stored for this one nor a reason to rename it.
        if (stale_) {
            // Two blank passwords keep what is stored, and passing the record's own name as the
            // earlier name means no rename is seen.
            ClientDataSet4BeforePost(t, {}, {}, name, passwords_, alpha_,
                                     QDateTime::currentDateTime());
            return;
        }
        // With an account shown as "Home" and renamed to "Work", editingName_ is "Home" and the
        // record says "Work", which lets the passwords be matched to the renamed account.
        ClientDataSet4BeforePost(t, POPPassword->text(), SMTPPassword->text(), editingName_,
                                 passwords_, alpha_, QDateTime::currentDateTime());
        // From here the boxes belong to the new name; otherwise the next table change would
        // compare "Work" with "Home" and mark them stale. If the call above throws, the earlier
        // name stays in place.
        setShownAccount(name);
    };
    connect(scope_, &platform::ui::BindScope::tableChanged, this, &TEMailSet1::noteTableChanged);

    connectGuarded(AddBtn, &QPushButton::clicked, this, &TEMailSet1::AddBtnClick);
    connectGuarded(EditBtn, &QPushButton::clicked, this, &TEMailSet1::EditBtnClick);
    connectGuarded(SaveBtn, &QPushButton::clicked, this, &TEMailSet1::SaveBtnClick);
    connectGuarded(DeleteBtn, &QPushButton::clicked, this, &TEMailSet1::DeleteBtnClick);
    connectGuarded(NextBtn, &QPushButton::clicked, this, &TEMailSet1::NextBtnClick);
    connectGuarded(PriorBtn, &QPushButton::clicked, this, &TEMailSet1::PriorBtnClick);
    connectGuarded(OKBtn, &QPushButton::clicked, this, &TEMailSet1::OKBtnClick);
    connectGuarded(CancelBtn, &QPushButton::clicked, this, &TEMailSet1::CancelBtnClick);
    connectGuarded(HelpBtn, &QPushButton::clicked, this, &TEMailSet1::HelpBtnClick);
    connectGuarded(EMailBtn, &QPushButton::clicked, this, &TEMailSet1::EMailBtnClick);
    connectGuarded(GoBtn, &QPushButton::clicked, this, &TEMailSet1::GoBtnClick);
    connectGuarded(PasswordBtn, &QPushButton::clicked, this, &TEMailSet1::PasswordBtnClick);
    connectGuarded(PasswordBtn2, &QPushButton::clicked, this, &TEMailSet1::PasswordBtn2Click);
    connectGuarded(POPServer, &QLineEdit::editingFinished, this, &TEMailSet1::POPServerExit);
    connectGuarded(POPPassword, &QLineEdit::editingFinished, this, &TEMailSet1::POPPasswordExit);
    // clicked comes only from the user. A tick set by SetSecureFromPort does not emit it, so
    // showing a record never rewrites its ports.
    connectGuarded(CHKSECURE, &QCheckBox::clicked, this, &TEMailSet1::CHKSECUREChange);
    Label12->installEventFilter(new ClickFilter(
        this, [this] { Label12Click(); }, [this] { Label12DblClick(); }));
    // textChanged also fires when a record is shown, so EmailChange itself tells typing from
    // loading.
    connectGuarded(Email, &QLineEdit::textChanged, this, &TEMailSet1::EmailChange);
    Label13->installEventFilter(new ClickFilter(this, [this] { Label13Click(); }));
    platform::ui::guarded(this, [this] { FormCreate(); });
}

// The hooks capture this window while the table lives on outside it. Without clearing them, a
// later post or new record would call into a destroyed object.
TEMailSet1::~TEMailSet1()
{
    accounts_.BeforePost = nullptr;
    accounts_.OnNewRecord = nullptr;
}

// Creates the page and its boxes, which the page owns. The members set here must exist before the
// constructor binds and connects them.
QWidget* TEMailSet1::buildPopTab()
{
    auto* page = new QWidget(this);
    auto* f = new QFormLayout(page);
    Email = edit(page, "Email");
    EMailBtn = pushButton(page, "EMailBtn", "EMail", "Add EMail Address to User Account");
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(Email, 1);
    mailRow->addWidget(EMailBtn);
    f->addRow(QStringLiteral("Your Email Address:"), mailRow);
    AccountName = edit(page, "AccountName");
    // Qt applies this limit to text set by code as well as to typing.
    AccountName->setMaxLength(20);
    f->addRow(QStringLiteral("EMail Account Name:"), AccountName);
    POPServer = edit(page, "POPServer");
    f->addRow(QStringLiteral("Incoming Mail Server (POP):"), POPServer);
    Label12 = pageLink(page, "Label12");
    GoBtn = pushButton(page, "GoBtn", "Go");
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(Label12, 1);
    linkRow->addWidget(GoBtn);
    f->addRow(QString(), linkRow);
    POPPort = edit(page, "POPPort");
    CHKSECURE = new QCheckBox(QStringLiteral("Use SSL Connection"), page);
    CHKSECURE->setObjectName(QStringLiteral("CHKSECURE"));
    CHKSECURE->setToolTip(QStringLiteral("Use most of the time"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(POPPort);
    portRow->addWidget(CHKSECURE);
    f->addRow(QStringLiteral("Port:"), portRow);
    POPAccount = edit(page, "POPAccount", "Name or EMail Address - must match Carrier User ID");
    f->addRow(QStringLiteral("User Account:"), POPAccount);
    POPPassword =
        edit(page, "POPPassword", "Enter Password - Click Edit button if only changing password");
    POPPassword->setEchoMode(QLineEdit::Password);
    PasswordBtn = pushButton(page, "PasswordBtn", "Password");
    auto* pwRow = new QHBoxLayout;
    pwRow->addWidget(POPPassword, 1);
    pwRow->addWidget(PasswordBtn);
    f->addRow(QStringLiteral("Password:"), pwRow);
    return page;
}

QWidget* TEMailSet1::buildSmtpTab()
{
    auto* page = new QWidget(this);
    auto* f = new QFormLayout(page);
    SMTPServer = edit(page, "SMTPServer");
    f->addRow(QStringLiteral("Outgoing Mail Server (SMTP):"), SMTPServer);
    Label13 = pageLink(page, "Label13");
    f->addRow(QString(), Label13);
    SMTPPort = edit(page, "SMTPPort");
    f->addRow(QStringLiteral("Port:"), SMTPPort);
    cboAuthType = new QComboBox(page);
    cboAuthType->setObjectName(QStringLiteral("cboAuthType"));
    // The order is part of the data: OKBtnClick stores the index, so 0 is "None" and 1 is "Simple
    // Login".
    cboAuthType->addItems({QStringLiteral("None"), QStringLiteral("Simple Login")});
    cboAuthType->setCurrentIndex(1);
    f->addRow(QStringLiteral("Type:"), cboAuthType);
    SMTPAccount = edit(page, "SMTPAccount");
    f->addRow(QStringLiteral("Account:"), SMTPAccount);
    SMTPPassword = edit(page, "SMTPPassword");
    SMTPPassword->setEchoMode(QLineEdit::Password);
    PasswordBtn2 = pushButton(page, "PasswordBtn2", "Password");
    auto* pwRow = new QHBoxLayout;
    pwRow->addWidget(SMTPPassword, 1);
    pwRow->addWidget(PasswordBtn2);
    f->addRow(QStringLiteral("Password:"), pwRow);
    return page;
}

// Opens the table anew and puts it straight into an edit of the current record, or into a new
// record when the table is empty, so the user can type at once.
void TEMailSet1::FormCreate()
{
    if (accounts_.Active())
        accounts_.Close();
    accounts_.Open();
    if (accounts_.RecordCount() > 0) {
        accounts_.Edit();
        // At start the passwords come from the shared mail settings, not from the password store
        // as they do when another record is shown later.
        POPPassword->setText(state_.mail.EM_POPPASSWORD);
        SMTPPassword->setText(state_.mail.EM_SMTPPASSWORD);
        // Marks the boxes as this record's; without it the first table change would find them
        // stale.
        setShownAccount(currentAccountName());
    } else {
        accounts_.Append();
        setShownAccount({});
    }
    scope_->refreshControls();
}

// The Share tab may have moved the cursor while the window was hidden, so stale password boxes are
// refilled before the user sees them.
void TEMailSet1::FormShow()
{
    followCurrentRecord();
    SetSecureFromPort();
}

// The password boxes are cleared only after Append, because appending can first post an open edit,
// and BeforePost still needs the previous account's passwords then.
void TEMailSet1::AddBtnClick()
{
    scope_->commitPending();
    accounts_.Append();
    setShownAccount({});
    POPPassword->clear();
    SMTPPassword->clear();
    scope_->refreshControls();
    Email->setFocus();
}

// The boxes must follow the cursor before the edit begins: noteTableChanged judges staleness only
// in browse state, and a post made while they are stale ignores the password boxes.
void TEMailSet1::EditBtnClick()
{
    followCurrentRecord();
    accounts_.Edit();
    POPServer->setFocus();
}

// Writes the record, then the file. Post stores the passwords through BeforePost, so it has to
// come before SaveToFile.
void TEMailSet1::SaveBtnClick()
{
    followCurrentRecord();
    scope_->commitPending();
    // Changing only a password leaves the table in browse state, as those boxes are not bound. An
    // edit is opened so that there is something to post and BeforePost runs.
    if (accounts_.State() == platform::TDataSetState::dsBrowse)
        accounts_.Edit();
    // The account boxes can be filled by code from the address, so their text is written to the
    // record here rather than left to the binding.
    accounts_.FieldByName("POPAccount").SetAsString(POPAccount->text());
    accounts_.FieldByName("SMTPAccount").SetAsString(SMTPAccount->text());
    accounts_.Post();
    accounts_.SaveToFile();
}

void TEMailSet1::DeleteBtnClick()
{
    if (accounts_.RecordCount() == 0)
        return;
    // An open edit is dropped, not posted, so its changes never reach the password store. The
    // count is then checked again, since cancelling a new record can leave the table empty.
    if (accounts_.State() != platform::TDataSetState::dsBrowse)
        accounts_.Cancel();
    if (accounts_.RecordCount() > 0)
        deleteAccount(accounts_, passwords_);
    // The cursor now stands on another record or on none; with none, the password boxes end up
    // blank.
    showRecordPasswords();
}

// The bound boxes are refreshed first because SetSecureFromPort reads the POP port from its box.
void TEMailSet1::showRecordPasswords()
{
    scope_->refreshControls();
    showPasswordsOfCurrentRecord();
    SetSecureFromPort();
}

// Blank first: when the store cannot be read the boxes hold nothing of another account, and a
// blank box keeps what is stored.
void TEMailSet1::showPasswordsOfCurrentRecord()
{
    POPPassword->clear();
    SMTPPassword->clear();
    // Set before the store is read: if reading throws, the blank boxes already count as this
    // record's and are not refilled again and again.
    setShownAccount(currentAccountName());
    if (!accounts_.Active() || accounts_.RecordCount() == 0)
        return;
    POPPassword->setText(readablePassword(accounts_, "pop3", passwords_, alpha_));
    SMTPPassword->setText(readablePassword(accounts_, "smtp", passwords_, alpha_));
}

// The name and the flag change together: whoever fills or clears the password boxes calls this,
// and the boxes then count as current.
void TEMailSet1::setShownAccount(const QString& name)
{
    editingName_ = name;
    stale_ = false;
}

// An empty name stands for no record, which is also what the window notes for a new account.
QString TEMailSet1::currentAccountName()
{
    if (!accounts_.Active() || accounts_.RecordCount() == 0)
        return {};
    return accounts_.FieldByName("AccountName").AsString();
}

// A cursor passing over other records and back (a scan of the names) leaves the boxes as they
// are; the check runs once the moving is over, or at once when a handler needs the boxes.
void TEMailSet1::noteTableChanged()
{
    // With no table or a closed one there is no record to compare with, so the flag keeps its last
    // value.
    if (!scope_->table() || !accounts_.Active())
        return;
    // Moving posts or cancels an edit first: while one lasts, the record stays the one it was.
    if (accounts_.State() == platform::TDataSetState::dsBrowse)
        stale_ = currentAccountName() != editingName_;
    // One queued check is enough for a whole run of cursor moves.
    if (!stale_ || followQueued_)
        return;
    followQueued_ = true;
    // If a scan goes from "Home" to "Work" and back, the first move sets stale_ and queues this
    // check, the return clears stale_, and the check then finds nothing to do. Using the window as
    // context drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Reset before the refill, so that a table change during it can queue a new check.
        followQueued_ = false;
        platform::ui::guarded(this, [this] {
            if (followCurrentRecord())
                SetSecureFromPort();
        });
    });
}

// Typed passwords survive when the boxes are not stale; otherwise they are replaced with those of
// the current record, and setShownAccount clears the flag on the way.
bool TEMailSet1::followCurrentRecord()
{
    if (!stale_ || !scope_->table())
        return false;
    showPasswordsOfCurrentRecord();
    return true;
}

// Leaving the record can post it, and BeforePost reads the password boxes, so they must keep the
// old account's passwords until Next has returned.
void TEMailSet1::NextBtnClick()
{
    scope_->commitPending();
    accounts_.Next();
    showRecordPasswords();
}

// Keeps the same order as NextBtnClick, for the same reason.
void TEMailSet1::PriorBtnClick()
{
    scope_->commitPending();
    accounts_.Prior();
    showRecordPasswords();
}

// Checks only the tab in view and puts the focus in the first blank box, in list order. Text of
// spaces counts as blank. Ports are not checked, as OKBtnClick passes fallback values for them.
bool TEMailSet1::AccountComplete()
{
    const QList<QLineEdit*> pop{AccountName, POPServer, POPAccount, POPPassword, Email};
    const QList<QLineEdit*> smtp{SMTPServer, SMTPAccount, SMTPPassword};
    for (QLineEdit* box : TabControl1->currentWidget() == TabItem1 ? pop : smtp)
        if (box->text().trimmed().isEmpty()) {
            box->setFocus();
            return false;
        }
    return true;
}

// Makes the shown account the one in use by copying the boxes into the shared settings; the record
// itself is not posted here. Stale password boxes are refilled first, so that server and password
// belong to the same account.
void TEMailSet1::OKBtnClick()
{
    followCurrentRecord();
    if (!AccountComplete())
        return;
    auto& m = state_.mail;
    m.EM_POPSERVER = POPServer->text();
    m.EM_POPACCOUNT = POPAccount->text();
    m.EM_POPPASSWORD = POPPassword->text();
    m.EM_SMTPSERVER = SMTPServer->text();
    m.EM_SMTPACCOUNT = SMTPAccount->text();
    m.EM_SMTPPASSWORD = SMTPPassword->text();
    // The fallbacks 110 and 25 are the standard POP3 and SMTP ports, the same ones CHKSECUREChange
    // writes for an unticked box.
    m.EM_POPPORT = portOr(POPPort->text(), 110);
    m.EM_SMTPPORT = portOr(SMTPPort->text(), 25);
    m.EM_SMTPTYPE = cboAuthType->currentIndex();
    m.FROM_EMAIL = Email->text();
    // Called once the settings are complete, and skipped when no callback was given.
    if (accountsChanged_)
        accountsChanged_();
    close();
}

void TEMailSet1::CancelBtnClick()
{
    close();
}

void TEMailSet1::HelpBtnClick()
{
    // Set before the call, so the flag is already in the shared state when ShowHelp runs.
    state_.help.FRMEMLSET_FLG = true;
    main_.ShowHelp();
}

// Only a change the user typed moves the account boxes; showing another record does not.
void TEMailSet1::EmailChange()
{
    // When "jo" is typed on to "joe", an account box that is empty or holds "jo" becomes "joe",
    // while one holding "mary" stays. setText clears Qt's modified mark, which is how a loaded
    // record is told from typing.
    const QString address = Email->text();
    if (Email->isModified())
        for (QLineEdit* box : {POPAccount, SMTPAccount})
            if (box->text().isEmpty() || box->text() == emailBefore_)
                box->setText(address);
    // Kept up to date for loaded records too, so the first typed change compares with the address
    // that was on show.
    emailBefore_ = address;
}

// Unlike typing, the button overwrites both account boxes whatever they hold; a blank address
// changes nothing.
void TEMailSet1::EMailBtnClick()
{
    if (Email->text().trimmed().isEmpty())
        return;
    POPAccount->setText(Email->text());
    SMTPAccount->setText(Email->text());
}

void TEMailSet1::PasswordBtnClick()
{
    POPPassword->setEchoMode(POPPassword->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                            : QLineEdit::Password);
}

void TEMailSet1::PasswordBtn2Click()
{
    SMTPPassword->setEchoMode(
        SMTPPassword->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

// The current SMTP server is passed along with the POP server, so the rule can take it into
// account. The box is set only on a real change, as setText would reset its cursor and modified
// mark.
void TEMailSet1::POPServerExit()
{
    const QString smtp = smtpFromPopServer(POPServer->text(), SMTPServer->text());
    if (smtp != SMTPServer->text())
        SMTPServer->setText(smtp);
}

// Offers the POP password for sending too, but never replaces an SMTP password already in the box.
void TEMailSet1::POPPasswordExit()
{
    if (SMTPPassword->text().isEmpty())
        SMTPPassword->setText(POPPassword->text());
}

void TEMailSet1::CHKSECUREChange()
{
    followCurrentRecord();
    // Typed text goes to the record first, because the refresh at the end reloads the boxes from
    // the fields. The fields can then be set only in an edit, so one is opened when needed.
    scope_->commitPending();
    if (accounts_.State() == platform::TDataSetState::dsBrowse)
        accounts_.Edit();
    const bool secure = CHKSECURE->isChecked();
    // Ticking gives 995 and 465, the ports for POP3 and SMTP over SSL; unticking gives 110 and 25.
    // Port numbers entered by hand are replaced either way.
    accounts_.FieldByName("POPPort").SetAsInteger(secure ? 995 : 110);
    accounts_.FieldByName("SMTPPort").SetAsInteger(secure ? 465 : 25);
    scope_->refreshControls();
}

// The current tick is passed in with the port text, and setChecked does not emit clicked, so this
// never writes ports back to the record.
void TEMailSet1::SetSecureFromPort()
{
    CHKSECURE->setChecked(secureFromPort(POPPort->text(), CHKSECURE->isChecked()));
}

void TEMailSet1::Label12Click()
{
    OpenServerList();
}

void TEMailSet1::Label12DblClick()
{
    OpenServerList();
}

void TEMailSet1::Label13Click()
{
    OpenServerList();
}

void TEMailSet1::GoBtnClick()
{
    OpenServerList();
}

// Both labels and the Go button end here. With a double-click interval of 400 ms and events at 0,
// 150 and 200 ms, only the first opens the page; the timer is not restarted by the ignored ones.
void TEMailSet1::OpenServerList()
{
    // The clicks of one double click ask once.
    if (serverListOpened_.isValid() &&
        serverListOpened_.elapsed() < QApplication::doubleClickInterval())
        return;
    serverListOpened_.start();
    QString error;
    if (!platform::os::openExternal(serverListPage(), &error))
        platform::ui::dialogs().notice(this, error);
}
