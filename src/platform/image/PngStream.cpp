/*
 * Decodes an interlaced PNG that arrives in pieces and stops once the passes needed for the target
 * are in. The constructor picks the passes and sizes the buffer from a header known beforehand.
 * take then runs the bytes through a state machine of start, chunk head, data and CRC, inflating
 * IDAT data into that buffer, until it is done or has failed. finish hands the buffer to
 * fromPasses or tells what went wrong. Pieces must come in file order, without gaps, from the
 * first byte of the file.
 */
#include "platform/image/PngStream.h"

#include "platform/image/PngRows.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::image::png {

namespace {

quint32 be32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

int channels(const Header& h)
{
    return h.alpha ? 4 : 3;
}

// Collects a field of fixed length across pieces.
template <size_t N> struct Field {
    uchar bytes[N];
    size_t have = 0;
    // Takes what the field still lacks from data; true once it is whole.
    bool fill(const uchar*& data, qsizetype& size)
    {
        // An 8-byte field given 3 bytes and then 10 takes 3, then 5, and leaves the other 5 to the
        // caller through the references.
        const size_t n = std::min(N - have, size_t(size));
        std::memcpy(bytes + have, data, n);
        have += n;
        data += n;
        size -= qsizetype(n);
        return have == N;
    }
};

enum class Stage { Start, ChunkHead, ChunkData, ChunkCrc, Done, Failed };

// Fresh pages cost a fault each, which weighs more than inflating a thumbnail's passes: each
// thread keeps the buffer of its last stream, unless it is large.
constexpr size_t kKeptBytes = 8 << 20;
thread_local std::vector<uchar> keptBuffer;
// Set while a stream holds the buffer, so a second stream alive on the same thread allocates its
// own.
thread_local bool keptInUse = false;

} // namespace

struct PassStream::State {
    Header header;
    QSize target;
    int passes = 7;
    std::vector<uchar> filtered; // the passes needed, as inflated
    bool borrowed = false;       // filtered is this thread's kept buffer
    // How much of filtered has been inflated; all of it means the needed passes are in.
    size_t produced = 0;
    z_stream z{};
    // True once inflateInit has succeeded, so that the destructor knows to call inflateEnd.
    bool inflating = false;

    Stage stage = Stage::Start;
    QString error;
    Field<kStartBytes> start;
    Field<8> chunkHead;
    Field<4> chunkCrc;
    quint32 left = 0; // data bytes of the current chunk still to come
    bool idat = false;
    // Running CRC over the current chunk's type and the data seen so far.
    uLong crc = 0;

    bool fail(const QString& why)
    {
        error = why;
        stage = Stage::Failed;
        return false;
    }
    bool complete() const { return produced == filtered.size(); }
    void readStart();
    void readChunkHead();
    void inflateSome(const uchar* data, qsizetype size);
};

void PassStream::State::readStart()
{
    const uchar* b = start.bytes;
    const std::optional<Header> h = png::readStart(b, kStartBytes);
    if (!h || !(*h == header))
        return void(fail(QStringLiteral("the picture changed while it was read")));
    // The IHDR chunk's CRC covers its type and data.
    if (crc32(0, b + 12, 17) != be32(b + 29))
        return void(fail(QStringLiteral("its header is damaged")));
    stage = Stage::ChunkHead;
}

void PassStream::State::readChunkHead()
{
    const uchar* b = chunkHead.bytes;
    // Makes the field ready for the next chunk's head; the bytes just read stay until then.
    chunkHead.have = 0;
    left = be32(b);
    if (left > 0x7fffffffu)
        return void(fail(QStringLiteral("a chunk has an impossible length")));
    idat = std::memcmp(b + 4, "IDAT", 4) == 0;
    // Once the passes are complete no further head is read, so an IEND here means that data is
    // lacking.
    if (std::memcmp(b + 4, "IEND", 4) == 0)
        return void(fail(QStringLiteral("its data ends too soon")));
    // A palette or a critical chunk we do not know: not a picture of ours.
    if (!idat && !(b[4] & 0x20))
        return void(fail(QStringLiteral("it holds an unexpected chunk")));
    crc = crc32(0, b + 4, 4);
    stage = left ? Stage::ChunkData : Stage::ChunkCrc;
}

