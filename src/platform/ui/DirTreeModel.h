#pragma once

#include <QAbstractItemModel>
#include <QRgb>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {

// Folders and files below a root folder (or a list of drives), read from the disk only
// when a folder is first expanded. Read-only.
class DirTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Name, DisplayName, Created, Modified, FreeSpace, TotalSize, ColumnCount };

    struct Node {
        QString name; // the shown text: file name, or the path of a drive
        QString path;
        bool isDir = false;
        bool isDrive = false;
        bool listed = false;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
    };

    explicit DirTreeModel(QObject* parent = nullptr);
    ~DirTreeModel() override;

    // Top-level nodes become the entries of folder; false (and an empty tree) when it
    // cannot be listed.
    [[nodiscard]] bool loadFolder(const QString& folder);
    // Top-level nodes become the given drive paths.
    void loadDrives(const QStringList& drives);
    // Files shown: "*" or "*.*" for all, else patterns joined by ";" ("*.JPG;*.JPEG"),
    // matched without regard to case. Folders are always shown. Reloads the tree.
    void setFileMask(const QString& mask);
    QString fileMask() const { return mask_; }

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node, int column = 0) const;
    // Colour of a node's text, asked for as nodes are drawn.
    void setTextColorHook(std::function<QRgb(const QModelIndex&)> hook);

    // "File folder" for folders and drives; "<EXT> File" for files ("JPG File"), "File"
    // when the name has no extension. The first word of a file's type is its extension.
    static QString typeText(const Node& node);
    static const QString kFolderType;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void list(Node& node);
    QString columnText(const Node& node, int column) const;
    void reload();

    std::unique_ptr<Node> root_;
    QString mask_ = QStringLiteral("*");
    QStringList patterns_;
    QString loadedFolder_;
    QStringList loadedDrives_;
    std::function<QRgb(const QModelIndex&)> textColor_;
};

} // namespace platform::ui
