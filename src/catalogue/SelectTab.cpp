/*
 * Lets the user pick files and folders through two views of the disk, a tile list and a folder
 * tree, stacked so that one shows at a time. Choices in either view end in the main object m:
 * folders move m.SETFOLDER, while files go through m.SelectDiskFile and m.ProcessFile. Both views
 * share m.SETFOLDER, and tilesFolder_ remembers which folder the tiles were built for, so a toggle
 * can tell whether to rebuild them. Failures are thrown as std::runtime_error, and the handlers
 * that throw are run inside guarded. Building tiles lets pending events run, so that path must
 * tolerate being entered again.
 */
#include "catalogue/SelectTab.h"

#include "catalogue/Tabs.h"
#include "catalogue/VimbrelM.h"
#include "catalogue/files/FileKinds.h"
#include "catalogue/files/FolderListing.h"
#include "catalogue/windows/DspPhotos.h"
#include "platform/dialogs/Guard.h"
#include "presentation/CameraWin.h"
#include "presentation/PictEdit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QVBoxLayout>

namespace catalogue {

using platform::ui::DirNode;
using platform::ui::guarded;
using platform::ui::Tile;

namespace {

// A tool bar hides a widget of its own through the widget's action, not the widget.
void hideToolWidget(QToolBar* bar, QWidget* widget)
{
    // QToolBar wraps an added widget in an action and manages its visibility through it, so hiding
    // the widget directly would not last.
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == widget)
            a->setVisible(false);
}

// Pending window messages run this often while a large folder fills, so the window stays
// responsive without paying for an event round per tile.
constexpr int kPumpIntervalMs = 30;

} // namespace

// Builds the tool bar, then both views, then the layout, and connects signals last because
// connectHandlers uses the widget pointers set here.
SelectTab::SelectTab(TVimbrel1& main, QWidget* parent) : QWidget(parent), m(main)
{
    ToolBar1 = new QToolBar(this);
    CMBDRVS = toolCombo(ToolBar1, "CMBDRVS", "Select Drive to Display", 120);
    ExploreBtn =
        toolButton(ToolBar1, "ExploreBtn", "Root", "Explore Files and Folders from Root Directory");
    ExploreBtn->setEnabled(false);
    hideToolWidget(ToolBar1, ExploreBtn);
    NextBtn = toolButton(ToolBar1, "NextBtn", QString(), "Collapse All Folders");
    NextBtn->setArrowType(Qt::UpArrow);
    PriorBtn = toolButton(ToolBar1, "PriorBtn", QString(), "Expand Top Folders");
    PriorBtn->setArrowType(Qt::DownArrow);
    CMBFILTER = toolCombo(ToolBar1, "CMBFILTER", QString(), 220);
    CMBFILTER->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CMBFILTER->setMinimumContentsLength(24);
    TOpenBtn = toolButton(ToolBar1, "TOpenBtn", "Open", "Find Files and Photos");
    TToggleBtn = toolButton(ToolBar1, "TToggleBtn", "Toggle", "Toggle Between Tiles and Explorer");
    TCameraBtn =
        toolButton(ToolBar1, "TCameraBtn", "Camera", "Receive Photos from Device Camera to App");
    TSendBtn = toolButton(ToolBar1, "TSendBtn", "Send",
                          "Send Selected Files to another User on the Locl Area Network");
    TSelectBtn = toolButton(ToolBar1, "TSelectBtn", "Select");
    TPrintBtn = toolButton(ToolBar1, "TPrintBtn", "Print", "Print Photos or Text");
    TThumbNlBtn =
        toolButton(ToolBar1, "TThumbNlBtn", "ThumbNails", "Display ThumbNails for current Folder");
    CornerButton3 =
        toolButton(ToolBar1, "CornerButton3", "Slide Show", "Help with Organizing Files");
    THelpBtn = toolButton(ToolBar1, "THelpBtn", "Help", "Help with Selecting and Viewing Files");

    TileList1 = new platform::ui::TileList(this);
    TileList1->setObjectName("TileList1");
    TileList1->setRows(4);
    TileList1->setColumns(6);
    TileList1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list calls back for the colours of a tile, so they come from the current settings in m
    // instead of being stored by AddSelectTile.
    TileList1->setCustomizeTile([this](Tile& t) { TileList1CustomizeTile(t); });
    TreeViewDir1 = new platform::ui::DirTree(this);
    TreeViewDir1->setObjectName("TreeViewDir1");
    TreeViewDir1->setNodeTextColor(
        [this](const DirNode& n) { return TreeViewDir1GetNodeTextColor(n); });
    Body = new QStackedWidget(this);
    Body->addWidget(TileList1);
    Body->addWidget(TreeViewDir1);
    Body->setCurrentWidget(TileList1);

    auto* v = columnLayout(this);
    v->addWidget(ToolBar1);
    v->addWidget(Body, 1);
    connectHandlers();
}

