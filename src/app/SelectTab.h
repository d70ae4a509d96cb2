#pragma once

// The Select tab: the disk's folders as tiles or as a directory tree; a click makes a file the
// current file, Select opens it in its window.

#include "app/SelectListing.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/image/IconCache.h"
#include "platform/ui/DirTree.h"
#include "platform/ui/TileList.h"

#include <QHash>
#include <QStackedWidget>
#include <QWidget>

class QComboBox;
class QTimer;

class QToolBar;
class QToolButton;

namespace catalogue {

class SelectTab : public QWidget {
    Q_OBJECT
public:
    SelectTab(SharedState& state, MainServices& main, QWidget* parent = nullptr);

    QToolBar* ToolBar1;
    QComboBox *CMBDRVS, *CMBFILTER;
    QToolButton *ExploreBtn, *NextBtn, *PriorBtn, *TOpenBtn, *TToggleBtn, *TCameraBtn, *TSendBtn,
        *TSelectBtn, *TPrintBtn, *TThumbNlBtn, *CornerButton3, *THelpBtn;
    QStackedWidget* Body;
    platform::ui::TileList* TileList1;
    // The folder tree, hidden until the user switches to it, is built then (or when first given
    // a folder other than the drives); until then it is null.
    platform::ui::DirTree* TreeViewDir1 = nullptr;
    platform::ui::DirTree& Tree();

    // methods the main window offers under its own name
    // Shows the up tile at once and lists the folder on a thread of its own: its tiles fill in
    // as it is read. Throws when the folder cannot be listed.
    void BldTileList1(const QString& folder);
    void AddSelectTile(const QString& path, const QString& caption, const QString& iconPath,
                       bool withBadge);
    bool FileMatchesFilter(const QString& path, int filterIndex) const;
    void ShowTreeFolder(const QString& folder);

    // handlers
    void TileList1TileClick(int index);
    void TileList1CustomizeTile(platform::ui::Tile& tile) const;
    void TileList1CustomizeTileBadge(platform::ui::Tile& tile) const;
    void CMBFILTERChange();
    void CMBDRVSChange();
    void TToggleBtnClick();
    void NextBtnClick();
    void PriorBtnClick();
    void TOpenBtnClick();
    void TSelectBtnClick();
    void TThumbNlBtnClick();
    void TCameraBtnClick();
    void TPrintBtnClick();
    void THelpBtnClick();
    void TreeViewDir1AfterExpandNode(const platform::ui::DirNode& node);
    void TreeViewDir1AfterCollapseNode(const platform::ui::DirNode& node);
    void TreeViewDir1AfterSelectNode(const platform::ui::DirNode& node);
    QRgb TreeViewDir1GetNodeTextColor(const platform::ui::DirNode& node) const;

    bool tilesVisible() const { return Body->currentWidget() == TileList1; }
    // Whether the folder's tiles are still being read.
    bool filling() const { return listing_->running(); }

    // Whether the list's paints wait for the folder being read.
    bool paintsHeld() const { return paintsHeld_; }

signals:
    // Every tile of the folder is in.
    void tilesFilled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectHandlers();
    QImage icon(const QString& path);
    void selectFile(const QString& path);
    void showFolderTiles(const QString& folder);
    void holdPaints();
    void releasePaints();

    QString tilesFolder_; // the folder the tiles show
    SharedState& state_;
    MainServices& main_;
    platform::image::IconCache icons_;
    SelectListing* listing_;
    QTimer* paintHold_;
    bool paintsHeld_ = false;
};

} // namespace catalogue
