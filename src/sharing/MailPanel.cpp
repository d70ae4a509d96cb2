/*
 * Builds the mail panel of the Share tab, places its controls by hand and switches it between
 * receiving and composing. The send button's action depends on the mode held in the shared mail
 * settings, and the handlers for new, reply and forward change that mode together with the
 * button's caption and the label. Transfers go through runOff, which does the work on a separate
 * thread and returns to the panel's thread for the callbacks, with the controls disabled
 * meanwhile. The account table and password store arrive later through attach, so the account
 * functions depend on that call.
 */
#include "sharing/MailPanel.h"

#include "platform/mail/Pop3Session.h"
#include "platform/ui/ToolButtons.h"
#include "platform/ui/Window.h"
#include "sharing/EMailAddr.h"
#include "sharing/EMailSetup.h"
#include "sharing/ShareTab.h"
#include "sharing/mail/Accounts.h"
#include "sharing/mail/MailLayout.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using platform::ui::pushButton;

namespace sharing {

using platform::ui::connectGuarded;

namespace {

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

// Three of the controls go into the tab's own toolbar and belong to it, not to this panel. The
// handlers are connected last, once the toolbar controls and the panel's controls exist.
MailPanel::MailPanel(ShareTab& tab) : QWidget(&tab), tab_(tab)
{
    setObjectName(QStringLiteral("MailPanel"));
    // The account combo and the two mail windows' buttons go before the help button.
    QAction* help = nullptr;
    // insertWidget needs the toolbar's action for the help button, not the button itself, so the
    // action is searched for. If none matches, help stays null and Qt appends the controls at the
    // end.
    for (QAction* a : tab.ToolBar3->actions())
        if (tab.ToolBar3->widgetForAction(a) == tab.TSHelpBtn)
            help = a;
    CMBEMACCNT = new QComboBox(tab.ToolBar3);
    CMBEMACCNT->setObjectName(QStringLiteral("CMBEMACCNT"));
    CMBEMACCNT->setToolTip(QStringLiteral("Select EMail Account to send and receive EMail"));
    CMBEMACCNT->setMinimumWidth(160);
    MSetUpBtn = new QToolButton(tab.ToolBar3);
    MSetUpBtn->setObjectName(QStringLiteral("MSetUpBtn"));
    MSetUpBtn->setText(QStringLiteral("SetUp"));
    MSetUpBtn->setToolTip(QStringLiteral("Setup New EMail Account"));
    MContactBtn = new QToolButton(tab.ToolBar3);
    MContactBtn->setObjectName(QStringLiteral("MContactBtn"));
    MContactBtn->setText(QStringLiteral("Contacts"));
    MContactBtn->setToolTip(QStringLiteral("Contacts"));
    // Inserting one after another before the same action keeps the list's order: combo, SetUp,
    // Contacts.
    for (QWidget* w : {static_cast<QWidget*>(CMBEMACCNT), static_cast<QWidget*>(MSetUpBtn),
                       static_cast<QWidget*>(MContactBtn)})
        tab.ToolBar3->insertWidget(help, w);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(buildPanel());
    connectHandlers();
}

// Closing the program during a transfer: the transfer stops and its thread ends here, so no
// thread outlives the panel and a send's message folder is removed with it.
MailPanel::~MailPanel()
{
    // thread_ is cleared when a transfer ends, so it is null when nothing is running.
    if (!thread_)
        return;
    // The flag must be set before the wait, which lasts until the work returns; long work
    // therefore has to look at the flag.
    stop_->store(true);
    thread_->wait();
    // The finished handler would normally release the thread, but it is queued to this panel and
    // will not run any more. For the same reason neither callback of runOff runs.
    delete thread_;
}

// Creates the controls without a Qt layout; LayoutMailPanel gives them their places when the panel
// gets its size.
QWidget* MailPanel::buildPanel()
{
    // Controls sit where LayoutMailPanel puts them for the panel's size.
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setMinimumSize(500, 600);
    EMRecvBtn =
        pushButton(Panel3, "EMRecvBtn", "Receive", "Receive EMail for Selected EMail Account");
    EMSendBtn = pushButton(Panel3, "EMSendBtn", "New", "Create New EMail");
    EMReplyBtn = pushButton(Panel3, "EMReplyBtn", "Reply", "Reply to EMail");
    EMFrwdBtn = pushButton(Panel3, "EMFrwdBtn", "Forward", "Forward EMail");
    Label4 = new QLabel(QStringLiteral(" - Receive Mode - "), Panel3);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    AniIndicator1 = new QProgressBar(Panel3);
    AniIndicator1->setObjectName(QStringLiteral("AniIndicator1"));
    // A range of 0 to 1 shows a still bar; setBusy switches to 0 to 0 for the moving one.
    AniIndicator1->setRange(0, 1);
    AniIndicator1->setTextVisible(false);

    const auto label = [this](const QString& text) { return new QLabel(text, Panel3); };
    Edit19 = edit(Panel3, "Edit19");
    Edit18 = edit(Panel3, "Edit18");
    Edit16 = edit(Panel3, "Edit16");
    Edit17 = edit(Panel3, "Edit17");
    // The order must match the boxes in LayoutMailPanel, which pairs them by index; the fifth
    // label belongs to the message text.
    boxLabels_ = {label(QStringLiteral("From EMail Address:")),
                  label(QStringLiteral("To EMail Address:")), label(QStringLiteral("Cc:")),
                  label(QStringLiteral("Subject:")), label(QStringLiteral("Messages:"))};
    Memo4 = new QPlainTextEdit(Panel3);
    Memo4->setObjectName(QStringLiteral("Memo4"));

    ListBox6 = new QListWidget(Panel3);
    ListBox6->setObjectName(QStringLiteral("ListBox6"));
    attachLabel_ = label(QStringLiteral("Attachments:"));
    AttachBtn = pushButton(Panel3, "AttachBtn", "Add", "Add File as Attachment to EMail");
    SaveAttBtn =
        pushButton(Panel3, "SaveAttBtn", "Save", "Save File received as attachment to folder");
    DellAttBtn = pushButton(Panel3, "DellAttBtn", "Delete", {});
    // The attachment buttons start disabled. Starting a message, a reply or a forward enables Add
    // and Delete.
    AttachBtn->setEnabled(false);
    DellAttBtn->setEnabled(false);
    SaveAttBtn->setEnabled(false);

    StringGrid4 = new QTableWidget(0, 3, Panel3);
    StringGrid4->setObjectName(QStringLiteral("StringGrid4"));
    StringGrid4->setHorizontalHeaderLabels({"Date", "From", "Subject"});
    StringGrid4->setColumnWidth(0, 110);
    StringGrid4->setColumnWidth(1, 200);
    StringGrid4->setColumnWidth(2, 282);
    StringGrid4->horizontalHeader()->setStretchLastSection(true);
    StringGrid4->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid4->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid4->verticalHeader()->hide();
    // LayoutMailPanel reads the grid's current height and keeps it, so the design height has to be
    // set before the first layout.
    StringGrid4->resize(StringGrid4->width(), mail::MailPanelDesign{}.gridHeight);
    ViewBtn = pushButton(Panel3, "ViewBtn", "View", "View EMail");
    DellMsgBtn = pushButton(Panel3, "DellMsgBtn", "Delete", "Delete Selected EMail Message");

    // Installed last, because a resize runs code that touches nearly every control made above.
    Panel3->installEventFilter(this);
    StringGrid4->installEventFilter(this);
    return Panel3;
}

// A panel resize places everything anew, and a resize of the grid alone only adjusts the
// attachment list. The event is passed on, so the widgets still handle it themselves.
bool MailPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == Panel3)
            LayoutMailPanel();
        else if (watched == StringGrid4)
            StringGrid4Resize();
    }
    return QWidget::eventFilter(watched, event);
}