// Routes widget signals to the handlers. Qt does not support exceptions leaving a slot, so a new
// handler that can throw belongs inside guarded like the others.
void SelectTab::connectHandlers()
{
    auto on = [this](QToolButton* b, void (SelectTab::*handler)()) {
        connect(b, &QToolButton::clicked, this,
                [this, handler] { guarded(this, [&] { (this->*handler)(); }); });
    };
    on(TToggleBtn, &SelectTab::TToggleBtnClick);
    on(NextBtn, &SelectTab::NextBtnClick);
    on(PriorBtn, &SelectTab::PriorBtnClick);
    on(TOpenBtn, &SelectTab::TOpenBtnClick);
    on(TSelectBtn, &SelectTab::TSelectBtnClick);
    connect(TThumbNlBtn, &QToolButton::clicked, this, [] {
        if (DspPhotos1)
            DspPhotos1->show();
    });
    connect(TCameraBtn, &QToolButton::clicked, this, [] {
        if (CameraWin1)
            CameraWin1->show();
    });
    connect(TileList1, &platform::ui::TileList::tileClick, this,
            [this](int i) { guarded(this, [&] { TileList1TileClick(i); }); });
    // currentIndexChanged also fires when code changes the index, so filling or resetting the
    // combo can run the handler too.
    connect(CMBFILTER, &QComboBox::currentIndexChanged, this,
            [this] { guarded(this, [&] { CMBFILTERChange(); }); });
    // activated fires on a user's choice only, and also when the same entry is picked again, so
    // choosing the current drive reloads it.
    connect(CMBDRVS, &QComboBox::activated, this,
            [this] { guarded(this, [&] { CMBDRVSChange(); }); });
    connect(TreeViewDir1, &platform::ui::DirTree::afterExpandNode, this,
            [this](const DirNode& n) { guarded(this, [&] { TreeViewDir1AfterExpandNode(n); }); });
    connect(TreeViewDir1, &platform::ui::DirTree::afterCollapseNode, this,
            [this](const DirNode& n) { guarded(this, [&] { TreeViewDir1AfterCollapseNode(n); }); });
    connect(TreeViewDir1, &platform::ui::DirTree::afterSelectNode, this,
            [this](const DirNode& n) { guarded(this, [&] { TreeViewDir1AfterSelectNode(n); }); });
}

// Loads each icon once and keeps it by path. A missing file is stored as a null image, so it is
// not looked for again, and an icon that changes on disk later is not picked up.
QImage SelectTab::icon(const QString& path)
{
    auto it = icons_.find(path);
    if (it == icons_.end())
        it = icons_.insert(path, QFileInfo::exists(path) ? QImage(path) : QImage());
    return *it;
}

// ---------------------------------------------------------------- tiles

void SelectTab::AddSelectTile(const QString& path, const QString& caption, const QString& iconPath,
                              bool withBadge)
{
    // withBadge also decides the kind of tile: true makes a file tile, false a folder tile, or the
    // up tile when the path is exactly ".". The tag set here is what TileList1TileClick branches
    // on.
    Tile t;
    t.Notes = path;
    t.Caption = caption;
    t.DataString = path;
    if (withBadge) {
        t.Badge = upperExtension(path);
        t.Tag = kFileTile;
        if (fileKindOfName(path) == FileKind::Picture)
            t.BitmapPath = path; // thumbnail decoded in the background
    } else {
        t.Tag = path == QLatin1String(".") ? kUpTile : kFolderTile;
    }
    if (!iconPath.isEmpty())
        t.Bitmap = icon(iconPath);
    TileList1->addTile(t);
}