void PassStream::State::inflateSome(const uchar* data, qsizetype size)
{
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    // Leaves the rest of the input alone once the buffer is full, so later passes cost no
    // inflating.
    while (z.avail_in > 0 && !complete()) {
        // zlib counts output room in a uInt, so a large buffer is offered in parts of at most 1
        // GiB.
        const size_t room = std::min<size_t>(filtered.size() - produced, 1u << 30);
        z.next_out = filtered.data() + produced;
        z.avail_out = uInt(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        produced += room - z.avail_out;
        if (rc == Z_STREAM_END && !complete())
            return void(fail(QStringLiteral("its pixel data ends too soon")));
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return void(fail(QStringLiteral("its pixel data is damaged (%1)")
                                 .arg(QString::fromLatin1(z.msg ? z.msg : "zlib"))));
        // Z_BUF_ERROR means no progress without more input, which the next piece may bring; it is
        // not damage.
        if (rc != Z_OK)
            break;
    }
}

PassStream::PassStream(const Header& header, QSize target) : s_(std::make_unique<State>())
{
    s_->header = header;
    // readStart reports no compressedBytes, so a count left here would make the comparison with
    // the stream's own header fail.
    s_->header.compressedBytes = 0;
    s_->target = target;
    s_->passes = passesFor(header.size, target);
    // The buffer is lent and returned through thread-local variables, so a stream must be
    // destroyed on the thread that created it.
    if (!keptInUse) {
        s_->filtered.swap(keptBuffer);
        keptInUse = s_->borrowed = true;
    }
    s_->filtered.resize(size_t(interlacedBytes(header.size, channels(header), s_->passes)));
    if (inflateInit(&s_->z) != Z_OK)
        s_->fail(QStringLiteral("there is not enough memory"));
    else
        s_->inflating = true;
}

PassStream::~PassStream()
{
    if (s_->inflating)
        inflateEnd(&s_->z);
    if (s_->borrowed) {
        if (s_->filtered.capacity() > kKeptBytes)
            s_->filtered = {};
        keptBuffer.swap(s_->filtered);
        keptInUse = false;
    }
}

DecodeCost PassStream::cost(const Header& header, QSize target)
{
    const int passes = passesFor(header.size, target);
    const QSize grid = gridSize(header.size, passes);
    const qint64 gridPixels = qint64(grid.width()) * grid.height();
    const qint64 targetBytes = qint64(target.width()) * target.height() * 4;
    // For 1000 x 1000 RGB towards 200 x 200, three passes hold 250 x 250 pixels: 187,875 filtered
    // bytes, 187,500 for the grid, 250,000 for its picture and 160,000 for the result.
    return {gridPixels * 4, interlacedBytes(header.size, channels(header), passes) +
                                gridPixels * channels(header) + gridPixels * 4 + targetBytes};
}

// Returns true while more data is wanted; false covers success and failure alike, and finish tells
// them apart.
bool PassStream::take(const uchar* data, qsizetype size)
{
    State& s = *s_;
    while (size > 0 && s.stage != Stage::Done && s.stage != Stage::Failed) {
        switch (s.stage) {
        case Stage::Start:
            if (s.start.fill(data, size))
                s.readStart();
            break;
        case Stage::ChunkHead:
            if (s.chunkHead.fill(data, size))
                s.readChunkHead();
            break;
        case Stage::ChunkData: {
            const qsizetype n = std::min<qsizetype>(s.left, size);
            s.crc = crc32(s.crc, data, uInt(n));
            // After the last needed byte, the rest of the chunk still goes through the CRC but is
            // not inflated.
            if (s.idat && !s.complete())
                s.inflateSome(data, n);
            data += n;
            size -= n;
            s.left -= quint32(n);
            // inflateSome may have set Failed; without the stage check that would be overwritten
            // and decoding would go on.
            if (s.left == 0 && s.stage == Stage::ChunkData)
                s.stage = Stage::ChunkCrc;
            break;
        }
        case Stage::ChunkCrc:
            if (s.chunkCrc.fill(data, size)) {
                s.chunkCrc.have = 0;
                // Done waits for the CRC of the chunk that filled the buffer, so a picture is not
                // built from a chunk that fails its check.
                if (be32(s.chunkCrc.bytes) != s.crc)
                    s.fail(QStringLiteral("a chunk's CRC does not match its data"));
                else
                    s.stage = s.complete() ? Stage::Done : Stage::ChunkHead;
            }
            break;
        case Stage::Done:
        case Stage::Failed:
            break;
        }
    }
    return s.stage != Stage::Done && s.stage != Stage::Failed;
}

QImage PassStream::finish(QString* error)
{
    State& s = *s_;
    if (s.stage != Stage::Done) {
        if (error)
            *error = s.stage == Stage::Failed ? s.error : QStringLiteral("its data ends too soon");
        return {};
    }
    // fromPasses unfilters the buffer in place, so finish may be called for a picture only once: a
    // second call would undo the filters twice.
    QImage image = fromPasses(s.filtered.data(), s.header.size, s.header.alpha, s.passes, s.target);
    if (image.isNull() && error)
        *error = QStringLiteral("its pixel data is damaged (a row names an unknown filter)");
    return image;
}

} // namespace platform::image::png
