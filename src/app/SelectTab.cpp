/*
 * Shows a folder either as tiles or as a directory tree, two pages of one stacked widget, and
 * passes the chosen file on to the main services. BldTileList1 empties the tiles and starts a
 * background listing whose batches fill them on the UI thread, while repaints are held briefly to
 * avoid flicker. Both pages meet in SETFOLDER of the shared state: tile clicks and tree selections
 * write it, and TToggleBtnClick reads it to open the other page at the same place. tilesFolder_
 * remembers which folder the tiles were last built for.
 */
#include "app/SelectTab.h"

#include "app/Tabs.h"
#include "app/windows/DspPhotos.h"
#include "catalogue/files/FileKinds.h"
#include "catalogue/files/FolderListing.h"
#include "catalogue/files/FolderScan.h"
#include "platform/os/Error.h"
#include "platform/ui/Window.h"
#include "presentation/CameraWin.h"
#include "presentation/PictEdit.h"
#include "presentation/PrntPrmpt.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <utility>

namespace catalogue {

using platform::ui::connectGuarded;
using platform::ui::DirNode;
using platform::ui::Tile;

namespace {

// The longest time, in milliseconds, that one call of holdPaints keeps the old picture on screen;
// a listing that ends sooner releases it earlier.
constexpr int kPaintHoldMs = 25;

// A tool bar hides a widget of its own through the widget's action, not the widget.
void hideToolWidget(QToolBar* bar, QWidget* widget)
{
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == widget)
            a->setVisible(false);
}

} // namespace

SelectTab::SelectTab(SharedState& state, MainServices& main, QWidget* parent)
    : QWidget(parent), state_(state), main_(main)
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
    TileList1->setCustomizeTile(std::bind_front(&SelectTab::TileList1CustomizeTile, this));
    // Only the tile page exists at first. The tree page is added by Tree() the first time
    // something needs it.
    Body = new QStackedWidget(this);
    Body->addWidget(TileList1);
    Body->setCurrentWidget(TileList1);

    // Both callbacks run on the UI thread, so they may touch widgets directly. The rows of a batch
    // are counted with the up tile already in row 0, which is why BldTileList1 adds that tile
    // before it starts the listing.
    listing_ = new SelectListing(
        [this](std::shared_ptr<const platform::ui::TileBatch> batch, QList<int>&& rows) {
            TileList1->insertTiles(std::move(batch), rows);
        },
        [this] {
            // A short listing ends before the timer does, so the paints are released here. A
            // cancelled listing never gets this far, so its busy cursor is left for the next
            // BldTileList1 to deal with.
            releasePaints();
            TileList1->unsetCursor();
            emit tilesFilled();
        },
        this);
    paintHold_ = new QTimer(this);
    paintHold_->setSingleShot(true);
    paintHold_->setInterval(kPaintHoldMs);
    connect(paintHold_, &QTimer::timeout, this, &SelectTab::releasePaints);
    // A scroll area paints on its viewport, so the filter that drops paints has to sit there and
    // not on TileList1 itself.
    TileList1->viewport()->installEventFilter(this);

    auto* v = columnLayout(this);
    v->addWidget(ToolBar1);
    v->addWidget(Body, 1);
    connectHandlers();
}

void SelectTab::connectHandlers()
{
    connectGuarded(TToggleBtn, &QToolButton::clicked, this, &SelectTab::TToggleBtnClick);
    connectGuarded(NextBtn, &QToolButton::clicked, this, &SelectTab::NextBtnClick);
    connectGuarded(PriorBtn, &QToolButton::clicked, this, &SelectTab::PriorBtnClick);
    connectGuarded(TOpenBtn, &QToolButton::clicked, this, &SelectTab::TOpenBtnClick);
    connectGuarded(TSelectBtn, &QToolButton::clicked, this, &SelectTab::TSelectBtnClick);
    connectGuarded(TThumbNlBtn, &QToolButton::clicked, this, &SelectTab::TThumbNlBtnClick);
    connectGuarded(TCameraBtn, &QToolButton::clicked, this, &SelectTab::TCameraBtnClick);
    connectGuarded(TPrintBtn, &QToolButton::clicked, this, &SelectTab::TPrintBtnClick);
    connectGuarded(THelpBtn, &QToolButton::clicked, this, &SelectTab::THelpBtnClick);
    connectGuarded(TileList1, &platform::ui::TileList::tileClick, this,
                   &SelectTab::TileList1TileClick);
    // currentIndexChanged also fires when code changes the index, so filling or presetting the
    // filter combo after this point runs CMBFILTERChange. The drive combo uses activated, which Qt
    // emits only for a choice made by the user.
    connectGuarded(CMBFILTER, &QComboBox::currentIndexChanged, this, &SelectTab::CMBFILTERChange);
    connectGuarded(CMBDRVS, &QComboBox::activated, this, &SelectTab::CMBDRVSChange);
}

