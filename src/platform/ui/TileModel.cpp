#include "platform/ui/TileModel.h"

#include <numeric>
#include <vector>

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
    staging_ = Rows();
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

void TileModel::Rows::append(const Tile& tile)
{
    order_.push_back(int(store_.size()));
    store_.append(tile);
}

void TileModel::Rows::append(QList<Tile>&& tiles)
{
    for (qsizetype i = 0; i < tiles.size(); ++i)
        order_.push_back(int(store_.size() + i));
    store_.append(std::move(tiles));
}

void TileModel::Rows::place(const QList<int>& rows, std::vector<int>* newRowOf)
{
    const size_t old = order_.size() - size_t(rows.size());
    std::vector<int> out;
    out.reserve(order_.size());
    size_t i = 0;
    const auto takeOld = [&] {
        if (newRowOf)
            (*newRowOf)[i] = int(out.size());
        out.push_back(order_[i++]);
    };
    for (qsizetype j = 0; j < rows.size(); ++j) {
        while (out.size() < size_t(rows[j]) && i < old)
            takeOld();
        if (newRowOf)
            (*newRowOf)[old + size_t(j)] = int(out.size());
        out.push_back(order_[old + size_t(j)]);
    }
    while (i < old)
        takeOld();
    order_.swap(out);
}

void TileModel::insertAt(QList<Tile>&& tiles, const QList<int>& rows)
{
    if (tiles.isEmpty())
        return;
    if (depth_ > 0) {
        staging_.append(std::move(tiles));
        staging_.place(rows);
        stagingChanged_ = true;
        return;
    }
    const int old = int(tiles_.size());
    const int added = int(tiles.size());
    // New rows at the end first, then, unless that is where they belong, one move of every
    // row to its place, so the view keeps the selection and the current tile through it.
    beginInsertRows({}, old, old + added - 1);
    tiles_.append(std::move(tiles));
    endInsertRows();
    if (rows.first() >= old)
        return;
    emit layoutAboutToBeChanged();
    std::vector<int> newRowOf(static_cast<size_t>(old + added));
    tiles_.place(rows, &newRowOf);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to << this->index(newRowOf[size_t(index.row())]);
    changePersistentIndexList(from, to);
    emit layoutChanged();
}

void TileModel::set(int i, const Tile& tile)
{
    if (depth_ > 0) {
        staging_.at(i) = tile;
        stagingChanged_ = true;
        return;
    }
    tiles_.at(i) = tile;
    emit dataChanged(index(i), index(i));
}

void TileModel::clear()
{
    if (depth_ > 0) {
        staging_ = Rows();
        stagingChanged_ = true;
        return;
    }
    beginResetModel();
    tiles_ = Rows();
    endResetModel();
}

} // namespace platform::ui
