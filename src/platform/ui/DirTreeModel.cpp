/*
 * Backs a tree view with Node records whose addresses travel inside the model indexes. loadFolder
 * and loadDrives swap the whole tree within a model reset and remember their source, from which
 * reload builds it again after a mask change. For a folder the view asks hasChildren and
 * canFetchMore, and fetchMore then lists it and announces the new rows. root_ is never shown: an
 * invalid index stands for it. Names and paths are kept in the nodes, while dates and sizes are
 * read from the disk each time data is asked for them.
 */
#include "platform/ui/DirTreeModel.h"

#include "platform/ui/Contrast.h"
#include "platform/ui/Log.h"

#include <QApplication>
#include <QBrush>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QStorageInfo>
#include <QStyle>

namespace platform::ui {

const QString DirTreeModel::kFolderType = QStringLiteral("File folder");

namespace {

// An empty list means no filter. "*.JPG; *.PNG" gives two patterns, while a "*" or "*.*" part
// anywhere, as in "*.JPG;*", drops the others; an empty mask shows everything too.
QStringList patternsOf(const QString& mask)
{
    QStringList patterns;
    for (const QString& part : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p == QLatin1String("*") || p == QLatin1String("*.*"))
            return {}; // everything
        if (!p.isEmpty())
            patterns << p;
    }
    return patterns;
}

QString dateText(const QDateTime& when)
{
    return when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : QString();
}

} // namespace

DirTreeModel::DirTreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>())
{
}

DirTreeModel::~DirTreeModel() = default;

bool DirTreeModel::loadFolder(const QString& folder)
{
    // Only one of loadedDrives_ and loadedFolder_ is filled at a time, as reload chooses by which
    // is not empty. The folder is remembered even when it cannot be listed, so the next mask
    // change tries it again.
    loadedDrives_.clear();
    loadedFolder_ = folder;
    // The reset opens before the old root_ goes, because existing indexes hold pointers into that
    // tree.
    beginResetModel();
    root_ = std::make_unique<Node>();
    root_->path = folder;
    root_->isDir = true;
    const bool ok = QFileInfo(folder).isDir() && QDir(folder).isReadable();
    if (ok)
        list(*root_);
    // Set for the failed case as well: hasChildren then answers from the empty child list and not
    // from isDir.
    root_->listed = true;
    endResetModel();
    return ok;
}

void DirTreeModel::loadDrives(const QStringList& drives)
{
    loadedFolder_.clear();
    loadedDrives_ = drives;
    beginResetModel();
    root_ = std::make_unique<Node>();
    // The root has no path to list here, as its children are the drives themselves; each drive
    // starts unlisted and is read on expansion.
    root_->listed = true;
    for (const QString& drive : drives) {
        auto node = std::make_unique<Node>();
        node->name = drive;
        node->path = drive;
        node->isDir = node->isDrive = true;
        node->parent = root_.get();
        node->row = int(root_->children.size());
        root_->children.push_back(std::move(node));
    }
    endResetModel();
}

void DirTreeModel::setFileMask(const QString& mask)
{
    mask_ = mask;
    patterns_ = patternsOf(mask);
    reload();
}

void DirTreeModel::reload()
{
    if (!loadedDrives_.isEmpty())
        loadDrives(loadedDrives_);
    else if (!loadedFolder_.isEmpty() && !loadFolder(loadedFolder_))
        qCWarning(lcUi) << "Folder no longer listable:" << loadedFolder_;
}

void DirTreeModel::list(Node& node)
{
    node.listed = true;
    QDir dir(node.path);
    dir.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    dir.setNameFilters(patterns_); // AllDirs keeps folders whatever the filter
    for (const QFileInfo& info : dir.entryInfoList()) {
        auto child = std::make_unique<Node>();
        child->name = info.fileName();
        child->path = info.absoluteFilePath();
        child->isDir = info.isDir();
        child->parent = &node;
        child->row = int(node.children.size());
        node.children.push_back(std::move(child));
    }
}