void MailPanel::connectHandlers()
{
    // activated comes only from a choice by the user, so refilling the combo in SetEMAccounts does
    // not switch the account.
    connectGuarded(CMBEMACCNT, &QComboBox::activated, this, &MailPanel::CMBEMACCNTChange);
    connectGuarded(MSetUpBtn, &QToolButton::clicked, this, &MailPanel::MSetUpBtnClick);
    connectGuarded(MContactBtn, &QToolButton::clicked, this, &MailPanel::MContactBtnClick);
    connectGuarded(EMRecvBtn, &QPushButton::clicked, this, &MailPanel::EMRecvBtnClick);
    connectGuarded(EMSendBtn, &QPushButton::clicked, this, &MailPanel::EMSendBtnClick);
    connectGuarded(EMReplyBtn, &QPushButton::clicked, this, &MailPanel::EMReplyBtnClick);
    connectGuarded(EMFrwdBtn, &QPushButton::clicked, this, &MailPanel::EMFrwdBtnClick);
    connectGuarded(AttachBtn, &QPushButton::clicked, this, &MailPanel::AttachBtnClick);
    connectGuarded(DellAttBtn, &QPushButton::clicked, this, &MailPanel::DellAttBtnClick);
    connectGuarded(SaveAttBtn, &QPushButton::clicked, this, &MailPanel::SaveAttBtnClick);
    connectGuarded(ViewBtn, &QPushButton::clicked, this, &MailPanel::ViewBtnClick);
    connectGuarded(DellMsgBtn, &QPushButton::clicked, this, &MailPanel::DellMsgBtnClick);
    connectGuarded(StringGrid4, &QTableWidget::itemSelectionChanged, this,
                   &MailPanel::StringGrid4SelChanged);
}

