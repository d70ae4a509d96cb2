#include "app/SelectListing.h"

#include "app/SelectBatch.h"

#include "catalogue/files/FileKinds.h"
#include "catalogue/files/FolderScan.h"
#include "platform/image/IconCache.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>

namespace catalogue {

platform::ui::Tile selectTile(const SelectEntry& e, const QImage& icon)
{
    return selectTile(e, icon, !e.folder && fileKindOfName(e.path) == FileKind::Picture);
}

platform::ui::Tile selectTile(const SelectEntry& e, const QImage& icon, bool picture)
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
    if (!e.brokenLink && picture)
        t.BitmapPath = e.path; // thumbnail decoded in the background once on screen
    return t;
}

namespace {

// What tiles of one listing share: each icon read once, whether a badge is a picture's worked
// out once.
class TileMaker {
public:
    std::shared_ptr<SelectBatch> batch(ListedRecords&& records)
    {
        QList<QImage> icons;
        icons.reserve(records.icons.size());
        for (const QString& path : std::as_const(records.icons))
            icons.append(icon(path));
        // The kind follows from the upper-case extension, which is the badge.
        std::vector<bool> pictures;
        pictures.reserve(size_t(records.badges.size()));
        for (const QString& badge : std::as_const(records.badges)) {
            auto kind = pictures_.find(badge);
            if (kind == pictures_.end())
                kind = pictures_.insert(badge, fileKindOfName(badge) == FileKind::Picture);
            pictures.push_back(*kind);
        }
        return std::make_shared<SelectBatch>(std::move(records), std::move(icons), pictures);
    }

private:
    QImage icon(const QString& path) { return icons_.get(path); }
    QHash<QString, bool> pictures_;
    platform::image::IconCache icons_;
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

namespace {

// Work handed to the UI thread below the priority of paints and input, so a window shows and
// answers while a large folder pours in.
class Handed : public QEvent {
public:
    static QEvent::Type type()
    {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    explicit Handed(std::function<void()> f) : QEvent(type()), run(std::move(f)) {}
    std::function<void()> run;
};

} // namespace

bool SelectListing::event(QEvent* e)
{
    if (e->type() != Handed::type())
        return QObject::event(e);
    static_cast<Handed*>(e)->run();
    return true;
}

void SelectListing::post(const Flag& job, std::function<void()> onUiThread)
{
    // The flag is set and read on the UI thread only, so a dropped listing's batches that were
    // already on their way are thrown away there.
    QCoreApplication::postEvent(this, new Handed([job, f = std::move(onUiThread)] {
                                    if (!job->load())
                                        f();
                                }),
                                Qt::LowEventPriority);
}

void SelectListing::start(const QString& folder, int filterIndex, const QString& bmpPath)
{
    cancel();
    Flag job = std::make_shared<std::atomic<bool>>(false);
    job_ = job;
    pool_.start([this, job, folder, filterIndex, bmpPath] {
        // The last tiles and the end of the listing go together, once the reading is over, so
        // whoever waits for every tile hears of it as soon as they are in.
        std::function<void()> last = [this, job] { finish(job); };
        {
            TileMaker maker;
            scanSelectRecords(
                folder, filterIndex, bmpPath, [&job] { return job->load(); },
                [&](ListedRecords&& records) {
                    auto rows = std::make_shared<QList<int>>();
                    rows->reserve(qsizetype(records.rows.size()));
                    for (const int row : records.rows)
                        rows->append(row + 1); // below the up tile
                    const bool end = records.last;
                    std::shared_ptr<const platform::ui::TileBatch> batch =
                        maker.batch(std::move(records));
                    auto handOver = [this, batch, rows] { onBatch_(batch, std::move(*rows)); };
                    if (!end)
                        post(job, std::move(handOver));
                    else
                        last = [this, job, handOver] {
                            handOver();
                            finish(job);
                        };
                });
        }
        post(job, std::move(last));
    });
}

void SelectListing::finish(const Flag& job)
{
    if (job_ == job)
        job_.reset();
    onDone_();
}

} // namespace catalogue
