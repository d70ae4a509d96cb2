#include "platform/image/ThumbnailLoader.h"

#include "platform/image/Log.h"

#include <QThread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <mutex>

namespace platform::image {

namespace {

// glibc serves large blocks from the freeing thread's arena once its adaptive threshold has
// grown, and keeps them there: after large decodes on eight threads the process would hold
// eight decoders' worth, however few ran at once. A fixed threshold makes every block of 1 MB
// and more come from the system and go back to it when freed, so the budget bounds memory.
void returnLargeBlocksToTheSystem()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
#endif
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject* parent, qsizetype cacheBytes,
                                 std::shared_ptr<DecodeBudget> budget)
    : QObject(parent), cache_(cacheBytes), budget_(std::move(budget))
{
    returnLargeBlocksToTheSystem();
    pool_.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader()
{
    cancelAll();
    pool_.waitForDone();
}

QString ThumbnailLoader::key(const QString& path, QSize box)
{
    return path + QLatin1Char('\n') + QString::number(box.width()) + QLatin1Char('x') +
           QString::number(box.height());
}

QImage ThumbnailLoader::cached(const QString& path, QSize box)
{
    return cache_.find(path, box);
}

void ThumbnailLoader::request(const QString& path, QSize box)
{
    start(path, box, {});
}

void ThumbnailLoader::request(const QString& key, const QByteArray& bytes, QSize box)
{
    start(key, box, bytes);
}

void ThumbnailLoader::request(const QString& key, Fetch fetch, QSize box)
{
    start(key, box, {}, std::move(fetch));
}

bool ThumbnailLoader::wanted(const QString& path, QSize box) const
{
    return !pending_.contains(key(path, box)) && !cache_.contains(path, box);
}

void ThumbnailLoader::start(const QString& path, QSize box, const QByteArray& bytes, Fetch fetch)
{
    const QString k = key(path, box);
    if (pending_.contains(k) || cache_.contains(path, box))
        return;
    pending_.insert(k);
    const quint64 generation = generation_.load();
    pool_.start([this, generation, path, box, bytes,
                 fetch = std::move(fetch)] { decode(generation, path, box, bytes, fetch); },
                batch_);
}

// Runs in a worker thread. Empty bytes and no fetch: the picture is the file at path.
void ThumbnailLoader::decode(quint64 generation, const QString& path, QSize box,
                             const QByteArray& bytes, const Fetch& fetch)
{
    const auto obsolete = [this, generation] { return generation_.load() != generation; };
    if (obsolete())
        return;
    const auto reserve = [&](qint64 peak) { return budget_->reserve(peak, obsolete); };
    std::optional<ImageResult> result;
    if (fetch) {
        result = decodeFetched(fetch, box, reserve);
    } else {
        PendingDecode pending =
            bytes.isEmpty() ? PendingDecode(path, box) : PendingDecode(bytes, box);
        if (DecodeBudget::Share share = reserve(pending.peakBytes()))
            result = pending.decode();
    }
    if (!result || obsolete())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, generation, path, box, result = std::move(*result)] {
            deliver(generation, path, box, result);
        },
        Qt::QueuedConnection);
}

void ThumbnailLoader::beginBatch()
{
    ++batch_;
}

void ThumbnailLoader::cancelAll()
{
    ++generation_;
    budget_->wakeWaiters();
    pool_.clear();
    pending_.clear();
    batch_ = 0;
}

void ThumbnailLoader::deliver(quint64 generation, const QString& path, QSize box,
                              const ImageResult& result)
{
    if (generation != generation_.load())
        return;
    pending_.remove(key(path, box));
    if (!result.ok()) {
        qCDebug(lcImage) << "no thumbnail of" << path << ":" << result.error;
        emit thumbnailFailed(path, box, result.error);
        return;
    }
    cache_.insert(path, box, result.image);
    emit thumbnailReady(path, box, result.image);
}

} // namespace platform::image
