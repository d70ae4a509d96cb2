#pragma once

#include "platform/image/DecodeBudget.h"
#include "platform/image/FetchedPicture.h"
#include "platform/image/ImageFile.h"
#include "platform/image/ThumbnailCache.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace platform::image {

// Decodes thumbnails off the UI thread, a few at a time (about one per core), and hands them
// back to the thread that owns the loader through queued signals. A decode starts only when
// the memory it is expected to take fits in the decode budget, shared by default with every
// other loader. Finished thumbnails stay in a byte-bounded cache.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kDefaultCacheBytes = 64 * 1024 * 1024;

    explicit ThumbnailLoader(QObject* parent = nullptr, qsizetype cacheBytes = kDefaultCacheBytes,
                             std::shared_ptr<DecodeBudget> budget = DecodeBudget::processWide());
    // Drops what is queued and waits for the decodes already running.
    ~ThumbnailLoader() override;

    // The thumbnail of path for box if it is cached, otherwise a null image.
    QImage cached(const QString& path, QSize box);
    // Queues a decode unless the thumbnail is cached or already queued. The answer comes
    // later as thumbnailReady or thumbnailFailed.
    void request(const QString& path, QSize box);
    // The same for a picture given as encoded bytes, cached under key.
    void request(const QString& key, const QByteArray& bytes, QSize box);
    // The same for a picture whose encoded bytes fetch hands over piece by piece, on the
    // decoding thread (see decodeFetched: an interlaced PNG is read only as far as box needs);
    // it may throw std::exception, whose text becomes the failure. No bytes fail too.
    using Fetch = PieceFetch;
    void request(const QString& key, Fetch fetch, QSize box);
    // Neither cached nor asked for yet.
    bool wanted(const QString& path, QSize box) const;
    // Requests made after this call run before those made before it, so what is on screen
    // now is decoded before what was on screen a moment ago.
    void beginBatch();
    // Forgets every queued and running request: none of them will be answered, and those
    // still waiting for room in the budget stop waiting. Used when the tiles that asked are
    // gone.
    void cancelAll();

    int pendingCount() const { return int(pending_.size()); }
    ThumbnailCache& cache() { return cache_; }
    const DecodeBudget& budget() const { return *budget_; }
    // Waits until no decode is running (queued answers still need the event loop).
    void waitForIdle() { pool_.waitForDone(); }
    void setMaxThreads(int count) { pool_.setMaxThreadCount(count); }

signals:
    void thumbnailReady(const QString& path, QSize box, const QImage& image);
    void thumbnailFailed(const QString& path, QSize box, const QString& error);

private:
    static QString key(const QString& path, QSize box);
    void decode(quint64 generation, const QString& path, QSize box, const QByteArray& bytes,
                const Fetch& fetch);
    void start(const QString& path, QSize box, const QByteArray& bytes, Fetch fetch = {});
    void deliver(quint64 generation, const QString& path, QSize box, const ImageResult& result);

    ThumbnailCache cache_;
    std::shared_ptr<DecodeBudget> budget_;
    QThreadPool pool_;
    QSet<QString> pending_;
    std::atomic<quint64> generation_{0};
    int batch_ = 0;
};

} // namespace platform::image
