/*
 * Edits the catalogue's group table through a grid and bound input fields, and keeps a group list
 * elsewhere in step with it. The constructor, FormShow and SavBtnClick go through OpenDataFile,
 * which opens the table and hands the resulting names to showNames_. The buttons change the state
 * of ClientDataSet1, while bind_ carries values between its current record and the widgets.
 * Posting a record first runs ClientDataSet1BeforePost, which stamps it with the time from Now.
 * FormClose closes the table, so each showing starts by opening it again.
 */
#include "app/windows/GroupM.h"

#include "catalogue/organize/ListFilters.h"
#include "catalogue/tables/GroupsTable.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/DblClickLineEdit.h"
#include "platform/ui/ToolButtons.h"
#include "platform/ui/bind/BindGrid.h"
#include "platform/ui/bind/BindScope.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

platform::ui::OnDemand<TGroup1> Group1;

using platform::ui::connectGuarded;
namespace org = catalogue::organize;

void showGroupNames(QComboBox* combo, const org::GroupNames& names)
{
    combo->clear();
    combo->addItems(names.names);
    // Qt selects the first entry when items are added to an empty combo box, so "none chosen" has
    // to be set as -1. With two names, chooseFirst gives 0 and otherwise -1; an empty list gives
    // -1 either way.
    combo->setCurrentIndex(names.chooseFirst && combo->count() > 0 ? 0 : -1);
}

