/*
 * Runs a tile list that has two modes: one tile per album or play list, or the items of one list
 * behind a leading back tile. Clicking a list tile filters items_ by its name and asks main_ for
 * the item tiles; the back tile asks for the list tiles again. Clicking an item records it in
 * state_.current and hands its path to the main services and, depending on the options, to the
 * item window. The filter, the current list, DETAIL_FLG and the New button describe the mode
 * together and have to change together.
 */
#include "app/OrganizeTab.h"

#include "app/Tabs.h"
#include "app/windows/OrganizeM.h"
#include "catalogue/organize/ListFilters.h"
#include "catalogue/organize/OrganizeActions.h"
#include "catalogue/organize/Tiles.h"
#include "platform/table/ClientDataSet.h"
#include "platform/table/RowById.h"
#include "platform/ui/Window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace catalogue {

using platform::ui::connectGuarded;
using platform::ui::Tile;

// The tab keeps references to both data sets and to the shared state, so these must outlive it.
// The callbacks given to TileList2 capture this, which works because the list is a child widget of
// the tab.
OrganizeTab::OrganizeTab(SharedState& state, MainServices& main, platform::TClientDataSet& items,
                         platform::TClientDataSet& headers, QWidget* parent)
    : QWidget(parent), state_(state), main_(main), items_(items), headers_(headers)
{
    ToolBar2 = new QToolBar(this);
    TNewAlbBtn = toolButton(ToolBar2, "TNewAlbBtn", "New", "Create New Album or Play List");
    TOOpenBtn = toolButton(ToolBar2, "TOOpenBtn", "Open",
                           "Find and Select Files for current Album or Play List");
    TODeleteBtn = toolButton(ToolBar2, "TODeleteBtn", "Delete",
                             "Delete Selected Photos or Media Files from Quillmere");
    TOPrintBtn = toolButton(ToolBar2, "TOPrintBtn", "Print", "Print Photos for Quillmere Album");
    TOSendBtn = toolButton(ToolBar2, "TOSendBtn", "Send",
                           "Send Photos or Media Files to other Users on the LAN");
    CMBGROUP = toolCombo(ToolBar2, "CMBGROUP", QString(), 140);
    TOGrpBtn = toolButton(ToolBar2, "TOGrpBtn", "Group", "Create and Maintain Groups");
    TOSlideBtn = toolButton(ToolBar2, "TOSlideBtn", "Slide Show");
    TOSelectBtn = toolButton(ToolBar2, "TOSelectBtn", "Select");
    TDeleteAlbBtn = toolButton(ToolBar2, "TDeleteAlbBtn", "Delete Album ", "Delete Photo Album");
    TOPropTBtn = toolButton(ToolBar2, "TOPropTBtn", "Properties");
    TOHelpBtn = toolButton(ToolBar2, "TOHelpBtn", "Help", "Help with Organizing Files");

    TileList2 = new platform::ui::TileList(this);
    TileList2->setObjectName("TileList2");
    TileList2->setRows(4);
    TileList2->setColumns(4);
    TileList2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TileList2->setNotesVisible(true);
    TileList2->setCustomizeTile(std::bind_front(&OrganizeTab::TileList2CustomizeTile, this));
    // Stored pictures are read only for tiles on screen, on the threads that decode them.
    TileList2->setPictureSource([this](const Tile& t) {
        // Pictures are asked for after the tiles are built, when the data set may have been
        // closed; an empty reader is the answer then. The tile's Tag is the ID of the row to read.
        return items_.Active()
                   ? items_.PictureReader(QStringLiteral("ID"), t.Tag, QStringLiteral("Image"))
                   : platform::TClientDataSet::PictureRead();
    });

    auto* v = columnLayout(this);
    v->addWidget(ToolBar2);
    v->addWidget(TileList2, 1);
    // Tests Organize1 at the time of the call, not now, because the item window is created on
    // demand and may not exist yet.
    LocateInItemWindow = [](const QString& path) {
        if (Organize1)
            Organize1->LocateItem(path);
    };
    connectHandlers();
}

OrganizeTab::~OrganizeTab() = default;

