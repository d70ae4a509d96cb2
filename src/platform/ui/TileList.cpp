#include "platform/ui/TileList.h"

#include "platform/image/ThumbnailLoader.h"
#include "platform/ui/Log.h"
#include "platform/ui/TileDelegate.h"
#include "platform/ui/TileModel.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

namespace platform::ui {

namespace {
constexpr int kMinTile = 48;
}

TileList::TileList(QWidget* parent)
    : QListView(parent), model_(new TileModel(this)), delegate_(new TileDelegate(this)),
      loader_(new platform::image::ThumbnailLoader(this))
{
    // List mode laid out left to right with wrapping on a grid draws the same grid as icon mode,
    // but without icon mode's item records and spatial index, which cost time and memory for
    // every tile of a folder of many thousand files.
    setViewMode(ListMode);
    setMovement(Static);
    setFlow(LeftToRight);
    setWrapping(true);
    setResizeMode(Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    // Half the spacing around the grid, half inside each cell: the same gap everywhere.
    setViewportMargins(kSpacing / 2, kSpacing / 2, kSpacing / 2, 0);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(0xE9, 0xED, 0xF1));
    pal.setColor(QPalette::Window, QColor(0xE9, 0xED, 0xF1));
    setPalette(pal);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setDragEnabled(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setModel(model_);
    setItemDelegate(delegate_);
    verticalScrollBar()->setSingleStep(24);

    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit tileClick(index.row()); });
    connect(loader_, &platform::image::ThumbnailLoader::thumbnailReady, this,
            [this](const QString& path) { pictureArrived(path); });
    connect(loader_, &platform::image::ThumbnailLoader::thumbnailFailed, this,
            [this](const QString& path) {
                failedPaths_.insert(path);
                pictureArrived(path);
            });
    updateTileSize();
}

TileList::~TileList() = default;

void TileList::beginUpdate()
{
    model_->beginUpdate();
}

void TileList::endUpdate()
{
    model_->endUpdate();
    if (!model_->updating())
        updateTileSize();
}

void TileList::clear()
{
    loader_->cancelAll();
    failedPaths_.clear();
    model_->clear();
}

int TileList::addTile(const Tile& tile)
{
    return model_->add(tile);
}

void TileList::insertTiles(QList<Tile>&& tiles, const QList<int>& rows)
{
    model_->insertAt(std::move(tiles), rows);
    layOutNow();
}

void TileList::insertTiles(std::shared_ptr<const TileBatch> batch, const QList<int>& rows)
{
    model_->insertAt(std::move(batch), rows);
    layOutNow();
}

void TileList::layOutNow()
{
    // Laid out before the next paint rather than in it: there the new scroll range would
    // resize the viewport and have the whole list painted a second time.
    if (!model_->updating())
        executeDelayedItemsLayout();
}

int TileList::count() const
{
    return model_->count();
}

const Tile& TileList::tile(int index) const
{
    static const Tile none;
    return index >= 0 && index < model_->count() ? model_->tile(index) : none;
}

void TileList::setTile(int index, const Tile& tile)
{
    if (index >= 0 && index < model_->count())
        model_->set(index, tile);
}

int TileList::selectedIndex() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.row();
    const QList<int> selected = selectedTileIndexes();
    return selected.isEmpty() ? -1 : selected.first();
}

const Tile* TileList::selectedTile() const
{
    const int i = selectedIndex();
    return i < 0 ? nullptr : &model_->shownTile(i);
}

QList<int> TileList::selectedTileIndexes() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TileList::setSelected(int index)
{
    if (index < 0 || index >= model_->rowCount()) {
        clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::ClearAndSelect);
}

void TileList::setColumns(int columns)
{
    columns_ = qMax(1, columns);
    updateTileSize();
}

void TileList::setRows(int rows)
{
    rows_ = qMax(1, rows);
    updateTileSize();
}

void TileList::setColumnWidth(int width)
{
    columnWidth_ = qMax(0, width);
    updateTileSize();
}

void TileList::setRowHeight(int height)
{
    rowHeight_ = qMax(0, height);
    updateTileSize();
}

void TileList::showFirstPage()
{
    scrollToTop();
}

void TileList::setNotesVisible(bool visible)
{
    notesVisible_ = visible;
    viewport()->update();
}

void TileList::setCustomizeTile(CustomizeTile hook)
{
    customize_ = std::move(hook);
    viewport()->update();
}

void TileList::setPictureSource(PictureSource source)
{
    pictureSource_ = std::move(source);
    viewport()->update();
}

