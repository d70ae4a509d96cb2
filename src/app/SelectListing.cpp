#include "app/SelectListing.h"

#include "catalogue/files/FileKinds.h"
#include "catalogue/files/FolderScan.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaObject>

namespace catalogue {

platform::ui::Tile selectTile(const SelectEntry& e, const QImage& icon)
{
    platform::ui::Tile t;
    t.Notes = e.path;
    t.Caption = e.caption;
    t.DataString = e.path;
    if (e.folder) {
        t.Tag = e.path == QLatin1String(".") ? kUpTile : kFolderTile;
        t.Bitmap = icon;
        return t;
    }
    t.Badge = e.badge;
    t.Tag = e.brokenLink ? kBrokenLinkTile : kFileTile;
    if (!e.brokenLink && fileKindOfName(e.path) == FileKind::Picture)
        t.BitmapPath = e.path; // thumbnail decoded in the background once on screen
    return t;
}

namespace {

// What tiles of one listing share: each icon read once, one text per badge.
class TileMaker {
public:
    platform::ui::Tile make(SelectEntry& e)
    {
        e.badge = shared(badges_, e.badge);
        return selectTile(e, e.folder ? icon(e.icon) : QImage());
    }

private:
    static QString shared(QHash<QString, QString>& pool, const QString& text)
    {
        auto it = pool.find(text);
        return it == pool.end() ? *pool.insert(text, text) : *it;
    }
    QImage icon(const QString& path)
    {
        auto it = icons_.find(path);
        if (it == icons_.end())
            it = icons_.insert(path, QFileInfo::exists(path) ? QImage(path) : QImage());
        return *it;
    }
    QHash<QString, QString> badges_;
    QHash<QString, QImage> icons_;
};

} // namespace

SelectListing::SelectListing(Batch onBatch, std::function<void()> onDone, QObject* parent)
    : QObject(parent), onBatch_(std::move(onBatch)), onDone_(std::move(onDone))
{
    pool_.setMaxThreadCount(1); // one listing reads at a time; a dropped one stops at once
}

SelectListing::~SelectListing()
{
    cancel();
    pool_.waitForDone();
}

void SelectListing::cancel()
{
    if (job_)
        job_->store(true);
    job_.reset();
}

void SelectListing::post(const Flag& job, std::function<void()> onUiThread)
{
    // The flag is set and read on the UI thread only, so a dropped listing's batches that were
    // already on their way are thrown away there.
    QMetaObject::invokeMethod(
        this,
        [job, f = std::move(onUiThread)] {
            if (!job->load())
                f();
        },
        Qt::QueuedConnection);
}

void SelectListing::start(const QString& folder, int filterIndex, const QString& bmpPath)
{
    cancel();
    Flag job = std::make_shared<std::atomic<bool>>(false);
    job_ = job;
    pool_.start([this, job, folder, filterIndex, bmpPath] {
        TileMaker maker;
        scanSelectFolder(
            folder, filterIndex, bmpPath, [&job] { return job->load(); },
            [&](ListedPiece&& piece) {
                auto tiles = std::make_shared<QList<platform::ui::Tile>>();
                auto rows = std::make_shared<QList<int>>();
                tiles->reserve(qsizetype(piece.entries.size()));
                rows->reserve(qsizetype(piece.rows.size()));
                for (size_t i = 0; i < piece.entries.size(); ++i) {
                    tiles->append(maker.make(piece.entries[i]));
                    rows->append(piece.rows[i] + 1); // below the up tile
                }
                post(job, [this, tiles, rows] { onBatch_(std::move(*tiles), std::move(*rows)); });
            });
        post(job, [this, job] {
            if (job_ == job)
                job_.reset();
            onDone_();
        });
    });
}

} // namespace catalogue
