/*
 * Shows the contacts table in a grid and two edits, and lets the user add, save, delete or pick an
 * address. A BindScope sits between the controls and the table, so typed text has to be committed
 * through it before the table moves to another record or is written out. The picked address goes
 * back to the caller through the two To-box callbacks, so the window needs no knowledge of the
 * form behind them. FormShow puts the table into edit or insert state, and the button handlers
 * build on that.
 */
#include "sharing/EMailAddr.h"

#include "platform/table/ClientDataSet.h"
#include "platform/ui/ToolButtons.h"
#include "platform/ui/bind/BindGrid.h"
#include "platform/ui/bind/BindScope.h"
#include "sharing/mail/MailRules.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::ui::pushButton;

platform::ui::OnDemand<TEMailAddr1> EMailAddr1;

using platform::ui::connectGuarded;

namespace {

} // namespace

// Contacts, state and services are references that must outlive the window. Both callbacks are
// called without a check in SelectBtnClick, so neither may be empty.
TEMailAddr1::TEMailAddr1(catalogue::SharedState& state, catalogue::MainServices& main,
                         platform::TClientDataSet& contacts, std::function<QString()> toBox,
                         std::function<void(const QString&)> setToBox, QWidget* parent)
    : Window(parent), state_(state), main_(main), contacts_(contacts), toBox_(std::move(toBox)),
      setToBox_(std::move(setToBox))
{
    setObjectName(QStringLiteral("EMailAddr1"));
    setWindowTitle(QStringLiteral("EMail Contacts"));
    setFixedSize(560, 420);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Enter EMail Address Name"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setToolTip(QStringLiteral("Enter EMail Address"));
    Grid1 = new platform::ui::BindGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAlternatingRowColors(true);
    SelectBtn = pushButton(this, "SelectBtn", "Select", "Select EMail Address to Send EMail");
    AddBtn = pushButton(this, "AddBtn", "New", "Create New EMail Address");
    SaveBtn = pushButton(this, "SaveBtn", "Save", "Save EMail Address");
    DelBtn = pushButton(this, "DelBtn", "Delete", "Delete EMail Address");
    CancelBtn = pushButton(this, "CancelBtn", "Cancel", "Close Select EMail Address Window");
    HelpBtn = pushButton(this, "HelpBtn", "Help", {});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("To EMail Name"), Edit1);
    form->addRow(QStringLiteral("To EMail Address"), Edit2);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {SelectBtn, AddBtn, SaveBtn, DelBtn})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(CancelBtn);
    row->addWidget(HelpBtn);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(Grid1, 1);
    v->addLayout(row);

    // Edits and grid share this one scope, so they work on the same table and current record. The
    // controls must already exist when they are bound.
    scope_ = new platform::ui::BindScope(contacts_, this);
    scope_->bind(Edit1, "EMailName");
    scope_->bind(Edit2, "EMailAddr");
    Grid1->setHiddenFields({QStringLiteral("ID"), QStringLiteral("DateCreated")});
    Grid1->setScope(scope_);

    connectGuarded(SelectBtn, &QPushButton::clicked, this, &TEMailAddr1::SelectBtnClick);
    connectGuarded(AddBtn, &QPushButton::clicked, this, &TEMailAddr1::AddBtnClick);
    connectGuarded(SaveBtn, &QPushButton::clicked, this, &TEMailAddr1::SaveBtnClick);
    connectGuarded(DelBtn, &QPushButton::clicked, this, &TEMailAddr1::DelBtnClick);
    connectGuarded(CancelBtn, &QPushButton::clicked, this, &TEMailAddr1::CancelBtnClick);
    connectGuarded(HelpBtn, &QPushButton::clicked, this, &TEMailAddr1::HelpBtnClick);
}

// Prepares the table for typing at once. With a closed table it returns early and changes nothing,
// not even the focus.
void TEMailAddr1::FormShow()
{
    if (!contacts_.Active())
        return;
    // An existing record is opened for editing; an empty table gets a new one, so that the edits
    // have a record to write to.
    if (contacts_.RecordCount() > 0)
        contacts_.Edit();
    else
        contacts_.Append();
    Grid1->refill();
    for (const char* field : {"EMailName", "EMailAddr"}) {
        const int c = Grid1->columnOf(QString::fromLatin1(field));
        // A negative index means the grid has no column for that field, and its width is then
        // skipped.
        if (c >= 0)
            Grid1->setColumnWidth(c, 150);
    }
    Edit1->setFocus();
}

void TEMailAddr1::AddBtnClick()
{
    // Text still pending belongs to the record being left, so it is committed before Append starts
    // a new one.
    scope_->commitPending();
    contacts_.Append();
    scope_->refreshControls();
}

// The order matters: commit moves typed text into the record, Post moves the record into the
// table, and SaveToFile writes the table. In browse state there is nothing to post, but the file
// is still written, so changes posted earlier are included.
void TEMailAddr1::SaveBtnClick()
{
    scope_->commitPending();
    if (contacts_.State() != platform::TDataSetState::dsBrowse)
        contacts_.Post();
    contacts_.SaveToFile();
}

void TEMailAddr1::DelBtnClick()
{
    // A record still being inserted was never posted, so cancelling is enough. Going on to Delete
    // would remove a stored contact instead.
    if (contacts_.State() == platform::TDataSetState::dsInsert)
        contacts_.Cancel();
    else if (contacts_.RecordCount() > 0) {
        // Drops an edit in progress, such as the one FormShow opens, before the record itself is
        // removed. An empty table reaches neither call.
        contacts_.Cancel();
        contacts_.Delete();
    }
    scope_->refreshControls();
}

void TEMailAddr1::SelectBtnClick()
{
    // Read from the edit and not from the table, so an address that was typed but not saved can be
    // used too.
    state_.mail.SELECT_EMAILADDR = Edit2->text();
    // The current To text is fetched, extended and written back whole, which lets addresses picked
    // earlier be taken into account.
    setToBox_(sharing::mail::appendAddress(toBox_(), state_.mail.SELECT_EMAILADDR));
    close();
}

void TEMailAddr1::CancelBtnClick()
{
    close();
}

void TEMailAddr1::HelpBtnClick()
{
    // Set before the call so that it is already true while ShowHelp runs.
    state_.help.FRMEMLADDR_FLG = true;
    main_.ShowHelp();
}