// A link that points nowhere: a file tile whose click explains why it does not open.
void SelectTab::addBrokenLinkTile(const QString& path, const QString& caption)
{
    // No BitmapPath is set, even for a picture name, since there is no target to decode. The
    // separate tag keeps a click away from selectFile.
    Tile t;
    t.Notes = path;
    t.Caption = caption;
    t.DataString = path;
    t.Badge = upperExtension(path);
    t.Tag = kBrokenLinkTile;
    TileList1->addTile(t);
}

bool SelectTab::FileMatchesFilter(const QString& path, int filterIndex) const
{
    return fileMatchesFilter(path, filterIndex);
}

// Lists the folder under the current filter and refills the tiles: the up tile, then folders, then
// files. The folder argument may be a reference to m.SETFOLDER itself, as showFolderTiles passes
// it, so changing that field midway changes the argument too.
void SelectTab::BldTileList1(const QString& folder)
{
    // Each build takes a new number. If build 5 is handling events and one of them starts build 6,
    // building_ is 6 when control returns, and build 5 sees that it is outdated.
    const int generation = ++building_;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The destructor restores the cursor on every way out, including the early return and the
    // throw; override cursors stack, so each set needs its own restore.
    struct CursorReset {
        ~CursorReset() { QApplication::restoreOverrideCursor(); }
    } cursorReset;

    const FolderListing listing = listSelectFolder(folder, CMBFILTER->currentIndex(), m.BMP_PATH);
    {
        platform::ui::TileList::UpdateGuard update(*TileList1);
        TileList1->clear();
        AddSelectTile(QStringLiteral("."), QStringLiteral("."), m.BMP_PATH + "FolderUp.png", false);
        // The up tile is already in place, so an unreadable folder still leaves a way out.
        // tilesFolder_ keeps its earlier value because the throw comes before it is set.
        if (!listing.error.isEmpty()) {
            m.SetStatus(folder);
            throw std::runtime_error(listing.error.toStdString());
        }
        for (const SelectEntry& e : listing.folders)
            AddSelectTile(e.path, e.caption, e.icon, false);
        m.SetStatus(folder);
        // Both fields are set before the file loop, so code run by the event pump already sees the
        // new folder.
        m.SETFOLDER = folder;
        tilesFolder_ = folder;
        QElapsedTimer pump;
        pump.start();
        for (const SelectEntry& e : listing.files) {
            if (e.brokenLink)
                addBrokenLinkTile(e.path, e.caption);
            else
                AddSelectTile(e.path, e.caption, QString(), true);
            // User input stays queued during the pump, but timers, repaints and other events run
            // and may start another build.
            if (pump.elapsed() >= kPumpIntervalMs) {
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                pump.restart();
                // The list now holds the newer build's tiles; going on would mix in files of the
                // old folder and overwrite the status line.
                if (generation != building_)
                    return; // a newer build took over
            }
        }
    }
    m.SetStatus(folder);
}

// Folders are recognised by tag, not by name, so a folder called "trip.jpg" gets the folder colour
// and not the picture colour. Other tiles, broken links included, are coloured by their caption's
// file type.
void SelectTab::TileList1CustomizeTile(Tile& tile) const
{
    const FileKind kind = tile.Tag == kFolderTile || tile.Tag == kUpTile
                              ? FileKind::Folder
                              : fileKindOfName(tile.Caption);
    tile.BackgroundColor = tileBackground(kind, m.kindColours());
    tile.CaptionColor = static_cast<QRgb>(m.FOLDERTILE_CLR);
}

