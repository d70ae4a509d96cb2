#include "platform/image/ThumbnailLoader.h"
#include "PictureFixtures.h"
#include "platform/image/JpegDecode.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::image;
using qmtest::DataFolder;

namespace {

const QSize kBox(64, 64);

// Writes count small photos (p000.jpg...) and returns their paths.
QStringList writePhotos(const DataFolder& dir, int count, const QString& prefix = "p")
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QImage photo = qmtest::photoLike({160 + i % 7, 120}, i);
        paths << dir.write(QStringLiteral("%1%2.jpg").arg(prefix).arg(i, 3, 10, QChar('0')),
                           qmtest::jpegBytes(photo));
    }
    return paths;
}

// Waits (bounded) until the loader has answered everything it still owes.
bool settle(ThumbnailLoader& loader)
{
    for (int i = 0; i < 1000 && loader.pendingCount() > 0; ++i) {
        loader.waitForIdle();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return loader.pendingCount() == 0;
}

// A named pipe: a decode of it waits until release() writes to it, so a test can hold the
// loader's worker in the middle of a decode for as long as it needs.
class Gate {
public:
    explicit Gate(const QString& path) : path_(QFile::encodeName(path))
    {
        if (::mkfifo(path_.constData(), 0600) != 0)
            throw std::runtime_error("cannot make a named pipe");
    }
    // Lets a worker through even when a test stopped early, so the loader can be destroyed.
    ~Gate()
    {
        if (!released_ && waitForReader())
            release();
        ::unlink(path_.constData());
    }
    QString path() const { return QFile::decodeName(path_); }
    // Waits (bounded) until a worker has opened the pipe and is reading it.
    bool waitForReader()
    {
        for (int i = 0; i < 1000 && fd_ < 0; ++i) {
            fd_ = ::open(path_.constData(), O_WRONLY | O_NONBLOCK); // fails until a reader
            if (fd_ < 0)
                QThread::msleep(10);
        }
        return fd_ >= 0;
    }
    void release()
    {
        released_ = true;
        if (fd_ < 0)
            return;
        (void)!::write(fd_, "no picture", 10);
        ::close(fd_);
        fd_ = -1;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool released_ = false;
};

QStringList pathsOf(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& args : spy)
        paths << args.at(0).toString();
    return paths;
}

} // namespace

TEST(ThumbnailLoader, AnswersEveryRequestOnceWithTheThumbnailOrTheError)
{
    DataFolder dir;
    QStringList good = writePhotos(dir, 60);
    const QString bad = dir.write("broken.jpg", "not a picture");
    const QString gone = dir.file("gone.jpg");

    ThumbnailLoader loader;
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    QSignalSpy failed(&loader, &ThumbnailLoader::thumbnailFailed);
    for (const QString& p : good)
        loader.request(p, kBox);
    loader.request(bad, kBox);
    loader.request(gone, kBox);
    loader.request(good.first(), kBox); // a repeat while queued is not decoded twice
    ASSERT_TRUE(settle(loader));

    QStringList delivered = pathsOf(ready);
    delivered.sort();
    EXPECT_EQ(delivered, good);
    for (const QList<QVariant>& args : ready) {
        EXPECT_EQ(args.at(1).toSize(), kBox);
        const QImage image = args.at(2).value<QImage>();
        EXPECT_EQ(image.width(), 64);
        EXPECT_EQ(loader.cached(args.at(0).toString(), kBox).size(), image.size());
    }
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(QSet<QString>({failed[0][0].toString(), failed[1][0].toString()}),
              QSet<QString>({bad, gone}));
    for (const QList<QVariant>& args : failed)
        EXPECT_TRUE(args.at(2).toString().startsWith("Cannot read the picture"));

    // A cached thumbnail is not decoded again.
    loader.request(good.last(), kBox);
    EXPECT_EQ(loader.pendingCount(), 0);
}

// Keeps every thread of the process-wide pool busy until it goes out of scope.
class BusySharedPool {
public:
    BusySharedPool() : pool_(*QThreadPool::globalInstance()), count_(pool_.maxThreadCount())
    {
        for (int i = 0; i < count_; ++i)
            pool_.start([this] {
                started_.release();
                held_.acquire();
            });
        started_.acquire(count_);
    }
    ~BusySharedPool()
    {
        held_.release(count_);
        pool_.waitForDone();
    }

private:
    QThreadPool& pool_;
    const int count_;
    QSemaphore started_, held_;
};

