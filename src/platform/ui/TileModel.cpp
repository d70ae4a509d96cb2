/*
 * Turns row numbers into tiles and tells the view what changed. A row finds its slot through
 * order_, and the slot finds the tile in store_ or in a batch, so moving tiles to middle rows
 * rewrites order_ alone and slot numbers stay good as keys of made_. The changing methods look at
 * depth_ first: inside an update they alter staging_ without signals and endUpdate publishes it
 * with one reset; outside, they alter tiles_ and send the model signals themselves.
 */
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
    // Roles are sifted before the copy, which may have to make a batch's tile anew on each call.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
        return {};
    const Tile t = tiles_.copy(index.row());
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
    // An endUpdate without a beginUpdate is ignored, and of nested calls only the outermost goes
    // on. depth_ is 0 before the reset signals go out, so count() and tile() called from their
    // handlers read tiles_.
    if (depth_ == 0 || --depth_ > 0)
        return;
    // A reset clears the view's selection, so an update that changed nothing skips it.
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

const Tile& TileModel::Rows::at(qsizetype row) const
{
    const int slot = order_[size_t(row)];
    const Slot& s = slots_[size_t(slot)];
    if (s.batch < 0)
        return store_.at(s.index);
    // References to unordered_map elements survive a rehash, so making another tile leaves those
    // handed out earlier valid.
    auto it = made_.find(slot);
    if (it == made_.end())
        it = made_.emplace(slot, batches_[size_t(s.batch)]->tile(s.index)).first;
    return it->second;
}

Tile& TileModel::Rows::at(qsizetype row)
{
    const int slot = order_[size_t(row)];
    Slot& s = slots_[size_t(slot)];
    if (s.batch >= 0) {
        // Copied before made_ and the slot change, because copy finds the tile through them.
        Tile own = copy(row);
        made_.erase(slot);
        s = {-1, int(store_.size())};
        store_.append(std::move(own));
    }
    return store_[s.index];
}

Tile TileModel::Rows::copy(qsizetype row) const
{
    const int slot = order_[size_t(row)];
    const Slot& s = slots_[size_t(slot)];
    if (s.batch < 0)
        return store_.at(s.index);
    const auto it = made_.find(slot);
    return it != made_.end() ? it->second : batches_[size_t(s.batch)]->tile(s.index);
}

void TileModel::Rows::append(const Tile& tile)
{
    order_.push_back(int(slots_.size()));
    slots_.push_back({-1, int(store_.size())});
    store_.append(tile);
}

void TileModel::Rows::append(QList<Tile>&& tiles)
{
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        order_.push_back(int(slots_.size()));
        // store_ grows only after the loop, so its size is still the base: with 5 tiles stored,
        // three new ones get 5, 6 and 7.
        slots_.push_back({-1, int(store_.size() + i)});
    }
    store_.append(std::move(tiles));
}

void TileModel::Rows::append(std::shared_ptr<const TileBatch> batch)
{
    const int b = int(batches_.size());
    const qsizetype n = batch->size();
    order_.reserve(order_.size() + size_t(n));
    slots_.reserve(slots_.size() + size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        order_.push_back(int(slots_.size()));
        slots_.push_back({b, int(i)});
    }
    batches_.push_back(std::move(batch));
}

// With rows A B C, then X Y appended, and rows {1, 3}: A fills row 0, X lands on 1, B fills 2, Y
// lands on 3 and C follows, giving A X B Y C and newRowOf {0, 2, 4, 1, 3}. newRowOf must already
// have an element for every row.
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
        // When the old rows run out before the wanted row is reached, the tile takes the next free
        // row.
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
    const int added = int(tiles.size());
    insertRows(added, rows, [&tiles](Rows& to) { to.append(std::move(tiles)); });
}

void TileModel::insertAt(std::shared_ptr<const TileBatch> batch, const QList<int>& rows)
{
    // A null batch counts as 0 tiles, so insertRows returns before append would dereference it.
    const int added = batch ? int(batch->size()) : 0;
    insertRows(added, rows, [&batch](Rows& to) { to.append(std::move(batch)); });
}

template <typename Append>
void TileModel::insertRows(int added, const QList<int>& rows, Append append)
{
    if (added == 0)
        return;
    if (depth_ > 0) {
        append(staging_);
        staging_.place(rows);
        stagingChanged_ = true;
        return;
    }
    const int old = int(tiles_.size());
    // New rows at the end first, then, unless that is where they belong, one move of every
    // row to its place, so the view keeps the selection and the current tile through it.
    beginInsertRows({}, old, old + added - 1);
    append(tiles_);
    endInsertRows();
    // As rows ascend, a first one at or past the old end means all are, and the appended order is
    // already right.
    if (rows.first() >= old)
        return;
    // The selection model turns its ranges into persistent indexes on this signal, so it must come
    // before the move and before persistentIndexList is read.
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
        // The view keeps showing tiles_ until endUpdate, while tiles added from here on count from
        // row 0.
        staging_ = Rows();
        stagingChanged_ = true;
        return;
    }
    beginResetModel();
    tiles_ = Rows();
    endResetModel();
}

} // namespace platform::ui