TGroup1::TGroup1(catalogue::SharedState& state, catalogue::Catalogue& catalogue,
                 NamesShown showNames, QWidget* parent)
    : Window(parent), ClientDataSet1(catalogue.Groups), state_(state),
      mainItems_(catalogue.ClientDataSet1), showNames_(std::move(showNames))
{
    setObjectName(QStringLiteral("Group1"));
    setWindowTitle(QStringLiteral("Group Maintenance"));
    resize(640, 320);
    // The fields are defined only while the table is closed; an open one already has them.
    if (!ClientDataSet1.Active()) // the start code opens it to list the groups
        catalogue::defineGroupsTable(ClientDataSet1);
    ClientDataSet1.BeforePost = [this](platform::TClientDataSet&) { ClientDataSet1BeforePost(); };

    auto* bar = new QToolBar(this);
    AddBtn = platform::ui::toolButton(bar, "AddBtn", "Add", "Add New Group");
    EdtBtn = platform::ui::toolButton(bar, "EdtBtn", "Edit", "Edit Group Information");
    SavBtn = platform::ui::toolButton(bar, "SavBtn", "Save", "Save Group Information");
    DeltBtn = platform::ui::toolButton(bar, "DeltBtn", "Delete", "Delete Group Information");

    Splitter1 = new QSplitter(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Grid1 = new platform::ui::BindGrid(Splitter1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Splitter1->addWidget(Grid1);
    // buildEditor creates Edit1, Edit2, Edit3 and Label3, so it must run before the bind calls
    // below, which use those pointers.
    Splitter1->addWidget(buildEditor());
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(bar);
    v->addWidget(Splitter1, 1);

    bind_ = new platform::ui::BindScope(ClientDataSet1, this);
    bind_->bind(Edit1, QStringLiteral("Name"));
    bind_->bind(Edit2, QStringLiteral("Description"));
    bind_->bind(Edit3, QStringLiteral("IconPath"));
    bind_->bind(Label3, QStringLiteral("DateCreated"));
    Grid1->setScope(bind_);

    connectGuarded(AddBtn, &QToolButton::clicked, this, &TGroup1::AddBtnClick);
    connectGuarded(EdtBtn, &QToolButton::clicked, this, &TGroup1::EdtBtnClick);
    connectGuarded(SavBtn, &QToolButton::clicked, this, &TGroup1::SavBtnClick);
    connectGuarded(DeltBtn, &QToolButton::clicked, this, &TGroup1::DeltBtnClick);
    connectGuarded(Edit3, &platform::ui::DblClickLineEdit::doubleClicked, this,
                   &TGroup1::Edit3DblClick);
    platform::ui::guarded(this, [this] { OpenDataFile(); });
}

QWidget* TGroup1::buildEditor()
{
    auto* page = new QWidget(Splitter1);
    auto* form = new QFormLayout(page);
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Enter Name of Group"));
    // QLineEdit also cuts text set by code: a name of 25 characters is shown as its first 20.
    Edit1->setMaxLength(20);
    Edit2 = new QLineEdit(page);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setToolTip(QStringLiteral("Enter Description of Group"));
    Edit2->setMaxLength(200);
    Edit3 = new platform::ui::DblClickLineEdit(page);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMaxLength(200);
    Label3 = new QLabel(page);
    Label3->setObjectName(QStringLiteral("Label3"));
    form->addRow(QStringLiteral("Name"), Edit1);
    form->addRow(QStringLiteral("Description"), Edit2);
    form->addRow(QStringLiteral("Icon Path"), Edit3);
    form->addRow(QString(), Label3);
    return page;
}

org::GroupNames openGroups(const catalogue::SharedState& state, platform::TClientDataSet& groups,
                           const QDateTime& now)
{
    // With ROOTPATH "/data" and FILE_DELIM "/" this gives "/data/Groups.cds".
    const QString path =
        state.paths.ROOTPATH + state.paths.FILE_DELIM + QLatin1String(catalogue::kGroupsFile);
    return org::OpenDataFile(groups, path, now);
}

void TGroup1::OpenDataFile()
{
    const org::GroupNames names = openGroups(state_, ClientDataSet1, Now());
    // The callback may be empty, and calling an empty std::function throws.
    if (showNames_)
        showNames_(names);
}

void TGroup1::FormShow()
{
    // FormClose left the table closed, so a window shown again must reopen it before the grid has
    // rows.
    OpenDataFile();
    Grid1->setHiddenFields({QStringLiteral("ID")});
}

void TGroup1::FormClose()
{
    if (ClientDataSet1.Active())
        ClientDataSet1.Close(); // drops a group still being added or edited
}

void TGroup1::AddBtnClick()
{
    // Append only starts a new record; it is not posted until Save, and closing the window before
    // that drops it.
    ClientDataSet1.Append();
    Edit1->setFocus();
}

void TGroup1::EdtBtnClick()
{
    ClientDataSet1.Edit();
}

void TGroup1::SavBtnClick()
{
    // Text still held in a bound field is written to the record first, or Post would store the
    // record without it.
    bind_->commitPending();
    // In dsBrowse no record is being added or edited, so there is nothing to post. Post itself
    // triggers the stamp in ClientDataSet1BeforePost.
    if (ClientDataSet1.State() != platform::TDataSetState::dsBrowse)
        ClientDataSet1.Post();
    ClientDataSet1.Close();
    // Opening through OpenDataFile also passes the names to showNames_ again, so the main window's
    // list follows a new or renamed group.
    OpenDataFile();
}

// Only a Yes deletes, and never a group that an item of any list carries.
void TGroup1::DeltBtnClick()
{
    // mainItems_ is passed along so that groups can be checked against the items using them. The
    // question is a callback, which leaves deleteGroup to decide whether and when to ask.
    const auto outcome =
        org::deleteGroup(ClientDataSet1, mainItems_, Edit1->text(), [this](const QString& q) {
            return platform::ui::dialogs().question(this, q) == platform::ui::Answer::Yes;
        });
    if (outcome == org::GroupDeleteOutcome::InUse)
        platform::ui::dialogs().notice(this, QLatin1String(org::kGroupInUseMessage));
}

void TGroup1::Edit3DblClick()
{
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Open");
    req.filter = org::itemIconDialogFilter();
    const QString path = platform::ui::dialogs().openFile(this, req);
    // An empty path means that no file was chosen; leaving here keeps the record out of edit
    // state.
    if (path.isEmpty())
        return;
    // A group being added already accepts values, so Edit is called only in the other states.
    if (ClientDataSet1.State() != platform::TDataSetState::dsInsert)
        ClientDataSet1.Edit();
    Edit3->setText(path); // the binding writes it into IconPath
}

void TGroup1::ClientDataSet1BeforePost()
{
    org::stampGroup(ClientDataSet1, Now());
}
