#pragma once

#include "platform/ui/Tile.h"

#include <QAbstractListModel>
#include <QList>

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

    int add(const Tile& tile);
    // Puts tiles in at rows (ascending), each the tile's row once all of them are in; the
    // tiles already there keep their order, selection and current tile.
    void insertAt(QList<Tile>&& tiles, const QList<int>& rows);
    void set(int i, const Tile& tile);
    void clear();

private:
    const QList<Tile>& current() const { return depth_ > 0 ? staging_ : tiles_; }

    QList<Tile> tiles_;
    QList<Tile> staging_;
    int depth_ = 0;
    bool stagingChanged_ = false;
};

} // namespace platform::ui
