#include "platform/ui/TileModel.h"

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

namespace {

// list with tiles put in at rows; newRowOf[r] receives the new row of list's row r.
QList<Tile> merged(QList<Tile>&& list, QList<Tile>&& tiles, const QList<int>& rows,
                   std::vector<int>* newRowOf = nullptr)
{
    QList<Tile> out;
    out.reserve(list.size() + tiles.size());
    qsizetype i = 0;
    const auto takeOld = [&] {
        if (newRowOf)
            (*newRowOf)[size_t(i)] = int(out.size());
        out.append(std::move(list[i++]));
    };
    for (qsizetype j = 0; j < tiles.size(); ++j) {
        while (out.size() < rows[j] && i < list.size())
            takeOld();
        out.append(std::move(tiles[j]));
    }
    while (i < list.size())
        takeOld();
    return out;
}

} // namespace

void TileModel::insertAt(QList<Tile>&& tiles, const QList<int>& rows)
{
    if (tiles.isEmpty())
        return;
    if (depth_ > 0) {
        staging_ = merged(std::move(staging_), std::move(tiles), rows);
        stagingChanged_ = true;
        return;
    }
    const int old = int(tiles_.size());
    const int added = int(tiles.size());
    if (rows.first() >= old) { // all after the tiles there: a plain append
        beginInsertRows({}, old, old + added - 1);
        tiles_.append(std::move(tiles));
        endInsertRows();
        return;
    }
    // New rows at the end first, then one move of every row to its place, so the view keeps
    // the selection and the current tile through it.
    beginInsertRows({}, old, old + added - 1);
    tiles_.resize(old + added);
    endInsertRows();
    emit layoutAboutToBeChanged();
    std::vector<int> newRowOf(static_cast<size_t>(old));
    tiles_.resize(old);
    tiles_ = merged(std::move(tiles_), std::move(tiles), rows, &newRowOf);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int r = index.row();
        to << this->index(r < old ? newRowOf[size_t(r)] : rows[r - old]);
    }
    changePersistentIndexList(from, to);
    emit layoutChanged();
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