// Keeps pointers to the table, the password store and the arrays, so these must stay alive as long
// as the panel uses them. The three are set together, which is why testing accounts_ alone is
// enough elsewhere.
void MailPanel::attach(platform::TClientDataSet& accounts, mail::AccountPasswords& passwords,
                       const mail::AlphaArrays& alpha,
                       std::function<QStringList()> toAddressOptions)
{
    accounts_ = &accounts;
    passwords_ = &passwords;
    alpha_ = &alpha;
    toAddressOptions_ = std::move(toAddressOptions);
}

// With no open table the combo is simply left empty.
void MailPanel::SetEMAccounts()
{
    CMBEMACCNT->clear();
    if (accounts_ && accounts_->Active())
        CMBEMACCNT->addItems(mail::SetEMAccounts(*accounts_));
    // Qt selects the first item when an empty combo is filled. Clearing the selection avoids
    // showing an account that nobody chose.
    CMBEMACCNT->setCurrentIndex(-1);
}

// Call this only after attach, which sets the three pointers used here.
void MailPanel::SelectEMAccount()
{
    mail::SelectEMAccount(*accounts_, tab_.state().mail, *passwords_, *alpha_);
}

void MailPanel::CMBEMACCNTChange()
{
    if (accounts_)
        mail::CMBEMACCNTChange(*accounts_, CMBEMACCNT->currentText(), tab_.state().mail,
                               *passwords_, *alpha_);
}

void MailPanel::MSetUpBtnClick()
{
    // ensure() can give null, and then nothing opens. raise brings forward a window that is
    // already open behind others.
    if (auto* w = EMailSet1.ensure()) {
        w->show();
        w->raise();
    }
}

void MailPanel::MContactBtnClick()
{
    if (auto* w = EMailAddr1.ensure()) {
        w->show();
        w->raise();
    }
}

// Blocks the controls that start a transfer, open or delete a message or switch the account, so
// these cannot be used while one is running.
void MailPanel::setBusy(bool on)
{
    busy_ = on;
    for (QWidget* w : {static_cast<QWidget*>(EMRecvBtn), static_cast<QWidget*>(EMSendBtn),
                       static_cast<QWidget*>(EMReplyBtn), static_cast<QWidget*>(EMFrwdBtn),
                       static_cast<QWidget*>(DellMsgBtn), static_cast<QWidget*>(ViewBtn),
                       static_cast<QWidget*>(CMBEMACCNT)})
        w->setEnabled(!on);
    // Qt draws a bar with the range 0 to 0 as a moving busy indicator.
    AniIndicator1->setRange(0, on ? 0 : 1);
    if (on)
        Panel3->setCursor(Qt::BusyCursor);
    else
        Panel3->unsetCursor();
}

