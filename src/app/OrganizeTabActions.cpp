// The Organize tab's tool bar: New, Open (adding files), Delete, Delete Album, Properties and
// the windows it shows.

#include "app/OrganizeTab.h"

#include "app/windows/GroupM.h"
#include "app/windows/OrganizeM.h"
#include "app/windows/OrgnHead.h"
#include "catalogue/organize/ListFilters.h"
#include "catalogue/organize/OrganizeActions.h"
#include "catalogue/organize/PicturePrefetch.h"
#include "catalogue/organize/Tiles.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/image/StoredPicture.h"
#include "platform/os/Error.h"
#include "platform/table/ClientDataSet.h"
#include "platform/table/RowById.h"
#include "presentation/PrntPrmpt.h"
#include "presentation/SldShow.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>

namespace catalogue {

namespace {

bool confirmed(QWidget* parent, const QString& question)
{
    return platform::ui::dialogs().question(parent, question) == platform::ui::Answer::Yes;
}

// Decodes running ahead of the adds: enough to keep the adds fed, few enough to bound memory.
int decodesAhead()
{
    return qBound(1, QThread::idealThreadCount() / 2, 4);
}

} // namespace

void OrganizeTab::TNewAlbBtnClick()
{
    state_.tabs.ADDORGHEADR_FLG = true;
    if (auto* w = OrgnHead1.ensure())
        w->show();
}

void OrganizeTab::TOPropTBtnClick()
{
    const platform::ui::Tile* tile = TileList2->selectedTile();
    if (TileList2->count() < 1 || !tile)
        return;
    if (tile->Tag == organize::kHeaderTileTag) {
        if (auto* w = OrgnHead1.ensure())
            w->show();
    } else if (auto* w = Organize1.ensure()) {
        w->show();
    }
}

void OrganizeTab::TOGrpBtnClick()
{
    if (auto* w = Group1.ensure())
        w->show();
}

void OrganizeTab::TOPrintBtnClick()
{
    if (auto* w = PrntPrmpt1.ensure())
        w->show();
}

void OrganizeTab::TOSlideBtnClick()
{
    if (auto* w = SldShow1.ensure())
        w->show();
}

void OrganizeTab::TOHelpBtnClick()
{
    main_.ShowHelp();
}

// ---------------------------------------------------------------- delete

void OrganizeTab::TODeleteBtnClick()
{
    if (TileList2->count() < 2 || !TileList2->selectedTile())
        return;
    // The selected tiles, not the current file: another window (the builder's Edit) may have
    // made a slide the current file since.
    const organize::DeleteItemsResult r =
        organize::deleteItems(items_, selectedItemIds(), state_.paths.FILE_DELIM2,
                              [this](const QString& q) { return confirmed(this, q); });
    if (r.outcome == organize::DeleteItemOutcome::Deleted)
        showItemsOf(r.list);
}

QList<int> OrganizeTab::selectedItemIds() const
{
    QList<int> indexes = TileList2->selectedTileIndexes();
    std::sort(indexes.begin(), indexes.end());
    QList<int> ids;
    for (const int i : indexes)
        if (TileList2->tile(i).Tag > 0) // not "BACK" (0) or a header (-1)
            ids << int(TileList2->tile(i).Tag);
    return ids;
}

// The tiles of the list the items were deleted from, whatever filter another window left on the
// item table; that filter and its cursor stay.
void OrganizeTab::showItemsOf(const QString& list)
{
    platform::KeptView kept(items_, QStringLiteral("ID"));
    items_.SetFilter(organize::listFilter(list));
    items_.SetFiltered(true);
    main_.BldTileList2D();
    kept.restore();
}

void OrganizeTab::TDeleteAlbBtnClick()
{
    const platform::ui::Tile* tile = TileList2->selectedTile();
    if (TileList2->count() < 1 || !tile || tile->Tag != organize::kHeaderTileTag)
        return;
    CurrentFile& c = state_.current;
    const organize::DeleteAlbumResult r =
        organize::deleteAlbum(items_, headers_, c.CURRENT_LIST, c.CURRENT_LISTTYPE,
                              [this](const QString& q) { return confirmed(this, q); });
    if (r.outcome != organize::DeleteAlbumOutcome::Deleted)
        return;
    // The deleted list is no longer the current one: files added next go to a list that exists.
    c.CURRENT_LIST = r.nextList;
    c.CURRENT_LISTTYPE = r.nextListType;
    main_.BldTileList2H();
}

// ---------------------------------------------------------------- open

bool OrganizeTab::listExists(const QString& name)
{
    return headers_.Active() && headers_.Locate(QStringLiteral("MediaList"), name);
}

void OrganizeTab::TOOpenBtnClick()
{
    if (adding_)
        return;
    const CurrentFile& c = state_.current;
    // Items of a list without a header would be shown nowhere.
    if (!listExists(c.CURRENT_LIST))
        throw platform::Error(QStringLiteral("There is no album or play list named \"%1\" to add "
                                             "files to. Make one with New first.")
                                  .arg(c.CURRENT_LIST)
                                  .toStdString());
    platform::ui::FileDialogRequest req;
    req.filter = organize::openDialogFilter(c.CURRENT_LISTTYPE);
    req.multiple = true;
    const QStringList chosen = platform::ui::dialogs().openFiles(this, req);
    if (chosen.isEmpty())
        return;
    const organize::BatchAddResult result = addFiles(chosen);
    // The items added are shown as the list they went to, whatever was shown before.
    openList(c.CURRENT_LIST, c.CURRENT_LISTTYPE);
    if (!result.failed.empty()) {
        QString text = QStringLiteral("These files could not be added:");
        for (const auto& [path, reason] : result.failed)
            text += QStringLiteral("\n%1: %2").arg(path, reason);
        platform::ui::dialogs().notice(this, text);
    }
}

bool OrganizeTab::reportProgress(int done, int total)
{
    main_.SetStatus(QStringLiteral("Adding files: %1 of %2").arg(done).arg(total));
    if (!progress_) {
        // Repaints only: nothing the user does acts on the list while it is being added to.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    progress_->setValue(done); // a modal dialog lets its own Cancel through
    return !progress_->wasCanceled();
}

organize::BatchAddResult OrganizeTab::addFiles(const QStringList& paths)
{
    const CurrentFile& c = state_.current;
    organize::BatchAddInput in;
    in.paths = paths;
    in.currentList = c.CURRENT_LIST;
    in.currentListType = c.CURRENT_LISTTYPE;
    in.delim = state_.paths.FILE_DELIM2;
    in.now = [] { return QDateTime::currentDateTime(); };
    std::optional<organize::PicturePrefetch> prefetch;
    if (c.CURRENT_LISTTYPE.startsWith(QLatin1Char('P'))) {
        prefetch.emplace(paths, &platform::image::decodeFileForStorage, decodesAhead());
        in.loadPicture = [&prefetch](const QString& path) { return prefetch->take(path); };
    }
    in.progress = [this](int done, int total) { return reportProgress(done, total); };

    std::unique_ptr<QProgressDialog> dialog;
    if (paths.size() > kProgressDialogFiles) {
        dialog =
            std::make_unique<QProgressDialog>(QStringLiteral("Adding files to ") + c.CURRENT_LIST,
                                              QStringLiteral("Cancel"), 0, int(paths.size()), this);
        dialog->setWindowTitle(QStringLiteral("Quillmere"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        dialog->setValue(0);
        progress_ = dialog.get();
    }
    adding_ = true;
    struct Done {
        OrganizeTab* tab;
        ~Done()
        {
            tab->progress_ = nullptr;
            tab->adding_ = false;
        }
    } done{this};
    organize::BatchAddResult result = organize::addFilesToList(items_, in);
    main_.SetStatus(QStringLiteral("%1 files added to %2").arg(result.added).arg(c.CURRENT_LIST));
    return result;
}

} // namespace catalogue