// Builds the tree on first use and returns the same one afterwards. Callers that must not create
// it test TreeViewDir1 instead. The node handlers are connected after loadDrives, so they hear
// nothing of that first load.
platform::ui::DirTree& SelectTab::Tree()
{
    if (TreeViewDir1)
        return *TreeViewDir1;
    TreeViewDir1 = new platform::ui::DirTree(this);
    TreeViewDir1->setObjectName("TreeViewDir1");
    TreeViewDir1->setNodeTextColor(std::bind_front(&SelectTab::TreeViewDir1GetNodeTextColor, this));
    TreeViewDir1->loadDrives(); // where a tree shown at start stands
    Body->addWidget(TreeViewDir1);
    connectGuarded(TreeViewDir1, &platform::ui::DirTree::afterExpandNode, this,
                   &SelectTab::TreeViewDir1AfterExpandNode);
    connectGuarded(TreeViewDir1, &platform::ui::DirTree::afterCollapseNode, this,
                   &SelectTab::TreeViewDir1AfterCollapseNode);
    connectGuarded(TreeViewDir1, &platform::ui::DirTree::afterSelectNode, this,
                   &SelectTab::TreeViewDir1AfterSelectNode);
    return *TreeViewDir1;
}

void SelectTab::TThumbNlBtnClick()
{
    if (auto* w = DspPhotos1.ensure())
        w->show();
}

void SelectTab::TCameraBtnClick()
{
    if (auto* w = CameraWin1.ensure())
        w->show();
}

void SelectTab::TPrintBtnClick()
{
    if (auto* w = PrntPrmpt1.ensure())
        w->show();
}

void SelectTab::THelpBtnClick()
{
    main_.ShowHelp();
}

QImage SelectTab::icon(const QString& path)
{
    return icons_.get(path);
}

// ---------------------------------------------------------------- tiles

void SelectTab::AddSelectTile(const QString& path, const QString& caption, const QString& iconPath,
                              bool withBadge)
{
    // An entry without a badge counts as a folder, the last field being !withBadge. That is how
    // the path "." becomes the up tile in selectTile.
    SelectEntry e{path, caption, iconPath, QString(), !withBadge};
    if (withBadge)
        e.badge = upperExtension(path);
    Tile t = selectTile(e, QImage());
    if (!iconPath.isEmpty())
        t.Bitmap = icon(iconPath);
    TileList1->addTile(t);
}

bool SelectTab::FileMatchesFilter(const QString& path, int filterIndex) const
{
    return fileMatchesFilter(path, filterIndex);
}

// Rebuilds the tiles for a folder and returns while the listing is still running; tilesFilled is
// emitted when it ends. Throws platform::Error if the folder cannot be listed, leaving just the up
// tile in the list and tilesFolder_ unchanged.
void SelectTab::BldTileList1(const QString& folder)
{
    // Cancelled before the list is cleared, so that no batch of the previous folder can land among
    // the new tiles.
    listing_->cancel();
    const QString& icons = state_.paths.BMP_PATH;
    TileList1->clear();
    AddSelectTile(QStringLiteral("."), QStringLiteral("."), icons + "FolderUp.png", false);
    main_.SetStatus(folder);
    const QString error = folderListingError(folder);
    if (!error.isEmpty()) {
        // The listing cancelled above will not report its end, so the busy cursor it set has to be
        // removed here before throwing.
        TileList1->unsetCursor();
        throw platform::Error(error.toStdString());
    }
    state_.paths.SETFOLDER = folder;
    tilesFolder_ = folder;
    TileList1->setCursor(Qt::BusyCursor);
    // Held before the listing starts, so its end always finds the hold in place and can release
    // it.
    holdPaints();
    listing_->start(folder, CMBFILTER->currentIndex(), icons);
}

// The list is drawn again a moment after the folder is asked for, or once it is read if that is
// sooner: a folder read at once is drawn once, not bare first and full a few milliseconds
// later, and the first tiles of a large one show without waiting for the rest.
void SelectTab::holdPaints()
{
    paintsHeld_ = true;
    // Nor is its background filled meanwhile: what was on screen stays for that moment.
    TileList1->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    // Starting a running timer restarts it, so a second folder asked for during the hold gets a
    // full interval of its own.
    paintHold_->start();
}

void SelectTab::releasePaints()
{
    // Reached from the timer and from the end of the listing, in either order. The exchange lets
    // the first call through and turns the later one into a no-op.
    paintHold_->stop();
    if (!std::exchange(paintsHeld_, false))
        return;
    TileList1->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Qt does not repeat the paint events that eventFilter swallowed, so the whole viewport is
    // asked to repaint.
    TileList1->viewport()->update();
}

