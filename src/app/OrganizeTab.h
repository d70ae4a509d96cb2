#pragma once

// The Organize tab: the catalogue's albums and play lists as tiles (header mode), or the items
// of one list behind a "BACK" tile (item mode), and the tool bar that makes lists, adds files,
// deletes items and empty lists and opens the header, item and group windows.

#include "catalogue/organize/AddFile.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/image/IconCache.h"
#include "platform/ui/TileList.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <functional>

class QComboBox;
class QProgressDialog;
class QToolBar;
class QToolButton;

namespace platform {
class TClientDataSet;
}

namespace catalogue {

class OrganizeTab : public QWidget {
    Q_OBJECT
public:
    // items and headers are the main window's item and header tables.
    OrganizeTab(SharedState& state, MainServices& main, platform::TClientDataSet& items,
                platform::TClientDataSet& headers, QWidget* parent = nullptr);
    ~OrganizeTab() override;

    QToolBar* ToolBar2;
    QToolButton *TNewAlbBtn, *TOOpenBtn, *TODeleteBtn, *TOPrintBtn, *TOSendBtn, *TOGrpBtn,
        *TOSlideBtn, *TOSelectBtn, *TDeleteAlbBtn, *TOPropTBtn, *TOHelpBtn;
    QComboBox* CMBGROUP;
    platform::ui::TileList* TileList2;

    // Header tiles from the header table, in its order; returns the list names in that order
    // (for the list combos of the other tabs).
    QStringList BldTileList2H();
    // The same list names, read from the header table alone (no tiles are made).
    static QStringList albumNames(platform::TClientDataSet& headers);
    // Item tiles of the item table as it is filtered now, behind the "BACK" tile.
    void BldTileList2D();
    // Columns and rows of TileList2 by its size; a size on a bound or out of range keeps them.
    void FormResize();

    // Adds files to the current list with progress; a picture that cannot be read is named
    // afterwards and the rest are added. Batches above kProgressDialogFiles show a progress
    // dialog with Cancel.
    organize::BatchAddResult addFiles(const QStringList& paths);
    static constexpr int kProgressDialogFiles = 20;
    // The progress dialog of the batch under way, else nullptr.
    QProgressDialog* progressDialog() const { return progress_; }

    // handlers
    void TileList2CustomizeTile(platform::ui::Tile& tile) const;
    void TileList2TileClick(int index);
    void TNewAlbBtnClick();
    void TOOpenBtnClick();
    void TODeleteBtnClick();
    void TDeleteAlbBtnClick();
    void TOPropTBtnClick();
    void TOGrpBtnClick();
    void TOPrintBtnClick();
    void TOSlideBtnClick();
    void TOHelpBtnClick();

    // Moves the open item window to the item with this path; the item window's own locate
    // unless replaced.
    std::function<void(const QString& path)> LocateInItemWindow;

private:
    void connectHandlers();
    QImage icon(const QString& file);
    void openList(const QString& name, const QString& listType);
    void clickItem(const platform::ui::Tile& tile);
    QList<int> selectedItemIds() const;
    void showItemsOf(const QString& list);
    bool listExists(const QString& name);
    bool reportProgress(int done, int total);

    SharedState& state_;
    MainServices& main_;
    platform::TClientDataSet& items_;
    platform::TClientDataSet& headers_;
    platform::image::IconCache icons_;
    QProgressDialog* progress_ = nullptr;
    quint64 rebuilds_ = 0; // names the stored pictures of one item rebuild
    bool adding_ = false;
};

} // namespace catalogue
