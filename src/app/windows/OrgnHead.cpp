/*
 * Builds the window that adds and edits album and list headers, and moves its records between the
 * shared catalogue table, the bound fields and the file. FormShow opens or rereads the table and,
 * when ADDORGHEADR_FLG asks for it, appends a record, which the table's OnNewRecord handler fills.
 * The kind buttons work in both directions: a click changes the record through kindChange, and
 * moving to another record sets the buttons through showRecordKind, with showingKind_ keeping the
 * second from triggering the first. FormCloseQuery saves first, then has the main window's header
 * table and tile list read the result.
 */
#include "app/windows/OrgnHead.h"

#include "catalogue/organize/TableCopies.h"
#include "catalogue/tables/MediaTables.h"
#include "platform/ui/bind/BindNavigator.h"
#include "platform/ui/bind/BindScope.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

platform::ui::OnDemand<TOrgnHead1> OrgnHead1;

using catalogue::MediaKind;
using platform::ui::connectGuarded;
namespace org = catalogue::organize;

namespace {

// The object name and the caption are separate, so a caption can be reworded without breaking a
// lookup by name. Buttons sharing one parent exclude each other, which is why all four are given
// the same group box.
QRadioButton* kindButton(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QRadioButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TOrgnHead1::TOrgnHead1(catalogue::SharedState& state, catalogue::MainServices& main,
                       catalogue::Catalogue& catalogue, QWidget* parent)
    : Window(parent), ClientDataSet2(catalogue.HeaderWindowHeaders), state_(state), main_(main),
      mainHeaders_(catalogue.ClientDataSet2)
{
    setObjectName(QStringLiteral("OrgnHead1"));
    setWindowTitle(QStringLiteral("Create New Photo Album or Play List"));
    move(500, 450);
    resize(430, 300);
    catalogue::defineMediaHeaderTable(ClientDataSet2);
    // These handlers live in a table that belongs to the catalogue and capture this window, so the
    // destructor has to clear them.
    ClientDataSet2.OnNewRecord = [this](platform::TClientDataSet&) { ClientDataSet2NewRecord(); };
    ClientDataSet2.BeforePost = [this](platform::TClientDataSet&) { ClientDataSet2BeforePost(); };

    BindNavigator1 = new platform::ui::BindNavigator(this);
    BindNavigator1->setObjectName(QStringLiteral("BindNavigator1"));
    Label34 = new QLabel(
        QStringLiteral("Create Photo Album, Video or Music Play Lists, or Text List"), this);
    Label31 = new QLabel(QStringLiteral("Document, Image, Text, or MultiMedia Name"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Enter Name of File"));
    Edit1->setMaxLength(50);
    Label32 = new QLabel(QStringLiteral("Document, Image, Text, or MultiMedia Description"), this);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setToolTip(QStringLiteral("Enter Description of Photo Album"));
    Edit2->setMaxLength(150);
    GRPBOXALB = new QGroupBox(this);
    GRPBOXALB->setObjectName(QStringLiteral("GRPBOXALB"));
    GRPBOXALB->setToolTip(QStringLiteral("Select Photo Album or Play Lists for Files"));
    RDALBM = kindButton("RDALBM", "Album", GRPBOXALB);
    RDTEXT = kindButton("RDTEXT", "Text", GRPBOXALB);
    RDVIDEO = kindButton("RDVIDEO", "Video", GRPBOXALB);
    RDVIDEO->setToolTip(QStringLiteral("Select Photo Album"));
    RDMUSIC = kindButton("RDMUSIC", "Music/Sound", GRPBOXALB);
    // Ticked before the toggled handlers are connected further down; otherwise this would run
    // RDALBMChange on a table that may not be open yet.
    RDALBM->setChecked(true);
    auto* kinds = new QHBoxLayout(GRPBOXALB);
    for (QRadioButton* b : {RDALBM, RDTEXT, RDVIDEO, RDMUSIC})
        kinds->addWidget(b);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    auto* v = new QVBoxLayout(this);
    v->addWidget(BindNavigator1);
    v->addWidget(Label34);
    v->addSpacing(6);
    for (QWidget* w : {static_cast<QWidget*>(Label31), static_cast<QWidget*>(Edit1),
                       static_cast<QWidget*>(Label32), static_cast<QWidget*>(Edit2),
                       static_cast<QWidget*>(GRPBOXALB)})
        v->addWidget(w);
    v->addStretch(1);
    v->addWidget(StatusBar1);

    // One scope serves both fields and the navigator, so they follow the same current record, and
    // commitPending can write what is typed in either field.
    bind_ = new platform::ui::BindScope(ClientDataSet2, this);
    bind_->bind(Edit1, QStringLiteral("MediaList"));
    bind_->bind(Edit2, QStringLiteral("MediaListDesc"));
    BindNavigator1->setScope(bind_);
    // Covers moves made by the navigator: each table change brings the kind buttons into line with
    // the record.
    connect(bind_, &platform::ui::BindScope::tableChanged, this, &TOrgnHead1::showRecordKind);

    connectGuarded(RDALBM, &QRadioButton::toggled, this, &TOrgnHead1::RDALBMChange);
    connectGuarded(RDVIDEO, &QRadioButton::toggled, this, &TOrgnHead1::RDVIDEOChange);
    connectGuarded(RDMUSIC, &QRadioButton::toggled, this, &TOrgnHead1::RDMUSICChange);
    connectGuarded(RDTEXT, &QRadioButton::toggled, this, &TOrgnHead1::RDTEXTChange);
}

// The table outlives the window: it forgets the window's handlers.
TOrgnHead1::~TOrgnHead1()
{
    // bind_ is a child widget object, deleted by the base class only after this destructor has run
    // and the members are gone, so its signal has to be cut here.
    disconnect(bind_, nullptr, this, nullptr); // no table event reaches a window going away
    ClientDataSet2.OnNewRecord = nullptr;
    ClientDataSet2.BeforePost = nullptr;
}

// The table is opened once and kept, but read again at each showing so that it never shows or
// writes back what the main window has changed since.
void TOrgnHead1::FormShow()
{
    const QString path =
        state_.paths.ROOTPATH + state_.paths.FILE_DELIM + QLatin1String(catalogue::kMediaHFile);
    // createdWithoutFile_ keeps the answer of the first opening for later showings and for the
    // save at close. While it is true the table is not reread at a later showing.
    if (!ClientDataSet2.Active())
        createdWithoutFile_ = org::openOrCreateTable(ClientDataSet2, path);
    else if (!createdWithoutFile_)
        org::reloadAtSameRow(ClientDataSet2);
    if (state_.tabs.ADDORGHEADR_FLG)
        AppendHeader();
    showRecordKind();
}

// The request flag is cleared only after Append has succeeded, so a failed append leaves the
// request standing. Clearing it makes the request count once: the next plain showing adds no
// record.
void TOrgnHead1::AppendHeader()
{
    ClientDataSet2.Append(); // the new-record defaults fill it
    state_.tabs.ADDORGHEADR_FLG = false;
    Edit1->setFocus();
}

// Runs inside Append, through OnNewRecord. The returned defaults replace those of an earlier new
// record, so FormCloseQuery can compare only the latest one.
void TOrgnHead1::ClientDataSet2NewRecord()
{
    newDefaults_ =
        org::writeNewHeaderDefaults(ClientDataSet2, state_.counters.PHOTOALMB_CTR, Now());
    main_.ShowListCounters();
}

// Runs before each post, edits of existing records included, so DateCreated carries the time of
// the latest post.
void TOrgnHead1::ClientDataSet2BeforePost()
{
    ClientDataSet2.FieldByName(QStringLiteral("DateCreated")).SetAsDateTime(Now());
}

// Returns a reference, so the caller works on the shared counter itself and not on a copy. Photo
// leaves the switch and shares the last return with any value outside the enumeration.
qint64& TOrgnHead1::counterOf(MediaKind kind)
{
    catalogue::Counters& c = state_.counters;
    switch (kind) {
    case MediaKind::Video:
        return c.VIDEOLIST_CTR;
    case MediaKind::Music:
        return c.MUSICLIST_CTR;
    case MediaKind::Text:
        return c.TEXTLIST_CTR;
    case MediaKind::Photo:
        break;
    }
    return c.PHOTOALMB_CTR;
}

// Only the button that became ticked acts; a refused change puts the buttons back.
void TOrgnHead1::kindChange(QRadioButton* button, MediaKind kind)
{
    // Going from Album to Video emits toggled twice, once for RDALBM going off and once for
    // RDVIDEO going on; only the second call gets past this test. Ticks set by showRecordKind are
    // stopped by showingKind_.
    if (showingKind_ || !button->isChecked())
        return;
    try {
        // Text still being typed goes into the record first, so the kind change works on the
        // record as the user sees it.
        bind_->commitPending();
        org::applyKindChange(ClientDataSet2, kind, counterOf(kind));
    } catch (...) {
        // By now the clicked button is already ticked while the record may still hold its old
        // kind. The buttons are reset from the record before the error travels on.
        showRecordKind();
        throw;
    }
    main_.ShowListCounters();
}

void TOrgnHead1::RDALBMChange()
{
    kindChange(RDALBM, MediaKind::Photo);
}
void TOrgnHead1::RDVIDEOChange()
{
    kindChange(RDVIDEO, MediaKind::Video);
}
void TOrgnHead1::RDMUSICChange()
{
    kindChange(RDMUSIC, MediaKind::Music);
}
void TOrgnHead1::RDTEXTChange()
{
    kindChange(RDTEXT, MediaKind::Text);
}

// The buttons show the kind of the record shown.
void TOrgnHead1::showRecordKind()
{
    // An empty table in browse state has no record to read a kind from. A first record still being
    // inserted is in another state, so it gets its buttons set even when the count is 0.
    const bool noRecord = ClientDataSet2.RecordCount() == 0 &&
                          ClientDataSet2.State() == platform::TDataSetState::dsBrowse;
    if (!ClientDataSet2.Active() || noRecord)
        return;
    const MediaKind kind = catalogue::mediaKindFromLetter(
        ClientDataSet2.FieldByName(QStringLiteral("MediaType")).AsString());
    // Album is the starting choice, so it stands for Photo and for whatever the three tests below
    // do not match.
    QRadioButton* shown = RDALBM;
    if (kind == MediaKind::Video)
        shown = RDVIDEO;
    else if (kind == MediaKind::Music)
        shown = RDMUSIC;
    else if (kind == MediaKind::Text)
        shown = RDTEXT;
    // setChecked emits toggled before it returns, so the flag needs to be up just for this one
    // call. Without it, merely moving to a record would apply a kind change to it.
    showingKind_ = true;
    shown->setChecked(true);
    showingKind_ = false;
}

// Never refuses: a failure while saving is reported and the window still closes.
bool TOrgnHead1::FormCloseQuery()
{
    // The order matters: pending text is committed first so that a typed name counts as a change,
    // then an untouched new record is cancelled so that it is not saved. An exception skips the
    // rest of this block, but the two blocks below still run.
    platform::ui::guarded(this, [this] {
        if (!ClientDataSet2.Active())
            return;
        if (bind_->hasPending())
            bind_->commitPending();
        if (org::isUnchangedNewHeader(ClientDataSet2, newDefaults_))
            ClientDataSet2.Cancel();
        newDefaults_.reset();
        org::saveWithoutOverwrite(ClientDataSet2, createdWithoutFile_);
    });
    // Closing and opening makes the main table read the file just saved, so this must come after
    // the save. A main table that was closed stays closed.
    platform::ui::guarded(this, [this] {
        if (mainHeaders_.Active()) {
            mainHeaders_.Close();
            mainHeaders_.Open();
        }
    });
    // Comes last, once the main header table has been read again.
    platform::ui::guarded(this, [this] { main_.BldTileList2H(); });
    return true;
}