bool SelectTab::eventFilter(QObject* watched, QEvent* event)
{
    // While held, the list's paints are dropped; it is painted whole when released.
    return paintsHeld_ && watched == TileList1->viewport() && event->type() == QEvent::Paint;
}

void SelectTab::TileList1CustomizeTile(Tile& tile) const
{
    tile.CaptionColor = static_cast<QRgb>(state_.colours.FOLDERTILE_CLR);
    // Only these two tags mean a folder. File tiles and broken links both go by the kind their
    // caption suggests.
    if (tile.Tag == kFolderTile || tile.Tag == kUpTile)
        tile.BackgroundColor = tileBackground(FileKind::Folder, state_.colours);
    else
        TileList1CustomizeTileBadge(tile);
}

// File tiles (the ones with a badge) take their kind's colour.
void SelectTab::TileList1CustomizeTileBadge(Tile& tile) const
{
    tile.BackgroundColor = tileBackground(fileKindOfName(tile.Caption), state_.colours);
}

// Makes a file on disk the current one and processes it. With AUTODISPEDIT_FLG set it goes on to
// ProcessFile2; otherwise a picture is loaded into the editor without being shown from here, and
// TSelectBtnClick brings that editor to the front later.
void SelectTab::selectFile(const QString& path)
{
    main_.SelectDiskFile(path);
    main_.ProcessFile(path);
    if (state_.options.AUTODISPEDIT_FLG)
        main_.ProcessFile2(path);
    else if (state_.kinds.IMAGEFILE_FLG && PictEdit1.ensure())
        PictEdit1->LoadPictureFile(path);
    main_.SetStatus(path);
}

// Stores the folder with its final delimiter before building, the form that upFolder is later
// given. If BldTileList1 throws, the list is not moved to its first page.
void SelectTab::showFolderTiles(const QString& folder)
{
    state_.paths.SETFOLDER = withFinalDelimiter(folder, state_.paths.FILE_DELIM2);
    BldTileList1(state_.paths.SETFOLDER);
    TileList1->showFirstPage();
}

// Acts on the selected tile; index serves only to reject a click outside the tiles. The tag
// decides: a file is selected, a broken link throws before any path changes, and the up tile or a
// folder opens another folder.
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
        throw platform::Error(brokenLinkMessage(tile->DataString).toStdString());
    QString target;
    if (tile->Tag == kUpTile) {
        // Going up works from both the stored parent and the folder shown, and the result becomes
        // the new PARENTDIR. Entering a folder sets PARENTDIR to that folder itself, so the next
        // step up starts from there.
        state_.paths.PARENTDIR =
            upFolder(state_.paths.PARENTDIR, state_.paths.SETFOLDER, state_.paths.FILE_DELIM2);
        target = state_.paths.PARENTDIR;
    } else {
        target = mapMyFolder(tile->DataString.trimmed(), state_.paths.FILE_DELIM2);
        state_.paths.PARENTDIR = target;
    }
    showFolderTiles(target);
}

void SelectTab::CMBFILTERChange()
{
    if (tilesVisible()) {
        // The selection is dropped first because the rebuild replaces the tiles it refers to.
        TileList1->setSelected(-1);
        BldTileList1(state_.paths.SETFOLDER);
    } else {
        const int k = CMBFILTER->currentIndex();
        const auto& masks = fileKindTables().FILEFILTR_ARR;
        // The combo's index doubles as the index into the mask table. The check above covers -1,
        // which Qt reports when nothing is chosen.
        if (k >= 0 && k < masks.size())
            Tree().setFileMask(masks[k]);
    }
}

// ---------------------------------------------------------------- tree

void SelectTab::ShowTreeFolder(const QString& folder)
{
    // The bare delimiter stands for the list of drives and not for a folder to load. A folder that
    // fails to load throws before the two buttons are enabled.
    if (folder == state_.paths.FILE_DELIM) {
        if (TreeViewDir1) // a tree built later starts with the drives
            TreeViewDir1->loadDrives();
    } else if (!Tree().loadFolder(folder))
        throw platform::Error(
            QStringLiteral("Cannot list the folder \"%1\".").arg(folder).toStdString());
    NextBtn->setEnabled(true);
    PriorBtn->setEnabled(true);
}

void SelectTab::CMBDRVSChange()
{
    if (CMBDRVS->currentIndex() < 0)
        return;
    state_.paths.WKDRV = CMBDRVS->currentText(); // the drive chosen is the one loaded
    ShowTreeFolder(state_.paths.WKDRV);
}

