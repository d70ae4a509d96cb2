/*
 * Shows and edits the catalogue's items of one kind, with a small picture for photos. FormShow
 * settles the kind in WKFROM first, then fills the group list and opens the item table for that
 * kind. From there bind_ joins the current record to the input fields, and its tableChanged signal
 * leads to showItemPicture, which uses pictured_ to avoid decoding the same file twice. Inserting
 * and posting run the two handlers set on ClientDataSet1, which write defaults and stamps.
 * FormCloseQuery cancels an unfinished edit, saves and closes the table, and reopens the main item
 * table if it was open.
 */
#include "app/windows/OrganizeM.h"

#include "catalogue/organize/Groups.h"
#include "catalogue/organize/ItemLogic.h"
#include "catalogue/organize/ListFilters.h"
#include "catalogue/organize/TableCopies.h"
#include "catalogue/tables/GroupsTable.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/image/StoredPicture.h"
#include "platform/os/Error.h"
#include "platform/ui/DblClickLineEdit.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/bind/BindNavigator.h"
#include "platform/ui/bind/BindScope.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

platform::ui::OnDemand<TOrganize1> Organize1;

using platform::ui::connectGuarded;
namespace org = catalogue::organize;

namespace {

// In device-independent pixels: the fixed size of Image1, and the base for the size at which files
// are decoded.
constexpr QSize kPictureSize{120, 98};

// Returns the widget it was given, with its own type, so that creating, naming and assigning fit
// in one expression. Without a hint no tooltip is set.
template <class W> W* named(W* w, const char* name, const char* hint = nullptr)
{
    w->setObjectName(QString::fromLatin1(name));
    if (hint)
        w->setToolTip(QString::fromLatin1(hint));
    return w;
}

} // namespace

TOrganize1::TOrganize1(catalogue::SharedState& state, catalogue::MainServices& main,
                       catalogue::Catalogue& catalogue, QWidget* parent)
    : Window(parent), ClientDataSet1(catalogue.ItemWindowItems), state_(state), main_(main),
      mainItems_(catalogue.ClientDataSet1)
{
    setObjectName(QStringLiteral("Organize1"));
    setWindowTitle(QStringLiteral("Media and Document Info"));
    move(850, 200);
    resize(470, 600);
    // The fields are defined before the bindings below refer to them by name.
    catalogue::defineMediaItemTable(ClientDataSet1);
    ClientDataSet1.SetFiltered(true);
    ClientDataSet1.OnNewRecord = [this](platform::TClientDataSet&) { ClientDataSet1NewRecord(); };
    ClientDataSet1.BeforePost = [this](platform::TClientDataSet&) { ClientDataSet1BeforePost(); };

    BindNavigator1 = named(new platform::ui::BindNavigator(this), "BindNavigator1");
    using B = platform::ui::BindNavigator::Button;
    BindNavigator1->setVisibleButtons(
        {B::First, B::Prior, B::Next, B::Last, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh});
    Label34 = new QLabel(QStringLiteral("Document, Image or Media File Detail"), this);
    QFont bold = Label34->font();
    bold.setBold(true);
    Label34->setFont(bold);
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    Label1 = named(new QLabel(QStringLiteral("."), StatusBar1), "Label1");
    StatusBar1->addWidget(Label1, 1);

    auto* v = new QVBoxLayout(this);
    v->addWidget(BindNavigator1);
    v->addWidget(Label34);
    // buildFields creates the widgets that the bind calls below attach to fields, so it has to run
    // first.
    v->addWidget(buildFields(), 1);
    v->addWidget(StatusBar1);

    bind_ = new platform::ui::BindScope(ClientDataSet1, this);
    bind_->bind(Edit1, QStringLiteral("Name"));
    bind_->bind(Edit2, QStringLiteral("Description"));
    bind_->bind(Edit3, QStringLiteral("Path"));
    bind_->bind(Edit5, QStringLiteral("IconPath"));
    bind_->bind(Edit4, QStringLiteral("SearchWord"));
    bind_->bind(Memo1, QStringLiteral("Comments"));
    bind_->bind(CMBPRIORITY, QStringLiteral("Priority"));
    bind_->bind(CMBGROUP, QStringLiteral("Group"));
    bind_->bind(Label2, QStringLiteral("LastUpdated"));
    BindNavigator1->setScope(bind_);
    // The signal can come on moving to another record as well as on a change within one;
    // showItemPicture works out for itself whether there is anything new to load.
    connect(bind_, &platform::ui::BindScope::tableChanged, this,
            [this] { platform::ui::guarded(this, [this] { showItemPicture(); }); });

    connectGuarded(Edit3, &QLineEdit::textChanged, this, &TOrganize1::Edit3Change);
    connectGuarded(Edit3, &platform::ui::DblClickLineEdit::doubleClicked, this,
                   &TOrganize1::Edit3DblClick);
    connectGuarded(Edit5, &platform::ui::DblClickLineEdit::doubleClicked, this,
                   &TOrganize1::Edit5DblClick);
}