void OrganizeTab::connectHandlers()
{
    connectGuarded(TileList2, &platform::ui::TileList::tileClick, this,
                   &OrganizeTab::TileList2TileClick);
    connectGuarded(TNewAlbBtn, &QToolButton::clicked, this, &OrganizeTab::TNewAlbBtnClick);
    connectGuarded(TOOpenBtn, &QToolButton::clicked, this, &OrganizeTab::TOOpenBtnClick);
    connectGuarded(TODeleteBtn, &QToolButton::clicked, this, &OrganizeTab::TODeleteBtnClick);
    connectGuarded(TDeleteAlbBtn, &QToolButton::clicked, this, &OrganizeTab::TDeleteAlbBtnClick);
    connectGuarded(TOPropTBtn, &QToolButton::clicked, this, &OrganizeTab::TOPropTBtnClick);
    connectGuarded(TOGrpBtn, &QToolButton::clicked, this, &OrganizeTab::TOGrpBtnClick);
    connectGuarded(TOPrintBtn, &QToolButton::clicked, this, &OrganizeTab::TOPrintBtnClick);
    connectGuarded(TOSlideBtn, &QToolButton::clicked, this, &OrganizeTab::TOSlideBtnClick);
    connectGuarded(TOHelpBtn, &QToolButton::clicked, this, &OrganizeTab::TOHelpBtnClick);
}

// The folder and the name are joined as they are, so BMP_PATH has to bring its own trailing
// separator.
QImage OrganizeTab::icon(const QString& file)
{
    return icons_.get(state_.paths.BMP_PATH + file);
}

namespace {

// Copies the plain values and leaves the picture out. Callers add it, since finding it takes the
// icon folder or the item's picture kind.
Tile toTile(const organize::TileValues& v)
{
    Tile t;
    t.Caption = v.Caption;
    t.Notes = v.Notes;
    t.Badge = v.Badge;
    t.Tag = v.Tag;
    t.DataString = v.DataString;
    return t;
}

} // namespace

// ---------------------------------------------------------------- tiles

QStringList OrganizeTab::BldTileList2H()
{
    // Receives the captions in tile order for the caller. It stays empty when the header table is
    // closed, though the old tiles are still cleared.
    QStringList names;
    platform::ui::TileList::UpdateGuard update(*TileList2);
    TileList2->clear();
    if (!headers_.Active())
        return names;
    for (headers_.First(); !headers_.Eof(); headers_.Next()) {
        const organize::TileValues v = organize::headerTile(organize::readHeaderRecord(headers_));
        Tile t = toTile(v);
        t.Bitmap = icon(v.iconFile);
        TileList2->addTile(t);
        names << v.Caption;
    }
    return names;
}

// Gives the captions that BldTileList2H would show without touching the tiles. Both go through
// headerTile, so the names agree. The walk moves the cursor of the data set passed in.
QStringList OrganizeTab::albumNames(platform::TClientDataSet& headers)
{
    QStringList names;
    if (!headers.Active())
        return names;
    for (headers.First(); !headers.Eof(); headers.Next())
        names << organize::headerTile(organize::readHeaderRecord(headers)).Caption;
    return names;
}

// Shows the rows that the filter on items_ lets through, so the filter must be set before the
// call, as openList does. The back tile is added ahead of the check for an open table, which
// leaves the user a way back even when there are no items.
void OrganizeTab::BldTileList2D()
{
    ++rebuilds_;
    platform::ui::TileList::UpdateGuard update(*TileList2);
    TileList2->clear();
    const organize::TileValues back = organize::backTile();
    Tile b = toTile(back);
    b.Bitmap = icon(back.iconFile);
    TileList2->addTile(b);
    if (!items_.Active())
        return;
    const bool useImagePath = state_.options.USEIMGPATH_FLG;
    for (items_.First(); !items_.Eof(); items_.Next()) {
        const organize::TileValues v =
            organize::itemTile(organize::readItemRecord(items_), useImagePath);
        Tile t = toTile(v);
        // A stored image gets just a key here and is read later through the picture source. A
        // picture file that is not on disk leaves its tile without a picture, but the tile is
        // still added.
        switch (v.picture) {
        case organize::TilePicture::None:
            break;
        case organize::TilePicture::BmpIcon:
            t.Bitmap = icon(v.iconFile);
            break;
        case organize::TilePicture::StoredImage:
            // A new name per rebuild: the picture of an item may have changed since the last.
            t.BitmapKey = QStringLiteral("item:%1:%2").arg(rebuilds_).arg(v.Tag);
            break;
        case organize::TilePicture::IconPathFile:
            if (QFileInfo(v.picturePath).isFile())
                t.BitmapPath = v.picturePath;
            break;
        }
        TileList2->addTile(t);
    }
}

