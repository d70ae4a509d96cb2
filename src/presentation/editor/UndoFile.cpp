/*
 * Stores a picture as a magic, seven header words, the colour table and then the bands, each an
 * 8-byte length followed by its zstd data. headerOf decides how the rows are split, for the size
 * bound and the writer alike, and the reader works the numbers out again to check them. Before
 * compression subtractLeft turns bytes into differences, and addLeft reverses that after
 * decompression. forEachBand spreads the bands over threads in both directions, which works
 * because no band needs another one's data.
 */
#include "presentation/editor/UndoFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sys/statvfs.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace presentation::editor {

namespace {

using platform::image::ImageResult;
using platform::image::SaveResult;

// readUndoFile compares all eight bytes, so changing one makes files already written unreadable.
constexpr char kMagic[8] = {'Q', 'M', 'U', 'N', 'D', 'O', '1', '\0'};
constexpr int kBandBytes = 1 << 20; // raw bytes per compressed band
constexpr int kLevel = 1;
// Room left on the disk beyond the file itself.
constexpr qint64 kDiskMargin = 16 << 20;

// The writer and the reader each list these fields in the same order. A new field has to go into
// both lists and be counted in kHeaderWords.
struct Header {
    quint32 width = 0, height = 0, format = 0, rowBytes = 0, colours = 0, bandRows = 0, bands = 0;
};
constexpr int kHeaderWords = 7;

// The distance in bytes to the pixel on the left. Formats of less than 8 bits a pixel would give
// 0, so they use the neighbouring byte instead.
int pixelBytes(const QImage& image)
{
    return std::max(1, image.depth() / 8);
}

// Each byte minus the same byte of the pixel before it: photos compress far better so.
void subtractLeft(const uchar* row, uchar* out, int bytes, int step)
{
    // The first pixel has no left neighbour and is kept as it is, so each row can be restored by
    // itself.
    for (int i = 0; i < std::min(step, bytes); ++i)
        out[i] = row[i];
    // The bytes wrap at 256: 10 after 12 is stored as 254, and addLeft gets 254 + 12 = 266, which
    // wraps back to 10.
    for (int i = step; i < bytes; ++i)
        out[i] = uchar(row[i] - row[i - step]);
}

void addLeft(uchar* row, int bytes, int step)
{
    // Goes from left to right in place, so row[i - step] is already restored when it is added.
    for (int i = step; i < bytes; ++i)
        row[i] = uchar(row[i] + row[i - step]);
}

// Calls work(band) for every band on one thread per core; rethrows the first failure.
void forEachBand(int bands, const std::function<void(int)>& work)
{
    // hardware_concurrency may return 0, and the upper limit must not fall below the lower one
    // when there are no bands.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, std::max(1, bands));
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex lock;
    const auto worker = [&] {
        try {
            for (int b = next++; b < bands; b = next++)
                work(b);
        } catch (...) {
            const std::lock_guard guard(lock);
            if (!failure)
                failure = std::current_exception();
            // Stops further bands from being handed out; those already begun on other threads
            // still run to their end.
            next = bands;
        }
    };
    std::vector<std::thread> pool;
    try {
        for (int i = 1; i < threads; ++i)
            pool.emplace_back(worker);
    } catch (...) {
        // Threads that did not start leave their bands to the others.
    }
    // The calling thread is a worker too, which is why the pool starts counting at 1 and the work
    // gets done even when no thread could be started.
    worker();
    // The workers use this function's locals by reference, so all must end before it returns or
    // throws; after that failure can be read without the lock.
    for (auto& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

QString writeError(const QString& path, const QString& why)
{
    return QStringLiteral("The undo file %1 could not be written: %2").arg(path, why);
}

QString readError(const QString& path, const QString& why)
{
    return QStringLiteral("The undo file %1 could not be read: %2").arg(path, why);
}

qint64 freeBytes(const QString& folder)
{
    struct statvfs s {};
    // Returns -1 when the system cannot tell. f_bavail counts the blocks open to ordinary users,
    // in units of f_frsize.
    if (statvfs(QFile::encodeName(folder).constData(), &s) != 0)
        return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

Header headerOf(const QImage& picture)
{
    Header h;
    h.width = quint32(picture.width());
    h.height = quint32(picture.height());
    h.format = quint32(picture.format());
    // Pixel data only, rounded up to whole bytes, without the padding QImage may add to a row: 10
    // pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    h.rowBytes = quint32((qint64(picture.width()) * picture.depth() + 7) / 8);
    h.colours = quint32(picture.colorTable().size());
    // A 1000 by 800 picture of 32 bits has 4000 bytes a row, so a band takes 1048576 / 4000 = 262
    // rows and there are (800 + 261) / 262 = 4 bands, the last of 14 rows. A row longer than
    // kBandBytes still makes a band of one row.
    h.bandRows = std::max<quint32>(1, quint32(kBandBytes / std::max<quint32>(1, h.rowBytes)));
    h.bands = (h.height + h.bandRows - 1) / h.bandRows;
    return h;
}

} // namespace

qint64 undoFileBound(const QImage& picture)
{
    const Header h = headerOf(picture);
    // Everything but the compressed data: 36 bytes of magic and header, 4 a colour and 8 for each
    // band's length.
    const qint64 fixed =
        sizeof kMagic + 4 * kHeaderWords + 4 * qint64(h.colours) + 8 * qint64(h.bands);
    qint64 bands = 0;
    for (quint32 b = 0; b < h.bands; ++b) {
        const quint32 rows = std::min(h.bandRows, h.height - b * h.bandRows);
        bands += qint64(ZSTD_compressBound(size_t(rows) * h.rowBytes));
    }
    return fixed + bands;
}

SaveResult writeUndoFile(const QImage& picture, const QString& path)
{
    if (picture.isNull())
        return {writeError(path, QStringLiteral("there is no picture."))};
    const QFileInfo info(path);
    if (info.isDir())
        return {writeError(path, QStringLiteral("a folder of that name is in the way."))};
    const qint64 bound = undoFileBound(picture);
    const qint64 room = freeBytes(info.absolutePath());
    // When the free space is unknown (-1) the check is passed over and a full disk shows up as a
    // failed write. It comes before the file is opened, since opening empties a file already at
    // path.
    if (room >= 0 && room < bound + kDiskMargin)
        return {writeError(path, QStringLiteral("the disk has not enough free space "
                                                "(%1 MB needed, %2 MB free).")
                                     .arg((bound + kDiskMargin) >> 20)
                                     .arg(room >> 20))};

    const Header h = headerOf(picture);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {writeError(path, file.errorString())};
    QByteArray head(kMagic, sizeof kMagic);
    const auto put32 = [&head](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        head.append(reinterpret_cast<const char*>(&le), 4);
    };
    for (quint32 v : {h.width, h.height, h.format, h.rowBytes, h.colours, h.bandRows, h.bands})
        put32(v);
    for (QRgb c : picture.colorTable())
        put32(c);
    bool ok = file.write(head) == head.size();

    // Bands are compressed on every core while this thread writes each one, in order, as soon
    // as it is ready, so the disk and the cores work at the same time.
    const int step = pixelBytes(picture);
    std::vector<QByteArray> packed(h.bands);
    std::vector<char> ready(h.bands, 0);
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<bool> stop{false};
    QString failure;
    const auto compress = [&](int b) {
        // Once writing has failed, the bands still to come are passed over quickly instead of
        // being compressed for nothing.
        if (stop)
            return;
        const int y0 = b * int(h.bandRows);
        const int rows = std::min<int>(int(h.bandRows), int(h.height) - y0);
        std::vector<uchar> scratch(size_t(rows) * h.rowBytes);
        for (int r = 0; r < rows; ++r)
            subtractLeft(picture.constScanLine(y0 + r), scratch.data() + size_t(r) * h.rowBytes,
                         int(h.rowBytes), step);
        // The first 8 bytes are kept free for the length, which is known only after compression;
        // the unused end is then cut off.
        QByteArray out(qsizetype(8 + ZSTD_compressBound(scratch.size())), Qt::Uninitialized);
        const size_t n = ZSTD_compress(out.data() + 8, size_t(out.size() - 8), scratch.data(),
                                       scratch.size(), kLevel);
        if (ZSTD_isError(n))
            throw std::runtime_error(ZSTD_getErrorName(n));
        qToLittleEndian(quint64(n), out.data());
        out.truncate(qsizetype(8 + n));
        const std::lock_guard guard(lock);
        packed[size_t(b)] = std::move(out);
        ready[size_t(b)] = 1;
        changed.notify_all();
    };
    // forEachBand blocks until its bands are done, so it runs on a thread of its own while this
    // one writes. Exceptions must be caught inside, as one leaving a thread ends the program.
    std::thread workers([&] {
        try {
            forEachBand(int(h.bands), compress);
        } catch (const std::bad_alloc&) {
            const std::lock_guard guard(lock);
            failure = QStringLiteral("not enough memory.");
        } catch (const std::exception& e) {
            const std::lock_guard guard(lock);
            failure = QString::fromUtf8(e.what());
        }
        const std::lock_guard guard(lock);
        // Set after success as well as failure, and after failure has its text. Without it the
        // writer would wait forever for a band that never becomes ready.
        stop = true;
        changed.notify_all();
    });
    for (quint32 b = 0; b < h.bands && ok; ++b) {
        QByteArray band;
        {
            std::unique_lock guard(lock);
            // The band is tested again after the wait, because a band that is ready must be
            // written even if stop is already set.
            changed.wait(guard, [&] { return ready[b] || stop; });
            if (!ready[b])
                break; // compression failed
            // Moving the band out lets its memory go once it is written.
            band = std::move(packed[b]);
        }
        ok = file.write(band) == band.size();
    }
    if (!ok)
        stop = true;
    // Needed on every way out of the loop, since the workers still use packed, ready and the lock.
    workers.join();
    ok = ok && failure.isEmpty() && file.flush();
    // Taken before close, which resets the device's error text.
    const QString why = failure.isEmpty() ? file.errorString() : failure;
    file.close();
    if (!ok || file.error() != QFileDevice::NoError) {
        QFile::remove(path);
        return {writeError(path, why)};
    }
    return {};
}

ImageResult readUndoFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, readError(path, file.errorString())};
    const QByteArray data = file.readAll();
    const auto damaged = [&] {
        return ImageResult{{},
                           readError(path, QStringLiteral("it is damaged or not an undo file."))};
    };
    if (data.size() < qsizetype(sizeof kMagic + 4 * kHeaderWords) ||
        std::memcmp(data.constData(), kMagic, sizeof kMagic) != 0)
        return damaged();
    qsizetype at = sizeof kMagic;
    auto get32 = [&](quint32& v) {
        if (at + 4 > data.size())
            return false;
        v = qFromLittleEndian<quint32>(data.constData() + at);
        at += 4;
        return true;
    };
    Header h;
    for (quint32* v :
         {&h.width, &h.height, &h.format, &h.rowBytes, &h.colours, &h.bandRows, &h.bands})
        if (!get32(*v))
            return damaged();
    if (h.width == 0 || h.height == 0 || h.width > 1u << 20 || h.height > 1u << 20 ||
        h.format <= quint32(QImage::Format_Invalid) || h.format >= quint32(QImage::NImageFormats) ||
        h.colours > 256 || h.bandRows == 0)
        return damaged();
    const auto format = QImage::Format(h.format);
    // The depth comes from the format alone, because the picture is created only after the checks.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 rowBytes = (qint64(h.width) * depth + 7) / 8;
    if (rowBytes != h.rowBytes || h.bands != (h.height + h.bandRows - 1) / h.bandRows)
        return damaged();
    if (rowBytes * h.height > qint64(platform::image::kAllocationLimitMB) << 20)
        return {{}, readError(path, QStringLiteral("the picture is too large."))};
    QList<QRgb> colours(h.colours);
    for (QRgb& c : colours)
        if (!get32(c))
            return damaged();
    // A band's place depends on the lengths of those before it, so one pass finds all the starts;
    // the threads can then unpack in any order.
    std::vector<qsizetype> starts(h.bands), sizes(h.bands);
    for (quint32 b = 0; b < h.bands; ++b) {
        if (at + 8 > data.size())
            return damaged();
        const quint64 n = qFromLittleEndian<quint64>(data.constData() + at);
        at += 8;
        // Compared with what is left rather than added to at, so that a huge length cannot
        // overflow.
        if (n > quint64(data.size() - at))
            return damaged();
        starts[b] = at;
        sizes[b] = qsizetype(n);
        at += qsizetype(n);
    }
    // Bytes left over after the last band also count as damage.
    if (at != data.size())
        return damaged();

    QImage picture;
    try {
        picture = QImage(int(h.width), int(h.height), format);
    } catch (const std::bad_alloc&) {
    }
    // Covers both ways of running out of memory: the exception caught above and the null image
    // QImage gives when its allocation fails.
    if (picture.isNull())
        return {{}, readError(path, QStringLiteral("not enough memory."))};
    if (!colours.isEmpty())
        picture.setColorTable(colours);
    const int step = std::max(1, depth / 8);
    std::atomic<bool> ok{true};
    // Fetched once before the threads start, because bits() may detach the image's data.
    uchar* const bits = picture.bits(); // rows are written from several threads
    const qsizetype stride = picture.bytesPerLine();
    forEachBand(int(h.bands), [&](int band) {
        const int b0 = band, b1 = band + 1;
        std::vector<uchar> raw;
        for (int b = b0; b < b1; ++b) {
            const int y0 = b * int(h.bandRows);
            const int rows = std::min<int>(int(h.bandRows), int(h.height) - y0);
            raw.resize(size_t(rows) * h.rowBytes);
            const size_t n =
                ZSTD_decompress(raw.data(), raw.size(), data.constData() + starts[size_t(b)],
                                size_t(sizes[size_t(b)]));
            // A band that unpacks without error but to too few bytes is damage as well.
            if (ZSTD_isError(n) || n != raw.size()) {
                ok = false;
                return;
            }
            for (int r = 0; r < rows; ++r) {
                // The file's rows are packed tight while QImage pads each to a multiple of 4
                // bytes: 5 pixels of 24 bits are 15 bytes in the file and 16 in memory.
                uchar* line = bits + stride * (y0 + r);
                std::memcpy(line, raw.data() + size_t(r) * h.rowBytes, h.rowBytes);
                addLeft(line, int(h.rowBytes), step);
            }
        }
    });
    if (!ok)
        return damaged();
    return {picture, {}};
}

} // namespace presentation::editor