// The table outlives the window: it forgets the window's handlers, and no table event reaches
// this window while its members go (a picture shown then was never freed).
TOrganize1::~TOrganize1()
{
    // bind_ is a child object, which Qt deletes in the base class destructor, after members such
    // as pictured_ are gone. Without the disconnect, a signal sent at that point would run
    // showItemPicture on destroyed members.
    disconnect(bind_, nullptr, this, nullptr);
    ClientDataSet1.OnNewRecord = nullptr;
    ClientDataSet1.BeforePost = nullptr;
}

QWidget* TOrganize1::buildFields()
{
    auto* page = new QWidget(this);
    auto* form = new QVBoxLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    // Places a caption directly above its field; the order of the calls is the order on the page.
    auto labelled = [&](const char* text, QWidget* w) {
        form->addWidget(new QLabel(QString::fromLatin1(text), page));
        form->addWidget(w);
    };
    Edit1 = named(new QLineEdit(page), "Edit1", "Enter Name of File");
    // QLineEdit applies the limit to text set by code too, so a longer stored name is shown cut to
    // 50 characters.
    Edit1->setMaxLength(50);
    labelled("Document, Image, Text, or MultiMedia Name", Edit1);
    Edit2 = named(new QLineEdit(page), "Edit2");
    Edit2->setMaxLength(150);
    labelled("Document, Image, Text, or MultiMedia Description", Edit2);
    Edit3 = named(new platform::ui::DblClickLineEdit(page), "Edit3");
    Edit3->setMaxLength(200);
    labelled("Document, Image, Text, or MultiMedia Location", Edit3);
    Edit5 = named(new platform::ui::DblClickLineEdit(page), "Edit5",
                  "Select location of Icon to show for Photo Album, Video Play List or Music "
                  "Play List - Double Click to Locate");
    Edit5->setMaxLength(200);
    labelled("Document, Image, Letter, or Spread Sheet Icon Location", Edit5);
    Edit4 = named(new QLineEdit(page), "Edit4", "Enter Search word for Photo or Album");
    Edit4->setMaxLength(25);
    labelled("Document, Image, Text, or MultiMedia Search Word", Edit4);
    Memo1 = named(new QPlainTextEdit(page), "Memo1", "Enter Comments for Photo or Album");
    Memo1->setMinimumHeight(70);
    labelled("Document, Image, Text, or MultiMedia Comments", Memo1);

    GRPBOXALB =
        named(new QGroupBox(page), "GRPBOXALB", "Select Photo Album or Play Lists for Files");
    // The four buttons share GRPBOXALB as parent, which makes them exclusive in Qt: checking one
    // unchecks the others.
    RDDRAW = named(new QRadioButton(QStringLiteral("Images"), GRPBOXALB), "RDDRAW");
    RDTEXT = named(new QRadioButton(QStringLiteral("Text"), GRPBOXALB), "RDTEXT");
    RDVIDEO = named(new QRadioButton(QStringLiteral("Video"), GRPBOXALB), "RDVIDEO");
    RDMUSIC = named(new QRadioButton(QStringLiteral("Music/Sound"), GRPBOXALB), "RDMUSIC");
    RDVIDEO->setChecked(true);
    auto* kinds = new QHBoxLayout(GRPBOXALB);
    for (QRadioButton* b : {RDDRAW, RDTEXT, RDVIDEO, RDMUSIC})
        kinds->addWidget(b);
    form->addWidget(GRPBOXALB);

    CMBPRIORITY = named(new QComboBox(page), "CMBPRIORITY", "Set Priority");
    CMBPRIORITY->addItems(org::priorityList());
    CMBGROUP = named(new QComboBox(page), "CMBGROUP", "Select Group");
    Label2 = named(new QLabel(page), "Label2");
    Image1 = named(new platform::ui::ImageView(page), "Image1");
    Image1->setFixedSize(kPictureSize);
    auto* lists = new QFormLayout;
    lists->addRow(QStringLiteral("Priority"), CMBPRIORITY);
    lists->addRow(QStringLiteral("Group"), CMBGROUP);
    lists->addRow(QStringLiteral("Last Updated"), Label2);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(lists, 1);
    bottom->addWidget(Image1, 0, Qt::AlignTop);
    form->addLayout(bottom);
    return page;
}

