#include "platform/ui/TileModel.h"

namespace platform::ui {

int TileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(tiles_.size());
}

QVariant TileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= tiles_.size())
        return {};
    const Tile& t = tiles_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return t.Caption;
    case Qt::ToolTipRole:
        return t.Notes.isEmpty() ? t.Caption : t.Caption + QLatin1Char('\n') + t.Notes;
    default:
        return {};
    }
}

Qt::ItemFlags TileModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TileModel::beginUpdate()
{
    if (depth_++ == 0) {
        staging_ = tiles_; // shared until the first change
        stagingChanged_ = false;
    }
}

void TileModel::endUpdate()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    if (stagingChanged_) {
        beginResetModel();
        tiles_ = std::move(staging_);
        endResetModel();
    }
    staging_ = QList<Tile>();
    stagingChanged_ = false;
}

int TileModel::add(const Tile& tile)
{
    if (depth_ > 0) {
        staging_.append(tile);
        stagingChanged_ = true;
        return int(staging_.size()) - 1;
    }
    const int row = int(tiles_.size());
    beginInsertRows({}, row, row);
    tiles_.append(tile);
    endInsertRows();
    return row;
}

void TileModel::set(int i, const Tile& tile)
{
    if (depth_ > 0) {
        staging_[i] = tile;
        stagingChanged_ = true;
        return;
    }
    tiles_[i] = tile;
    emit dataChanged(index(i), index(i));
}

void TileModel::clear()
{
    if (depth_ > 0) {
        staging_ = QList<Tile>();
        stagingChanged_ = true;
        return;
    }
    beginResetModel();
    tiles_.clear();
    endResetModel();
}

} // namespace platform::ui