TEST(ThumbnailLoader, AJpegThumbnailDoesNotWaitForTheSharedThreadPool)
{
    // Reduced to 1/4 while decoding, the photo is 500 x 375: large enough for Qt's smooth
    // scaling to hand pieces of the last reduction to the process-wide pool.
    DataFolder dir;
    const QString path = dir.write("photo.jpg", qmtest::jpegBytes(qmtest::photoLike({2000, 1500})));
    ThumbnailLoader loader;
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    {
        BusySharedPool busy;
        loader.request(path, {400, 400});
        EXPECT_TRUE(ready.wait(10000)) << "the decode waited for the shared pool";
    }
    ASSERT_TRUE(settle(loader));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.at(0).at(2).value<QImage>().size(), QSize(400, 300));
}

// A progressive photo's thumbnail leaves unread the scans its 1/8 decode does not need: the
// same picture as the decode of every scan, and a photo cut short still fails with its reason.
TEST(ThumbnailLoader, AProgressiveThumbnailIsTheDecodeOfEveryScan)
{
    DataFolder dir;
    const QByteArray bytes = qmtest::jpegBytes(qmtest::photoLike({1600, 1200}, 3), 90, true);
    const QString whole = dir.write("whole.jpg", bytes);
    const QString cut = dir.write("cut.jpg", bytes.left(bytes.size() * 6 / 10));
    ThumbnailLoader loader;
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    QSignalSpy failed(&loader, &ThumbnailLoader::thumbnailFailed);
    loader.request(whole, kBox);
    loader.request(cut, kBox);
    ASSERT_TRUE(settle(loader));

    ASSERT_EQ(ready.size(), 1);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const jpeg::Decoded all = jpeg::decode(file, {64, 48}, jpeg::Scans::All);
    ASSERT_FALSE(all.image.isNull());
    EXPECT_EQ(ready[0][2].value<QImage>(), all.image);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), cut);
    EXPECT_TRUE(failed[0][2].toString().contains("only part of the picture"))
        << failed[0][2].toString().toStdString();
}

TEST(ThumbnailLoader, CancelledRequestsAreNeverAnswered)
{
    DataFolder dir;
    const QStringList old = writePhotos(dir, 30, "old");
    const QStringList fresh = writePhotos(dir, 5, "new");

    ThumbnailLoader loader;
    loader.setMaxThreads(1);
    Gate busy(dir.file("busy.jpg")); // destroyed first: it lets a held worker go
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    QSignalSpy failed(&loader, &ThumbnailLoader::thumbnailFailed);
    loader.request(busy.path(), kBox);
    ASSERT_TRUE(busy.waitForReader()); // the decode is running, held in the pipe
    for (const QString& p : old)
        loader.request(p, kBox); // queued
    loader.cancelAll();
    for (const QString& p : fresh)
        loader.request(p, kBox);
    busy.release(); // the running decode ends now, after the cancel
    ASSERT_TRUE(settle(loader));
    loader.waitForIdle();
    QCoreApplication::processEvents();

    QStringList delivered = pathsOf(ready);
    delivered.sort();
    EXPECT_EQ(delivered, fresh);
    EXPECT_EQ(failed.size(), 0) << "the held decode failed, but that answer is dropped too";
    for (const QString& p : old)
        EXPECT_TRUE(loader.cached(p, kBox).isNull()) << "nothing of the old requests is kept";

    // A cancelled request may be made again and is then answered.
    loader.request(old.first(), kBox);
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(pathsOf(ready).count(old.first()), 1);
}

TEST(ThumbnailLoader, LaterBatchesRunFirst)
{
    DataFolder dir;
    const QStringList early = writePhotos(dir, 30, "early");
    const QStringList late = writePhotos(dir, 3, "late");

    ThumbnailLoader loader;
    loader.setMaxThreads(1);
    Gate busy(dir.file("busy.jpg")); // destroyed first: it lets a held worker go
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    loader.request(busy.path(), kBox);
    ASSERT_TRUE(busy.waitForReader()); // the only worker is busy, so the rest queue up
    for (const QString& p : early)
        loader.request(p, kBox);
    loader.beginBatch();
    for (const QString& p : late)
        loader.request(p, kBox);
    busy.release();
    ASSERT_TRUE(settle(loader));

    // The later batch first, each batch in the order it was asked for.
    EXPECT_EQ(pathsOf(ready), late + early);
}