// Runs work on its own thread, then done or onError on the panel's thread. Widgets may be touched
// only in the two callbacks, as Qt allows them only on the GUI thread.
void MailPanel::runOff(std::function<void()> work, std::function<void()> done,
                       std::function<void()> onError)
{
    // One transfer at a time: a call made meanwhile is dropped, and none of its functions run.
    if (busy_)
        return;
    setBusy(true);
    // Shared by both lambdas, since either may outlast this call. An exception leaving the
    // worker's function would end the program, so it is stored here and raised again on the
    // panel's thread.
    auto failure = std::make_shared<std::exception_ptr>();
    QThread* thread = QThread::create([work = std::move(work), failure] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    thread_ = thread;
    // The panel as context makes Qt queue the call to the panel's thread and drop it once the
    // panel is gone.
    connect(thread, &QThread::finished, this,
            [this, thread, failure, done = std::move(done), onError = std::move(onError)] {
                // thread_ and the busy state are reset before the callbacks, so that a callback
                // can start the next transfer with runOff. Clearing them afterwards would lose
                // track of that new thread.
                thread_.clear();
                thread->deleteLater();
                setBusy(false);
                if (*failure) {
                    // onError takes the place of the usual handling and is not given the
                    // exception; without it the exception is rethrown inside guarded.
                    if (onError)
                        platform::ui::guarded(this, onError);
                    else
                        platform::ui::guarded(this, [&] { std::rethrow_exception(*failure); });
                } else {
                    platform::ui::guarded(this, done);
                }
                // Comes after success and failure alike. A callback may have started another
                // transfer by then, so the panel can already be busy again.
                Q_EMIT mailIdle();
            });
    // Started only after the connection is made, or a very short job could finish unnoticed.
    thread->start();
}

// Mode, button caption and label change together, so the button keeps telling what its next click
// will do.
void MailPanel::setMode(const mail::ModeTexts& t)
{
    tab_.state().mail.EMAIL_MODE = t.mode;
    EMSendBtn->setText(t.caption);
    Label4->setText(t.label);
}

// The From box is filled every time, the To box only when automatic filling is on and attach
// supplied a source of addresses.
void MailPanel::FillEMAddresses()
{
    auto& m = tab_.state().mail;
    if (m.AUTOFILLEM_FLG && toAddressOptions_)
        Edit18->setText(mail::autoFillTo(true, toAddressOptions_()));
    Edit19->setText(m.FROM_EMAIL);
}

// One button serves three purposes, and the stored mode picks the step: start a message, send it,
// or go back to receiving.
void MailPanel::EMSendBtnClick()
{
    auto& m = tab_.state().mail;
    switch (mail::sendStepOf(m.EMAIL_MODE)) {
    case mail::SendStep::StartNew:
        m.REPLYFORWRD_FLG.clear();
        AttachBtn->setEnabled(true);
        DellAttBtn->setEnabled(true);
        Edit19->setText(m.FROM_EMAIL);
        Edit16->clear();
        Edit17->clear();
        Edit18->clear();
        // Filled only after the boxes are cleared, otherwise the To address would be lost again.
        if (m.AUTOFILLEM_FLG)
            FillEMAddresses();
        Memo4->clear();
        dropViewedAttachments();
        Edit18->setFocus();
        setMode(mail::afterStartNew());
        return;
    case mail::SendStep::Send:
        SendSMTPMail();
        return;
    case mail::SendStep::BackToReceive:
        m.REPLYFORWRD_FLG.clear();
        setMode(mail::afterBackToReceive());
        return;
    }
}

// Does nothing with an empty message list. The addresses are filled in whatever the mode, but only
// mode "R" switches to composing; a message already being written keeps its mode and attachments.
void MailPanel::EMReplyBtnClick()
{
    if (StringGrid4->rowCount() == 0)
        return;
    auto& m = tab_.state().mail;
    Edit18->setText(mail::replyAddress(viewed_.replyToAddresses, viewed_.fromAddresses));
    Edit19->setText(m.FROM_EMAIL);
    if (m.EMAIL_MODE != QLatin1String("R"))
        return;
    EMSendBtn->setText(QStringLiteral("Send"));
    m.EMAIL_MODE = QStringLiteral("N");
    Label4->setText(QStringLiteral(" - Compose Reply - "));
    // Separate from EMAIL_MODE, although both use the letter "R": here it marks a reply, where a
    // forward sets "F".
    m.REPLYFORWRD_FLG = QStringLiteral("R");
    // A reply does not carry the viewed message's attachments along; EMFrwdBtnClick leaves the
    // list as it is.
    dropViewedAttachments();
    AttachBtn->setEnabled(true);
    DellAttBtn->setEnabled(true);
    Memo4->setFocus();
}

// The recipient is cleared in every mode, as a forward goes to someone new, and the focus ends
// there. Subject and text are not touched here, so what is on show stays in the boxes.
void MailPanel::EMFrwdBtnClick()
{
    auto& m = tab_.state().mail;
    Edit18->clear();
    Edit19->setText(m.FROM_EMAIL);
    if (m.EMAIL_MODE != QLatin1String("R"))
        return;
    EMSendBtn->setText(QStringLiteral("Send"));
    m.EMAIL_MODE = QStringLiteral("N");
    Label4->setText(QStringLiteral(" - Forward Message - "));
    m.REPLYFORWRD_FLG = QStringLiteral("F");
    AttachBtn->setEnabled(true);
    DellAttBtn->setEnabled(true);
    Edit18->setFocus();
}

// Places every control from the panel's size. mailPanelPlaces works out the parts that depend on
// the size, and the fixed offsets are added here.
void MailPanel::LayoutMailPanel()
{
    mail::MailPanelDesign d;
    // The real heights replace the design values, so a grid height set elsewhere survives a resize
    // of the panel.
    d.gridHeight = StringGrid4->height();
    d.attachButtonHeight = AttachBtn->height();
    const int w = Panel3->width();
    const mail::MailPanelPlaces p = mail::mailPanelPlaces(w, Panel3->height(), d);
    const int left = d.labelLeft, labelWidth = d.boxLeft - d.labelLeft - 6, rowHeight = 28;

    // The mode buttons above the boxes, the busy indicator at the row's end; the mode label
    // (or the viewed message's date) under the text's label, where a narrow panel keeps it.
    int x = left;
    // Buttons 90 wide with a gap of 5 make steps of 95, so after the four x is left + 380.
    for (QPushButton* b : {EMRecvBtn, EMSendBtn, EMReplyBtn, EMFrwdBtn}) {
        b->setGeometry(x, 6, 90, 28);
        x += 95;
    }
    // The bar, 80 wide, ends level with the boxes, but max keeps it from sliding over the buttons
    // on a narrow panel.
    AniIndicator1->setGeometry(std::max(x, d.boxLeft + p.boxWidth - 80), 12, 80, 16);
    Label4->setGeometry(left, d.memoTop + rowHeight, labelWidth, 2 * rowHeight);

    // The four boxes and the text, each beside its label.
    const QList<QWidget*> boxes{Edit19, Edit18, Edit16, Edit17};
    // The rows start at 46, 80, 114 and 148: each is 28 high with a gap of 6.
    for (int i = 0; i < boxes.size(); ++i) {
        boxes[i]->setGeometry(d.boxLeft, 46 + 34 * i, p.boxWidth, rowHeight);
        boxLabels_[i]->setGeometry(left, 46 + 34 * i, labelWidth, rowHeight);
    }
    Memo4->setGeometry(d.boxLeft, d.memoTop, p.boxWidth, p.memoHeight);
    boxLabels_[4]->setGeometry(left, d.memoTop, labelWidth, rowHeight);

    ListBox6->setGeometry(d.boxLeft, p.listTop, p.boxWidth, p.listHeight);
    attachLabel_->setGeometry(left, p.attachLabelTop, labelWidth, 20);
    AttachBtn->setGeometry(left, p.attachButtonTop, labelWidth, AttachBtn->height());
    // Two buttons share the label column with a gap of 4. A width of 100 gives 48 each, the second
    // starting at 52; an odd width leaves one pixel over.
    const int half = (labelWidth - 4) / 2;
    SaveAttBtn->setGeometry(left, p.saveDeleteTop, half, rowHeight);
    DellAttBtn->setGeometry(left + half + 4, p.saveDeleteTop, half, rowHeight);

    // Placed after the text box and the list, because a resize of the grid runs StringGrid4Resize,
    // which reads the text box's new position and height.
    StringGrid4->setGeometry(d.boxLeft, p.gridTop, p.boxWidth, d.gridHeight);
    ViewBtn->setGeometry(left, p.gridTop, labelWidth, rowHeight);
    DellMsgBtn->setGeometry(left, p.gridTop + rowHeight + 5, labelWidth, rowHeight);
}

// Changes only the height of the attachment list, to suit the grid's new height; its position and
// width stay as the last full layout set them.
void MailPanel::StringGrid4Resize()
{
    ListBox6->resize(ListBox6->width(),
                     mail::attachmentListHeight(Panel3->height(), Memo4->y(), Memo4->height(),
                                                StringGrid4->height()));
}

// Adds the file to the attachment list, which owns the item and also keeps the path as item data.
// In mode "R" it then acts as if the send button had been clicked; in another mode the file just
// joins the list.
void MailPanel::startMessageWithAttachment(const QString& path)
{
    auto* item = new QListWidgetItem(path, ListBox6);
    item->setData(Qt::UserRole, path);
    if (tab_.state().mail.EMAIL_MODE == QLatin1String("R"))
        EMSendBtnClick();
}

} // namespace sharing