// Shared by tile clicks and the tree. With AUTODISPEDIT_FLG set the file goes on to ProcessFile2;
// otherwise an image is loaded into the picture editor without showing it, which TSelectBtnClick
// relies on later.
void SelectTab::selectFile(const QString& path)
{
    m.SelectDiskFile(path);
    m.ProcessFile(path);
    if (m.AUTODISPEDIT_FLG)
        m.ProcessFile2(path);
    else if (m.IMAGEFILE_FLG && PictEdit1)
        PictEdit1->Image1->loadFromFile(path);
    m.SetStatus(path);
}

// SETFOLDER is set before the build, so if listing fails the up tile starts from the folder that
// failed. The first page is shown only after a build that did not throw.
void SelectTab::showFolderTiles(const QString& folder)
{
    m.SETFOLDER = withFinalDelimiter(folder, m.FILE_DELIM2);
    BldTileList1(m.SETFOLDER);
    TileList1->showFirstPage();
}

// Acts on the selected tile; the index serves only to reject a negative value.
void SelectTab::TileList1TileClick(int index)
{
    const Tile* tile = TileList1->selectedTile();
    if (!tile || index < 0)
        return;
    if (tile->Tag == kFileTile) {
        selectFile(tile->DataString);
        return;
    }
    if (tile->Tag == kBrokenLinkTile)
        throw std::runtime_error(brokenLinkMessage(tile->DataString).toStdString());
    // The target is a copy because showFolderTiles clears the list, and the tile pointer must not
    // be used after that.
    QString target;
    // PARENTDIR follows every move: going up stores the folder reached, and opening a folder
    // stores that folder.
    if (tile->Tag == kUpTile) {
        m.PARENTDIR = upFolder(m.PARENTDIR, m.SETFOLDER, m.FILE_DELIM2);
        target = m.PARENTDIR;
    } else {
        target = mapMyFolder(tile->DataString.trimmed(), m.FILE_DELIM2);
        m.PARENTDIR = target;
    }
    showFolderTiles(target);
}

void SelectTab::CMBFILTERChange()
{
    // The tiles are rebuilt because BldTileList1 reads the filter index itself; the tree only
    // needs a new mask. The selection is dropped first, since the old tiles are about to go.
    if (tilesVisible()) {
        TileList1->setSelected(-1);
        BldTileList1(m.SETFOLDER);
    } else {
        const int k = CMBFILTER->currentIndex();
        const auto& masks = fileKindTables().FILEFILTR_ARR;
        // The combo's index picks the mask directly, so its entries must keep the order of
        // FILEFILTR_ARR. An index of -1, meaning no entry, is skipped by the range check.
        if (k >= 0 && k < masks.size())
            TreeViewDir1->setFileMask(masks[k]);
    }
}

// ---------------------------------------------------------------- tree

void SelectTab::ShowTreeFolder(const QString& folder)
{
    // A folder equal to the bare delimiter stands for the list of drives; anything else is loaded
    // as a folder, and a failure throws before the buttons are enabled.
    if (folder == m.FILE_DELIM)
        TreeViewDir1->loadDrives();
    else if (!TreeViewDir1->loadFolder(folder))
        throw std::runtime_error(
            QStringLiteral("Cannot list the folder \"%1\".").arg(folder).toStdString());
    NextBtn->setEnabled(true);
    PriorBtn->setEnabled(true);
}

void SelectTab::CMBDRVSChange()
{
    if (CMBDRVS->currentIndex() < 0)
        return;
    m.WKDRV = CMBDRVS->currentText(); // the drive chosen is the one loaded
    ShowTreeFolder(m.WKDRV);
}

void SelectTab::TToggleBtnClick()
{
    // If loading the tree throws, the page is not switched and the tiles stay in view. SETFOLDER
    // may name a file, so it is first cut back to its folder.
    if (tilesVisible()) {
        // Loaded before it is shown, so the tree opens at the current folder.
        m.SETFOLDER = folderOfFilePath(m.SETFOLDER, m.FILE_DELIM2);
        if (!m.SETFOLDER.isEmpty())
            ShowTreeFolder(m.SETFOLDER);
        Body->setCurrentWidget(TreeViewDir1);
        NextBtn->setEnabled(true);
        PriorBtn->setEnabled(true);
    } else {
        Body->setCurrentWidget(TileList1);
        NextBtn->setEnabled(false);
        PriorBtn->setEnabled(false);
        // The tiles follow a folder chosen in the tree, so tiles and status line name one folder.
        const QString folder = folderOfFilePath(m.SETFOLDER, m.FILE_DELIM2);
        // cleanPath makes "/pics/" and "/pics" compare equal, so a final delimiter alone does not
        // cause a rebuild. When nothing moved, only the status line is refreshed.
        if (!folder.isEmpty() && QDir::cleanPath(folder) != QDir::cleanPath(tilesFolder_))
            showFolderTiles(folder);
        else
            m.SetStatus(tilesFolder_);
    }
}

