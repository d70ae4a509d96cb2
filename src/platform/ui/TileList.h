#pragma once

#include "platform/image/FetchedPicture.h"
#include "platform/ui/Tile.h"
#include "platform/ui/TileBatch.h"

#include <QListView>
#include <QMultiHash>
#include <QSet>

#include <functional>
#include <memory>

namespace platform::image {
class ThumbnailLoader;
}

namespace platform::ui {

class TileModel;
class TileDelegate;

// A grid of tiles in a given number of columns and rows that follow the widget's size.
// Tiles are values (Tile); pictures named by path are decoded in the background when their
// tile comes on screen. Multiple selection with Ctrl and Shift.
class TileList : public QListView {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kAutomatic = 0;
    using CustomizeTile = std::function<void(Tile&)>;
    // How to read the encoded bytes of a tile's stored picture (BitmapKey) piece by piece,
    // asked on the UI thread and run on a decoding thread; a null function when the tile has
    // none.
    using PictureSource = std::function<platform::image::PieceFetch(const Tile&)>;

    explicit TileList(QWidget* parent = nullptr);
    ~TileList() override;

    // Changes between these two are shown at once by endUpdate; calls may nest.
    void beginUpdate();
    void endUpdate();
    // Ends the update it began on every path out of a scope.
    class UpdateGuard {
    public:
        explicit UpdateGuard(TileList& list) : list_(list) { list_.beginUpdate(); }
        ~UpdateGuard() { list_.endUpdate(); }
        UpdateGuard(const UpdateGuard&) = delete;
        UpdateGuard& operator=(const UpdateGuard&) = delete;

    private:
        TileList& list_;
    };

    // Removes every tile and forgets pictures still being decoded for them.
    void clear();
    // Appends a tile and returns its index.
    int addTile(const Tile& tile);
    // Puts tiles in at rows (ascending), each the tile's row once all are in; the tiles there
    // keep their order, and the selection stays on the tiles it was on.
    void insertTiles(QList<Tile>&& tiles, const QList<int>& rows);
    // The same for a batch's tiles, made only when drawn or read.
    void insertTiles(std::shared_ptr<const TileBatch> batch, const QList<int>& rows);
    int count() const;
    // The tile at index (an empty tile when out of range); valid until the tiles change.
    const Tile& tile(int index) const;
    void setTile(int index, const Tile& tile);

    // The selected tile that has the focus, else the first selected one, else -1.
    int selectedIndex() const;
    // That tile, or nullptr; valid until the tiles change.
    const Tile* selectedTile() const;
    QList<int> selectedTileIndexes() const;
    // Makes index the only selected tile (-1 clears the selection).
    void setSelected(int index);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    void setColumns(int columns);
    void setRows(int rows);
    // A fixed tile width or height in pixels; kAutomatic follows the widget's size.
    void setColumnWidth(int width);
    void setRowHeight(int height);
    int columnWidth() const { return columnWidth_; }
    int rowHeight() const { return rowHeight_; }
    QSize tileSize() const { return tileSize_; }

    // Scrolls back to the first tiles.
    void showFirstPage();
    // Whether tiles show their Notes under the caption.
    void setNotesVisible(bool visible);
    bool notesVisible() const { return notesVisible_; }
    // Called for every tile as it is drawn, on a copy, so the owner can set its colours.
    // Exceptions from the hook are ignored: the tile keeps its own colours.
    void setCustomizeTile(CustomizeTile hook);
    // Gives the bytes of tiles with a BitmapKey, asked only for tiles on screen whose picture
    // is not cached; so pictures are read and decoded as they are shown.
    void setPictureSource(PictureSource source);

    // The tile's rectangle in viewport coordinates (empty when index is out of range).
    QRect tileRect(int index) const;
    platform::image::ThumbnailLoader& thumbnailLoader() { return *loader_; }

signals:
    // A click on a tile (press and release on the same tile).
    void tileClick(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TileDelegate;
    int layoutWidth() const;
    void updateTileSize();
    // The picture to draw for a tile, asking the loader for it when it is not cached.
    QImage pictureFor(const Tile& tile, QSize box) const;
    QImage storedPictureFor(const Tile& tile, QSize box) const;
    // Redraws the tiles drawn waiting for the picture at path: only those when it is known
    // which they are, else the whole view.
    void pictureArrived(const QString& path);
    void paintTilesIn(const QRegion& region);
    void layOutNow();

    TileModel* model_;
    TileDelegate* delegate_;
    platform::image::ThumbnailLoader* loader_;
    CustomizeTile customize_;
    PictureSource pictureSource_;
    mutable QSet<QString> failedPaths_;
    // Pictures drawn as still loading since the last whole-view paint, with their rows.
    mutable QMultiHash<QString, int> awaited_;
    int columns_ = 6;
    int rows_ = 4;
    int columnWidth_ = kAutomatic;
    int rowHeight_ = kAutomatic;
    QSize tileSize_;
    bool notesVisible_ = true;
};

} // namespace platform::ui