// Takes the colours from the shared state at each call, so they are not fixed at the time a tile
// is built.
void OrganizeTab::TileList2CustomizeTile(Tile& tile) const
{
    tile.BackgroundColor = static_cast<QRgb>(state_.colours.FOLDERTILEBK_CLR);
    tile.CaptionColor = static_cast<QRgb>(state_.colours.FOLDERTILE_CLR);
}

// The helpers return an empty optional when they have no count to give, and the present columns or
// rows then stay.
void OrganizeTab::FormResize()
{
    if (const auto c = organize::tileList2Columns(TileList2->width()))
        TileList2->setColumns(*c);
    if (const auto r = organize::tileListRows(TileList2->height()))
        TileList2->setRows(*r);
}

// ---------------------------------------------------------------- clicks

void OrganizeTab::TileList2TileClick(int index)
{
    if (index < 0 || index >= TileList2->count())
        return;
    // A copy on purpose: the branches below rebuild the list and clear its tiles while openList
    // still uses the caption and badge by reference.
    const Tile tile = TileList2->tile(index);
    if (organize::isBackTile(tile.Caption)) {
        // Goes through main_, not this class's own function of that name. DETAIL_FLG changes after
        // the rebuild, in openList as well.
        main_.BldTileList2H();
        state_.tabs.DETAIL_FLG = false;
        TNewAlbBtn->setEnabled(true);
        return;
    }
    // The tile's own kind decides, not the mode: another window may have rebuilt the tiles of
    // the other mode meanwhile.
    if (tile.Tag == organize::kHeaderTileTag)
        openList(tile.Caption, tile.Badge);
    else
        clickItem(tile);
}

void OrganizeTab::openList(const QString& name, const QString& listType)
{
    state_.current.CURRENT_LIST = name;
    state_.current.CURRENT_LISTTYPE = listType;
    // The filter has to be in place before BldTileList2D, which walks whatever rows items_ lets
    // through; the other way round the tiles would show the previous list.
    items_.SetFilter(organize::listFilter(name));
    items_.SetFiltered(true);
    main_.BldTileList2D();
    state_.tabs.DETAIL_FLG = true;
    TNewAlbBtn->setEnabled(false);
    window()->setWindowTitle(QStringLiteral("Quillmere - ") + name);
}

// Fills state_.current before the path is handed on, so the services called below find the clicked
// item there. c is a reference, so the writes go straight to the shared state.
void OrganizeTab::clickItem(const Tile& tile)
{
    CurrentFile& c = state_.current;
    c.CURRENT_TAG = int(tile.Tag);
    // The item's own album: another window (the builder's Edit) may have cleared the list name
    // since this list was opened, and the editor names the album it writes into.
    platform::withRowById(
        items_, QStringLiteral("ID"), tile.Tag, [&c](platform::TClientDataSet& t) {
            c.CURRENT_LIST = t.FieldByName(QStringLiteral("MediaList")).AsString();
        });
    // The two flags are set as a pair and name the album, not a slide show, as the source of the
    // file.
    c.FRMALBUM_FLG = true;
    c.FRMSLS_FLG = false;
    c.CURRFILE_PATH = tile.DataString;
    const QString path = tile.DataString;
    main_.ProcessFile(path);
    if (state_.options.AUTODISPEDIT_FLG)
        main_.ProcessFile2(path);
    main_.SetStatus(path);
    // Three outcomes follow. A closed item window with automatic editing on is created if needed
    // and shown; an open one is moved to the clicked item; a closed one with automatic editing off
    // stays closed.
    const bool itemWindowOpen = Organize1 && Organize1->ORGANIZEM_FLG;
    if (!itemWindowOpen && state_.options.AUTODISPEDIT_FLG) {
        if (auto* w = Organize1.ensure())
            w->show();
        return;
    }
    if (itemWindowOpen && LocateInItemWindow)
        LocateInItemWindow(path);
}

} // namespace catalogue