DirTreeModel::Node* DirTreeModel::nodeOf(const QModelIndex& index) const
{
    // An index of another model, such as a proxy, carries some other pointer, so it must not reach
    // the cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex DirTreeModel::indexOf(const Node* node, int column) const
{
    if (!node || node == root_.get())
        return {};
    // The row is stored in the node, which saves a search among its siblings; it stays right
    // because children are only appended and go with the whole tree.
    return createIndex(node->row, column, const_cast<Node*>(node));
}

void DirTreeModel::setTextColorHook(std::function<QRgb(const QModelIndex&)> hook)
{
    textColor_ = std::move(hook);
}

QString DirTreeModel::typeText(const Node& node)
{
    if (node.isDir)
        return kFolderType;
    // Only the last extension counts: "archive.tar.gz" gives "GZ File".
    const QString suffix = QFileInfo(node.name).suffix();
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

QModelIndex DirTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* p = parent.isValid() ? nodeOf(parent) : root_.get();
    if (!p || row < 0 || row >= int(p->children.size()) || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex DirTreeModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    return node ? indexOf(node->parent) : QModelIndex();
}

int DirTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only the first column carries children, as Qt's tree views expect.
    if (parent.column() > 0)
        return 0;
    const Node* p = parent.isValid() ? nodeOf(parent) : root_.get();
    return p ? int(p->children.size()) : 0;
}

int DirTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool DirTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* p = parent.isValid() ? nodeOf(parent) : root_.get();
    if (!p || parent.column() > 0)
        return false;
    // An unlisted folder claims children without a look at the disk, so it can be opened; once
    // listed, an empty one answers false.
    return p->listed ? !p->children.empty() : p->isDir;
}

bool DirTreeModel::canFetchMore(const QModelIndex& parent) const
{
    // The root's invalid index gives null here, so the root is never fetched: the load methods
    // fill it.
    const Node* p = nodeOf(parent);
    return p && p->isDir && !p->listed;
}

void DirTreeModel::fetchMore(const QModelIndex& parent)
{
    Node* p = nodeOf(parent);
    if (!p || p->listed)
        return;
    // beginInsertRows needs the row count before p changes, so the folder is first read into a
    // scratch node. Three entries are announced as rows 0 to 2. The stored rows stay right after
    // the move, since p had no children yet, but the parent pointers still name scratch and are
    // set again.
    Node scratch;
    scratch.path = p->path;
    list(scratch);
    p->listed = true;
    if (scratch.children.empty())
        return;
    beginInsertRows(parent.sibling(parent.row(), 0), 0, int(scratch.children.size()) - 1);
    for (auto& child : scratch.children) {
        child->parent = p;
        p->children.push_back(std::move(child));
    }
    endInsertRows();
}

QString DirTreeModel::columnText(const Node& node, int column) const
{
    const QLocale locale;
    switch (column) {
    case Name:
        return node.name;
    case DisplayName:
        if (node.isDrive) {
            const QString label = QStorageInfo(node.path).displayName();
            return label.isEmpty() ? node.name : label;
        }
        return node.name;
    case Created:
        // birthTime is invalid where the file system keeps none, and the cell is then empty.
        return dateText(QFileInfo(node.path).birthTime());
    case Modified:
        return dateText(QFileInfo(node.path).lastModified());
    case FreeSpace:
        return node.isDrive ? locale.formattedDataSize(QStorageInfo(node.path).bytesAvailable())
                            : QString();
    case TotalSize:
        if (node.isDrive)
            return locale.formattedDataSize(QStorageInfo(node.path).bytesTotal());
        return node.isDir ? QString() : locale.formattedDataSize(QFileInfo(node.path).size());
    default:
        return {};
    }
}

QVariant DirTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return columnText(*node, index.column());
    case Qt::ToolTipRole:
        return node->path;
    case Qt::DecorationRole:
        if (index.column() != Name)
            return {};
        return QApplication::style()->standardIcon(node->isDrive ? QStyle::SP_DriveHDIcon
                                                   : node->isDir ? QStyle::SP_DirIcon
                                                                 : QStyle::SP_FileIcon);
    case Qt::ForegroundRole:
        if (index.column() != Name || !textColor_)
            return {};
        // The hook is the owner's code, and an exception must not leave data into Qt's painting.
        try {
            // The kind's colour, deepened where it would fade into the background.
            const QRgb base = QApplication::palette().color(QPalette::Base).rgba();
            return QBrush(QColor::fromRgba(readableTint(textColor_(index), base)));
        } catch (const std::exception& e) {
            // Painting cannot show a message; the usual text colour stays and the log says why.
            qCWarning(lcUi) << "Node text colour failed:" << e.what();
            return {};
        } catch (...) {
            qCWarning(lcUi) << "Node text colour failed.";
            return {};
        }
        return {}; // a failing colour hook leaves the usual text colour
    default:
        return {};
    }
}

QVariant DirTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must follow the Column enum, whose values index this array.
    static const char* const titles[] = {
        "Name", "Display Name", "Creation Date", "Modification Date", "Free Space", "Total Size"};
    return section >= 0 && section < ColumnCount ? tr(titles[section]) : QVariant();
}

Qt::ItemFlags DirTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace platform::ui
