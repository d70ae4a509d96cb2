#pragma once

#include "platform/ui/Tile.h"
#include "platform/ui/TileBatch.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::ui {

// The tiles behind a TileList. Between beginUpdate and endUpdate changes go to a staging
// copy that the view never sees, so the view is reset once at the end, however many tiles
// were added, and never reads a half-built list while pending events run.
class TileModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void beginUpdate();
    void endUpdate();
    bool updating() const { return depth_ > 0; }

    // What the owner sees: the staging list while updating, else the shown one.
    int count() const { return int(current().size()); }
    const Tile& tile(int i) const { return current().at(i); }
    // The tile as the view shows it (row of the view's model index).
    const Tile& shownTile(int row) const { return tiles_.at(row); }
    // A copy of it made for drawing: a batch's tile is not kept for it.
    Tile shownCopy(int row) const { return tiles_.copy(row); }

    int add(const Tile& tile);
    // Puts tiles in at rows (ascending), each the tile's row once all of them are in; the
    // tiles already there keep their order, selection and current tile.
    void insertAt(QList<Tile>&& tiles, const QList<int>& rows);
    // The same for the tiles of a batch, made when asked for.
    void insertAt(std::shared_ptr<const TileBatch> batch, const QList<int>& rows);
    void set(int i, const Tile& tile);
    void clear();

    // Tiles in row order: each stored once, in the order it came, with the rows pointing at
    // them, so tiles put in between move row numbers, never tiles. A batch's tiles stay
    // records of the batch; a Tile is made for the rows the owner reads, and kept while the
    // rows last, as the owner may hold on to it.
    class Rows {
    public:
        qsizetype size() const { return qsizetype(order_.size()); }
        const Tile& at(qsizetype row) const;
        // The tile to change in place: from now on the row holds a tile of its own.
        Tile& at(qsizetype row);
        // A copy of the tile at row; a batch's tile is made for it, not kept.
        Tile copy(qsizetype row) const;
        void append(const Tile& tile);
        void append(QList<Tile>&& tiles);
        void append(std::shared_ptr<const TileBatch> batch);
        // Moves the last rows.size() rows to rows (ascending: each its row once all are
        // placed), the others keeping their order; newRowOf, when given, receives the new row
        // of every row.
        void place(const QList<int>& rows, std::vector<int>* newRowOf = nullptr);

    private:
        struct Slot {
            int batch; // index into batches_, or -1: the tile is store_[index]
            int index;
        };
        QList<Tile> store_;
        std::vector<std::shared_ptr<const TileBatch>> batches_;
        std::vector<Slot> slots_;
        std::vector<int> order_;                     // the slot of every row
        mutable std::unordered_map<int, Tile> made_; // batch tiles the owner read, by slot
    };

private:
    // Puts added rows, appended by append, at rows, as insertAt describes.
    template <typename Append> void insertRows(int added, const QList<int>& rows, Append append);
    const Rows& current() const { return depth_ > 0 ? staging_ : tiles_; }

    Rows tiles_;
    Rows staging_;
    int depth_ = 0;
    bool stagingChanged_ = false;
};

} // namespace platform::ui