void SelectTab::NextBtnClick()
{
    if (!tilesVisible())
        TreeViewDir1->collapseAll();
}

void SelectTab::PriorBtnClick()
{
    if (!tilesVisible())
        TreeViewDir1->expandTopLevel();
}

// Expanding or collapsing a node makes its folder the current one, which the tiles pick up at the
// next toggle.
void SelectTab::TreeViewDir1AfterExpandNode(const DirNode& node)
{
    const QString path = node.fullFileName();
    m.SetStatus(path);
    m.SETFOLDER = path;
}

void SelectTab::TreeViewDir1AfterCollapseNode(const DirNode& node)
{
    TreeViewDir1AfterExpandNode(node);
}

// Folders below the top level become the current folder; files become the current file and are
// processed if they exist.
void SelectTab::TreeViewDir1AfterSelectNode(const DirNode& node)
{
    const QString path = node.fullFileName();
    if (node.isFolder()) {
        if (node.level() == 0) { // a drive or an entry of the loaded folder: nothing moves
            m.SetStatus(m.CURRFILE_PATH);
            return;
        }
        m.SETFOLDER = path;
        m.SetStatus(path);
        return;
    }
    // SETFOLDER receives the file's full path here, not its folder; TToggleBtnClick reduces it
    // with folderOfFilePath. A file at level 0 leaves SETFOLDER unchanged.
    if (node.level() > 0)
        m.SETFOLDER = path;
    // The current file even when it is gone: whatever opens it then says so.
    if (QFileInfo::exists(path)) {
        selectFile(path);
    } else {
        m.SelectDiskFile(path);
        m.SetStatus(path);
    }
}

// Asks the node whether it is a folder before looking at its name, so a folder with a file-like
// name keeps the folder colour.
QRgb SelectTab::TreeViewDir1GetNodeTextColor(const DirNode& node) const
{
    const FileKind kind = node.isFolder() ? FileKind::Folder : fileKindOfName(node.text());
    return treeTextColour(kind, m.kindColours());
}

// ---------------------------------------------------------------- buttons

void SelectTab::TOpenBtnClick()
{
    platform::ui::FileDialogRequest req;
    req.filter = dialogFilter(0, TOTAL_FILTERS - 1);
    const QString chosen = platform::ui::dialogs().openFile(this, req);
    // An empty result ends the action with the current file and status line untouched.
    if (chosen.isEmpty())
        return;
    // Unlike selectFile, this runs ProcessFile2 whatever AUTODISPEDIT_FLG says, and it leaves
    // SETFOLDER alone, so the views stay where they were.
    m.SelectDiskFile(chosen);
    m.ProcessFile(chosen);
    m.ProcessFile2(chosen);
    m.SetStatus(chosen);
}

void SelectTab::TSelectBtnClick()
{
    // Folder access prompts have no counterpart here: the flags stay as they are.
    if (m.CURRFILE_PATH.isEmpty())
        return;
    m.ProcessFile(m.CURRFILE_PATH);
    // Pictures return before ProcessFile2; every other kind goes on to it. Reloading from the path
    // here would fail for a capture that has no file.
    if (fileKindOfName(m.CURRFILE_PATH) == FileKind::Picture) {
        // The picture went into the editor when the file became current (a click, the tree,
        // the camera's capture, which has no file on disk yet): shown as it is.
        if (PictEdit1) {
            PictEdit1->show();
            PictEdit1->raise();
        }
        return;
    }
    m.ProcessFile2(m.CURRFILE_PATH);
}

} // namespace catalogue