QRect TileList::tileRect(int index) const
{
    if (index < 0 || index >= model_->rowCount())
        return {};
    const int inset = kSpacing / 2;
    return visualRect(model_->index(index)).adjusted(inset, inset, -inset, -inset);
}

void TileList::resizeEvent(QResizeEvent* event)
{
    updateTileSize();
    QListView::resizeEvent(event);
}

void TileList::paintEvent(QPaintEvent* event)
{
    // Pictures asked for in this pass are decoded before those of earlier passes.
    loader_->beginBatch();
    if (event->rect().contains(viewport()->rect()))
        awaited_.clear(); // what is drawn waiting is recorded again as it is drawn
    else if (event->region().rectCount() > 1) {
        paintTilesIn(event->region());
        return;
    }
    QListView::paintEvent(event);
}

void TileList::paintTilesIn(const QRegion& region)
{
    // QListView draws every tile within the bounding rectangle of what is to be painted, so
    // tiles redrawn here and there (pictures arriving) would redraw all those between them:
    // each tile the region touches is drawn once, on its own.
    const QSize step = gridSize().isValid() ? gridSize() : QSize(kMinTile, kMinTile);
    QList<int> rows;
    for (const QRect& r : region)
        for (int y = r.top();; y = qMin(y + step.height(), r.bottom())) {
            for (int x = r.left();; x = qMin(x + step.width(), r.right())) {
                const QModelIndex index = indexAt(QPoint(x, y));
                if (index.isValid() && !rows.contains(index.row()))
                    rows.append(index.row());
                if (x == r.right())
                    break;
            }
            if (y == r.bottom())
                break;
        }
    for (const int row : std::as_const(rows)) {
        QPaintEvent part(visualRect(model_->index(row)));
        QListView::paintEvent(&part);
    }
}

void TileList::pictureArrived(const QString& path)
{
    const QList<int> rows = awaited_.values(path);
    awaited_.remove(path);
    QRegion tiles;
    for (const int row : rows) {
        const Tile t = row < model_->rowCount() ? model_->shownCopy(row) : Tile();
        const QString& key = t.BitmapPath.isEmpty() ? t.BitmapKey : t.BitmapPath;
        if (key != path) {
            tiles = QRegion(); // the rows moved since: the whole view
            break;
        }
        tiles += visualRect(model_->index(row));
    }
    if (tiles.isEmpty())
        viewport()->update();
    else
        viewport()->update(tiles);
}

int TileList::layoutWidth() const
{
    // The width QListView wraps at: it keeps room for a vertical scroll bar that is shown
    // only when needed, and wraps a cell that would reach its last pixel.
    int width = maximumViewportSize().width();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
        if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
            QStyleOption option;
            option.initFrom(this);
            width -= 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        }
    }
    return width - 1;
}

void TileList::updateTileSize()
{
    const int width =
        columnWidth_ > 0 ? columnWidth_ : qMax(kMinTile, layoutWidth() / columns_ - kSpacing);
    const int height = rowHeight_ > 0
                           ? rowHeight_
                           : qMax(kMinTile, maximumViewportSize().height() / rows_ - kSpacing);
    const QSize tile(width, height);
    if (tile == tileSize_)
        return;
    tileSize_ = tile;
    setGridSize(tile + QSize(kSpacing, kSpacing));
}

QImage TileList::pictureFor(const Tile& tile, QSize box) const
{
    if (tile.Bitmap.isNull() && tile.BitmapPath.isEmpty() && !tile.BitmapKey.isEmpty())
        return storedPictureFor(tile, box);
    if (!tile.Bitmap.isNull() || tile.BitmapPath.isEmpty())
        return tile.Bitmap;
    const QImage cached = loader_->cached(tile.BitmapPath, box);
    if (cached.isNull() && !failedPaths_.contains(tile.BitmapPath))
        loader_->request(tile.BitmapPath, box);
    return cached;
}

QImage TileList::storedPictureFor(const Tile& tile, QSize box) const
{
    const QImage cached = loader_->cached(tile.BitmapKey, box);
    if (!cached.isNull() || failedPaths_.contains(tile.BitmapKey) ||
        !loader_->wanted(tile.BitmapKey, box))
        return cached;
    platform::image::PieceFetch read;
    try {
        if (pictureSource_)
            read = pictureSource_(tile);
    } catch (const std::exception& e) {
        qCWarning(lcUi) << "no picture for tile" << tile.Caption << ":" << e.what();
    }
    if (!read)
        failedPaths_.insert(tile.BitmapKey);
    else
        loader_->request(tile.BitmapKey, std::move(read), box);
    return cached;
}

} // namespace platform::ui