void SelectTab::TToggleBtnClick()
{
    if (tilesVisible()) {
        // Loaded before it is shown, so the tree opens at the current folder.
        state_.paths.SETFOLDER = folderOfFilePath(state_.paths.SETFOLDER, state_.paths.FILE_DELIM2);
        // SETFOLDER has just been cut back to a folder, since selecting a file in the tree stores
        // the file's own path there. When it is empty the tree opens where it stands. If loading
        // throws, the tiles stay on screen because the page has not been switched yet.
        if (!state_.paths.SETFOLDER.isEmpty())
            ShowTreeFolder(state_.paths.SETFOLDER);
        Body->setCurrentWidget(&Tree());
        NextBtn->setEnabled(true);
        PriorBtn->setEnabled(true);
    } else {
        Body->setCurrentWidget(TileList1);
        NextBtn->setEnabled(false);
        PriorBtn->setEnabled(false);
        // The tiles follow a folder chosen in the tree, so tiles and status line name one folder.
        const QString folder = folderOfFilePath(state_.paths.SETFOLDER, state_.paths.FILE_DELIM2);
        // Cleaned paths are compared, so "/pics/" and "/pics" count as the same folder and the
        // tiles are not read again. In that case only the status line, which the tree may have
        // changed, is put back.
        if (!folder.isEmpty() && QDir::cleanPath(folder) != QDir::cleanPath(tilesFolder_))
            showFolderTiles(folder);
        else
            main_.SetStatus(tilesFolder_);
    }
}

void SelectTab::NextBtnClick()
{
    // Besides limiting the button to the tree page, the test keeps Tree() from building a tree
    // just to collapse it.
    if (!tilesVisible())
        Tree().collapseAll();
}

void SelectTab::PriorBtnClick()
{
    if (!tilesVisible())
        Tree().expandTopLevel();
}

void SelectTab::TreeViewDir1AfterExpandNode(const DirNode& node)
{
    const QString path = node.fullFileName();
    main_.SetStatus(path);
    state_.paths.SETFOLDER = path;
}

void SelectTab::TreeViewDir1AfterCollapseNode(const DirNode& node)
{
    // A collapsed folder becomes the current one exactly as an expanded one does.
    TreeViewDir1AfterExpandNode(node);
}

// Selecting a folder below the top level makes it the current folder. Selecting a file makes it
// the current file, and below the top level its full path also goes into SETFOLDER, which
// TToggleBtnClick later reduces to the folder.
void SelectTab::TreeViewDir1AfterSelectNode(const DirNode& node)
{
    const QString path = node.fullFileName();
    if (node.isFolder()) {
        if (node.level() == 0) { // a drive or an entry of the loaded folder: nothing moves
            main_.SetStatus(state_.current.CURRFILE_PATH);
            return;
        }
        state_.paths.SETFOLDER = path;
        main_.SetStatus(path);
        return;
    }
    if (node.level() > 0)
        state_.paths.SETFOLDER = path;
    // The current file even when it is gone: whatever opens it then says so.
    if (QFileInfo::exists(path)) {
        selectFile(path);
    } else {
        // A missing file becomes current and is named in the status line, but the processing in
        // selectFile is skipped.
        main_.SelectDiskFile(path);
        main_.SetStatus(path);
    }
}

QRgb SelectTab::TreeViewDir1GetNodeTextColor(const DirNode& node) const
{
    // Files are judged by the node's text alone, while folders get their own kind whatever they
    // are called.
    const FileKind kind = node.isFolder() ? FileKind::Folder : fileKindOfName(node.text());
    return treeTextColour(kind, state_.colours);
}

// ---------------------------------------------------------------- buttons

void SelectTab::TOpenBtnClick()
{
    platform::ui::FileDialogRequest req;
    req.filter = dialogFilter(0, TOTAL_FILTERS - 1);
    const QString chosen = platform::ui::dialogs().openFile(this, req);
    // An empty name means the dialog was cancelled, and the current file stays as it was.
    if (chosen.isEmpty())
        return;
    main_.SelectDiskFile(chosen);
    main_.ProcessFile(chosen);
    // Called whatever AUTODISPEDIT_FLG says, unlike in selectFile. SETFOLDER is not touched, so
    // tiles and tree stay at their folder.
    main_.ProcessFile2(chosen);
    main_.SetStatus(chosen);
}

void SelectTab::TSelectBtnClick()
{
    // Folder access prompts have no counterpart here: the flags stay as they are.
    if (state_.current.CURRFILE_PATH.isEmpty())
        return;
    main_.ProcessFile(state_.current.CURRFILE_PATH);
    if (fileKindOfName(state_.current.CURRFILE_PATH) == FileKind::Picture) {
        // The picture went into the editor when the file became current (a click, the tree,
        // the camera's capture, which has no file on disk yet): shown as it is.
        if (auto* editor = PictEdit1.ensure()) {
            editor->show();
            editor->raise();
        }
        return;
    }
    // Reached only for files that are not pictures; those were handled by the editor above.
    main_.ProcessFile2(state_.current.CURRFILE_PATH);
}

} // namespace catalogue
