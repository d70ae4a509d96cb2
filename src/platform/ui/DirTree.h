#pragma once

#include <QMetaType>
#include <QPersistentModelIndex>
#include <QRgb>
#include <QTreeView>

#include <functional>

namespace platform::ui {

class DirTreeModel;

// A node of a DirTree, as its owner's handlers see it. Turns invalid when the tree loads
// another folder.
class DirNode {
public:
    DirNode() = default;
    explicit DirNode(const QModelIndex& index);

    bool isValid() const;
    // The shown name: the file or folder name, or the path of a drive.
    QString text() const;
    // The full path on disk.
    QString fullFileName() const;
    // 0 for top-level nodes, 1 for their children...
    int level() const;
    DirNode parent() const;
    // "File folder" for folders and drives, else "<EXT> File" ("JPG File") or "File".
    QString typeText() const;
    bool isFolder() const;
    QModelIndex index() const { return index_; }
    bool operator==(const DirNode& other) const { return index_ == other.index_; }

private:
    QPersistentModelIndex index_;
};

// A read-only directory tree, filled as folders are expanded. Columns: name, display
// name, creation date, modification date, free space and total size.
class DirTree : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 200;
    using NodeTextColor = std::function<QRgb(const DirNode&)>;

    explicit DirTree(QWidget* parent = nullptr);

    // Top-level nodes become the entries of folder. False (and an empty tree) when it
    // cannot be listed.
    [[nodiscard]] bool loadFolder(const QString& folder);
    // Top-level nodes become the drives: "/" and the mounted volumes (see driveRoots).
    void loadDrives();
    void loadDrives(const QStringList& drives);
    // Files shown: "*" or "*.*" for all, else "*.JPG;*.JPEG"... without regard to case.
    // Reloads the tree.
    void setFileMask(const QString& mask);
    QString fileMask() const;

    // Opens every top-level node by one level.
    void expandTopLevel();
    void expandNode(const DirNode& node);
    void collapseNode(const DirNode& node);
    void selectNode(const DirNode& node);

    int topLevelCount() const;
    DirNode topLevelNode(int row) const;
    // Children of node, listing its folder first when that has not happened yet.
    QList<DirNode> children(const DirNode& node) const;
    // The node of a path below the loaded folder or drives, listing folders on the way.
    DirNode nodeByPath(const QString& path) const;
    DirNode selectedNode() const;

    // Asked for the text colour of each node as it is drawn.
    void setNodeTextColor(NodeTextColor hook);

signals:
    void afterExpandNode(const platform::ui::DirNode& node);
    void afterCollapseNode(const platform::ui::DirNode& node);
    // A node became selected (a row merely made current, as focus does, is not chosen).
    void afterSelectNode(const platform::ui::DirNode& node);

private:
    void sizeColumns();
    DirTreeModel* model_;
};

} // namespace platform::ui

Q_DECLARE_METATYPE(platform::ui::DirNode)