TEST(ThumbnailLoader, DecodesRunningTogetherStayWithinTheBudget)
{
    DataFolder dir;
    QStringList paths;
    for (int i = 0; i < 24; ++i)
        paths << dir.write(QStringLiteral("same%1.jpg").arg(i),
                           qmtest::jpegBytes(qmtest::photoLike({640, 480}, i)));
    const qint64 one = PendingDecode(paths.first(), kBox).peakBytes();
    ASSERT_GT(one, 0);

    struct Case {
        qint64 budget;
        int mostTogether;
    };
    const Case cases[] = {
        {2 * one + one / 2, 2}, // room for two
        {one / 3, 1},           // each is larger than the whole budget: one at a time
    };
    for (const Case& c : cases) {
        auto budget = std::make_shared<DecodeBudget>(c.budget);
        ThumbnailLoader loader(nullptr, ThumbnailLoader::kDefaultCacheBytes, budget);
        loader.setMaxThreads(8);
        QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
        for (const QString& p : paths)
            loader.request(p, kBox);
        ASSERT_TRUE(settle(loader));

        EXPECT_EQ(ready.size(), paths.size()) << "budget " << c.budget;
        EXPECT_GE(budget->peakHolders(), 1);
        EXPECT_LE(budget->peakHolders(), c.mostTogether) << "budget " << c.budget;
        EXPECT_LE(budget->peakBytes(), c.budget);
        EXPECT_EQ(budget->heldBytes(), 0);
        for (const QList<QVariant>& args : ready)
            EXPECT_EQ(args.at(2).value<QImage>().size(), QSize(64, 48));
    }
}

TEST(ThumbnailLoader, CancelledRequestsStopWaitingForTheBudget)
{
    DataFolder dir;
    const QStringList old = writePhotos(dir, 12, "old");
    const QStringList fresh = writePhotos(dir, 3, "new");
    auto budget = std::make_shared<DecodeBudget>(1024 * 1024);
    ThumbnailLoader loader(nullptr, ThumbnailLoader::kDefaultCacheBytes, budget);
    loader.setMaxThreads(4);
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);

    // Someone else holds all the room, so every worker waits for it.
    DecodeBudget::Share elsewhere = budget->reserve(budget->capacityBytes(), {});
    for (const QString& p : old)
        loader.request(p, kBox);
    for (int i = 0; i < 1000 && budget->waiting() < 4; ++i)
        QThread::msleep(5);
    ASSERT_EQ(budget->waiting(), 4);

    loader.cancelAll();
    loader.waitForIdle(); // returns: the waiters gave up
    EXPECT_EQ(budget->waiting(), 0);
    EXPECT_EQ(budget->heldBytes(), budget->capacityBytes()) << "they took nothing";

    elsewhere.release();
    for (const QString& p : fresh)
        loader.request(p, kBox);
    ASSERT_TRUE(settle(loader));
    QStringList delivered = pathsOf(ready);
    delivered.sort();
    EXPECT_EQ(delivered, fresh);
    EXPECT_EQ(budget->heldBytes(), 0);
}

TEST(ThumbnailLoader, DestroyedWithWorkQueuedDoesNotDeliverOrCrash)
{
    DataFolder dir;
    const QStringList paths = writePhotos(dir, 30);
    auto loader = std::make_unique<ThumbnailLoader>();
    int answers = 0;
    QObject::connect(loader.get(), &ThumbnailLoader::thumbnailReady, [&answers] { ++answers; });
    for (const QString& p : paths)
        loader->request(p, kBox);
    loader.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

TEST(ThumbnailLoader, CacheStaysWithinItsBytes)
{
    DataFolder dir;
    const QStringList paths = writePhotos(dir, 30);
    const qsizetype oneThumb = 64 * 48 * 4;
    ThumbnailLoader loader(nullptr, 5 * oneThumb);
    for (const QString& p : paths)
        loader.request(p, kBox);
    ASSERT_TRUE(settle(loader));
    EXPECT_LE(loader.cache().bytes(), 5 * oneThumb);
    EXPECT_GE(loader.cache().count(), 1);
}

TEST(ThumbnailCache, EvictsTheLeastRecentlyUsedByBytes)
{
    const QSize box(100, 100);
    const auto image = [] {
        QImage i(100, 100, QImage::Format_ARGB32);
        i.fill(Qt::white);
        return i;
    };
    const qsizetype each = image().sizeInBytes();
    ThumbnailCache cache(3 * each);
    cache.insert("a", box, image());
    cache.insert("b", box, image());
    cache.insert("c", box, image());
    EXPECT_EQ(cache.bytes(), 3 * each);

    EXPECT_FALSE(cache.find("a", box).isNull()); // "a" is now the most recent
    cache.insert("d", box, image());
    EXPECT_TRUE(cache.contains("a", box));
    EXPECT_FALSE(cache.contains("b", box)) << "least recently used goes first";
    EXPECT_TRUE(cache.contains("c", box));
    EXPECT_TRUE(cache.contains("d", box));
    EXPECT_EQ(cache.bytes(), 3 * each);

    // The same path at another size is another entry.
    EXPECT_FALSE(cache.contains("a", {50, 50}));

    // Something larger than the whole cache is not kept and evicts nothing.
    QImage huge(400, 400, QImage::Format_ARGB32);
    huge.fill(Qt::black);
    cache.insert("huge", box, huge);
    EXPECT_FALSE(cache.contains("huge", box));
    EXPECT_EQ(cache.count(), 3);
}
