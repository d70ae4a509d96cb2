/*
 * Shows a DirTreeModel as a tree and hides its indexes behind DirNode. A DirNode wraps an index
 * and looks its data up in the model on each call, so an invalid one answers with empty values
 * instead of failing. Loading, the file mask and text colours are passed on to the model, while
 * expanding, collapsing and selecting go through the view, whose signals are sent on with a
 * DirNode.
 */
#include "platform/ui/DirTree.h"

#include "platform/ui/DirTreeModel.h"
#include "platform/ui/Drives.h"

#include <QDir>
#include <QHeaderView>

namespace platform::ui {

namespace {

const DirTreeModel::Node* nodeAt(const QModelIndex& index)
{
    // An invalid index has a null model, which the cast passes through, so callers get null for it
    // as for an index of another model.
    const auto* model = qobject_cast<const DirTreeModel*>(index.model());
    return model ? model->nodeOf(index) : nullptr;
}

} // namespace

// Moved to column 0, since the tree's children hang from the first column; a click may select any
// cell of the row.
DirNode::DirNode(const QModelIndex& index) : index_(index.sibling(index.row(), 0)) {}

bool DirNode::isValid() const
{
    return nodeAt(index_) != nullptr;
}

QString DirNode::text() const
{
    const auto* n = nodeAt(index_);
    return n ? n->name : QString();
}

QString DirNode::fullFileName() const
{
    const auto* n = nodeAt(index_);
    return n ? n->path : QString();
}

int DirNode::level() const
{
    if (!isValid())
        return -1;
    // Counts the ancestors: a top-level node is 0, a folder inside it 1.
    int level = 0;
    for (QModelIndex p = index_.parent(); p.isValid(); p = p.parent())
        ++level;
    return level;
}

DirNode DirNode::parent() const
{
    return isValid() ? DirNode(index_.parent()) : DirNode();
}

QString DirNode::typeText() const
{
    const auto* n = nodeAt(index_);
    return n ? DirTreeModel::typeText(*n) : QString();
}

bool DirNode::isFolder() const
{
    const auto* n = nodeAt(index_);
    return n && n->isDir;
}

DirTree::DirTree(QWidget* parent) : QTreeView(parent), model_(new DirTreeModel(this))
{
    // Must come before the rest: setModel installs a new selection model, so the connection to
    // selectionModel() below would otherwise miss it, and the header has no sections to size until
    // then.
    setModel(model_);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    header()->setStretchLastSection(true);
    sizeColumns();

    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { emit afterExpandNode(DirNode(index)); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { emit afterCollapseNode(DirNode(index)); });
    // A node counts as chosen when it becomes selected: focus alone makes the first row current
    // without selecting it, and that is no choice.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // Holds only what was newly selected, so clearing the selection emits nothing.
                const QModelIndexList indexes = selected.indexes();
                if (!indexes.isEmpty())
                    emit afterSelectNode(DirNode(indexes.first()));
            });
}

void DirTree::sizeColumns()
{
    for (int c = 0; c < DirTreeModel::TotalSize; ++c)
        header()->resizeSection(c, kColumnWidth);
}

bool DirTree::loadFolder(const QString& folder)
{
    return model_->loadFolder(folder);
}

void DirTree::loadDrives()
{
    loadDrives(driveRoots());
}

void DirTree::loadDrives(const QStringList& drives)
{
    model_->loadDrives(drives);
}

void DirTree::setFileMask(const QString& mask)
{
    model_->setFileMask(mask);
}

QString DirTree::fileMask() const
{
    return model_->fileMask();
}

void DirTree::expandTopLevel()
{
    for (int row = 0; row < model_->rowCount(); ++row)
        expand(model_->index(row, 0));
}

void DirTree::expandNode(const DirNode& node)
{
    if (node.isValid())
        expand(node.index());
}

void DirTree::collapseNode(const DirNode& node)
{
    if (node.isValid())
        collapse(node.index());
}

void DirTree::selectNode(const DirNode& node)
{
    // Sets the current index as well as the selection, as selectedNode needs both. Selecting a
    // node that is already selected emits no afterSelectNode.
    if (node.isValid())
        selectionModel()->setCurrentIndex(node.index(), QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
}

int DirTree::topLevelCount() const
{
    return model_->rowCount();
}

DirNode DirTree::topLevelNode(int row) const
{
    return DirNode(model_->index(row, 0));
}

QList<DirNode> DirTree::children(const DirNode& node) const
{
    QList<DirNode> result;
    if (!node.isValid())
        return result;
    // Rows may not be loaded until asked for, and rowCount counts only loaded ones, so the fetch
    // has to come first.
    if (model_->canFetchMore(node.index()))
        model_->fetchMore(node.index());
    for (int row = 0; row < model_->rowCount(node.index()); ++row)
        result << DirNode(model_->index(row, 0, node.index()));
    return result;
}

// Walks down from the top level, loading only the folders on the way. For /data/pics it goes from
// / to /data and then to /data/pics; a level with neither a match nor a folder leading to the path
// ends the search with an invalid node.
DirNode DirTree::nodeByPath(const QString& path) const
{
    const QString wanted = QDir::cleanPath(path);
    QList<DirNode> level;
    for (int row = 0; row < topLevelCount(); ++row)
        level << topLevelNode(row);
    while (!level.isEmpty()) {
        QList<DirNode> next;
        for (const DirNode& node : level) {
            const QString here = QDir::cleanPath(node.fullFileName());
            if (here == wanted)
                return node;
            // The closing slash keeps /data from passing for a parent of /database; a root such as
            // / already ends in one.
            const QString prefix = here.endsWith(QLatin1Char('/')) ? here : here + QLatin1Char('/');
            if (node.isFolder() && wanted.startsWith(prefix)) {
                next = children(node);
                break;
            }
        }
        // Replaced only after the loop, which is still iterating over level when the children are
        // found.
        level = next;
    }
    return {};
}

DirNode DirTree::selectedNode() const
{
    const QModelIndex current = currentIndex();
    // The current row may merely have focus, so it counts only if it is selected too.
    return current.isValid() && selectionModel()->isSelected(current) ? DirNode(current)
                                                                      : DirNode();
}

void DirTree::setNodeTextColor(NodeTextColor hook)
{
    // An empty hook is passed on as empty; wrapped in the lambda it would look set and fail when
    // called.
    if (!hook) {
        model_->setTextColorHook({});
    } else {
        model_->setTextColorHook(
            [hook = std::move(hook)](const QModelIndex& index) { return hook(DirNode(index)); });
    }
    viewport()->update();
}

} // namespace platform::ui