QString TOrganize1::mediaDPath() const
{
    return state_.paths.ROOTPATH + state_.paths.FILE_DELIM + QLatin1String(catalogue::kMediaDFile);
}

void TOrganize1::FormShow()
{
    // The previous WKFROM goes in as well as the requested kinds. The result must be settled
    // before tickKind and OpenItemTable, which both read it.
    WKFROM = org::chooseItemKind(state_.kinds, WKFROM);
    tickKind();
    // The groups are listed before the table opens, so that CMBGROUP already has its entries when
    // the first record is shown.
    fillGroups();
    OpenItemTable();
    // The table is opened for one kind, so the kind buttons stay disabled until FormCloseQuery
    // enables them again.
    GRPBOXALB->setEnabled(false);
    ORGANIZEM_FLG = true;
}

void TOrganize1::tickKind()
{
    // Video is the fallback: any WKFROM other than "P", "M" or "T" ticks RDVIDEO.
    QRadioButton* b = RDVIDEO;
    if (WKFROM == QLatin1String("P"))
        b = RDDRAW;
    else if (WKFROM == QLatin1String("M"))
        b = RDMUSIC;
    else if (WKFROM == QLatin1String("T"))
        b = RDTEXT;
    b->setChecked(true);
}

// The group names the group window keeps, in name order.
void TOrganize1::fillGroups()
{
    const QStringList names = org::groupNamesIn(state_.paths.ROOTPATH + state_.paths.FILE_DELIM +
                                                QLatin1String(catalogue::kGroupsFile));
    // Filled anew on each showing; without the clear, the names would be listed again after the
    // old ones.
    CMBGROUP->clear();
    CMBGROUP->addItems(names);
}

void TOrganize1::OpenItemTable()
{
    // An empty pictured_ equals no item, so the first record is loaded even if it is the one shown
    // last.
    pictured_.reset();
    // Noted before the opening, so that it tells how things stood beforehand. FormCloseQuery
    // passes it to saveWithoutOverwrite.
    createdWithoutFile_ = !QFileInfo::exists(mediaDPath());
    org::OpenItemTable(ClientDataSet1, mediaDPath(), WKFROM, main_.Status());
    // If the opening has already signalled a table change, this call finds the same item in
    // pictured_ and returns at once.
    showItemPicture();
}

void TOrganize1::LocateItem(const QString& path)
{
    // A closed table is ruled out before its records are counted.
    if (ClientDataSet1.Active() && ClientDataSet1.RecordCount() >= 1)
        org::locateItem(ClientDataSet1, WKFROM, path);
}

void TOrganize1::ClientDataSet1NewRecord()
{
    QStringList groups;
    // The names are read back from the combo box, so they match the index passed with them; that
    // index is -1 when no group is chosen.
    for (int i = 0; i < CMBGROUP->count(); ++i)
        groups << CMBGROUP->itemText(i);
    org::writeNewItemDefaults(ClientDataSet1, org::newItemGroup(groups, CMBGROUP->currentIndex()));
}

void TOrganize1::ClientDataSet1BeforePost()
{
    org::stampItem(ClientDataSet1, Now());
}

void TOrganize1::Edit3Change()
{
    if (!ClientDataSet1.Active())
        return;
    const platform::TField& path = ClientDataSet1.FieldByName(QStringLiteral("Path"));
    // Label1 shows the Path held by the record, not the text being typed. A null Path leaves the
    // label as it is.
    if (!path.IsNull())
        Label1->setText(path.AsString());
}

// The picture of the item shown, from its file on disk and for photos only; loaded again only
// when another item, or another file, is shown.
void TOrganize1::showItemPicture()
{
    if (!ClientDataSet1.Active() || ClientDataSet1.RecordCount() == 0) {
        // While the first item is being added to an empty table, the count may still be 0 although
        // Edit3DblClick has shown its picture; in dsInsert that picture is kept.
        if (ClientDataSet1.State() != platform::TDataSetState::dsInsert) {
            pictured_.reset();
            Image1->clear();
        }
        return;
    }
    // ID and Path together identify what is shown. Item 7 with "a.jpg" is loaded once; moving to
    // item 8, or giving item 7 the path "b.jpg", loads again, while a change to its comments does
    // not.
    const std::pair<int, QString> item{
        ClientDataSet1.FieldByName(QStringLiteral("ID")).AsInteger(),
        ClientDataSet1.FieldByName(QStringLiteral("Path")).AsString()};
    if (pictured_ == item)
        return;
    // Remembered before decoding, so that a file which cannot be read is not tried again at every
    // table change.
    pictured_ = item;
    const std::optional<QString> file = org::itemPictureFile(ClientDataSet1);
    if (!file) {
        Image1->clear();
        return;
    }
    // Scaled to the screen's real pixels to stay sharp: at a ratio of 2, 120 by 98 becomes 240 by
    // 196.
    const platform::image::ImageResult r =
        platform::image::decodeFileScaled(*file, kPictureSize * devicePixelRatio());
    if (r.ok())
        Image1->setImage(r.image);
    else
        Image1->clear(); // an unreadable file shows no picture; the record is still shown
}

// A photo's picture is stored reduced, as added files are; other kinds store none.
void TOrganize1::Edit3DblClick()
{
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Open");
    req.filter = org::itemFileDialogFilter();
    const QString path = platform::ui::dialogs().openFile(this, req);
    if (path.isEmpty())
        return;
    // Values still held in the bound fields go to the record first, so that setting the file does
    // not lose them.
    bind_->commitPending();
    const bool photo =
        ClientDataSet1.FieldByName(QStringLiteral("RecordType")).AsString() == QLatin1String("P");
    platform::image::ImageResult picture;
    if (photo)
        picture = platform::image::decodeFileForStorage(path);
    // The path is passed on even if the photo could not be decoded, with a null image in place of
    // the picture; the error is raised only afterwards.
    org::setItemFile(ClientDataSet1, path, picture.ok() ? picture.image : QImage());
    if (!photo)
        return;
    if (!picture.ok())
        throw platform::Error(picture.error.toStdString());
    // Marks this file as already shown, so that the next table change does not decode it again
    // from disk.
    pictured_ = {ClientDataSet1.FieldByName(QStringLiteral("ID")).AsInteger(), path};
    Image1->setImage(picture.image);
}

void TOrganize1::Edit5DblClick()
{
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Open");
    req.filter = org::itemIconDialogFilter();
    const QString path = platform::ui::dialogs().openFile(this, req);
    if (path.isEmpty())
        return;
    // As with the item's file, typed values are written before the record is changed from code.
    bind_->commitPending();
    org::setItemIcon(ClientDataSet1, path);
}

// Never refuses. Only posted changes are kept: a record still being edited is dropped.
bool TOrganize1::FormCloseQuery()
{
    GRPBOXALB->setEnabled(true);
    ORGANIZEM_FLG = false;
    platform::ui::guarded(this, [this] {
        // This return leaves only the first block; the main table is still reopened below and the
        // window still closes.
        if (!ClientDataSet1.Active())
            return;
        bind_->refreshControls();
        ClientDataSet1.Cancel();
        // Saving comes after Cancel, which removes the unfinished edit, and before Close, while
        // the records are still at hand.
        org::saveWithoutOverwrite(ClientDataSet1, createdWithoutFile_);
        ClientDataSet1.Close();
    });
    platform::ui::guarded(this, [this] {
        // Closing and opening makes the main table load its data again after the save above. One
        // that was closed stays closed.
        if (mainItems_.Active()) {
            mainItems_.Close();
            mainItems_.Open();
        }
    });
    return true;
}
