// Stored pictures decoded by the libdeflate path give exactly what Qt's PNG reader gives, for
// every row filter, interlaced or not; PNGs it does not take, and damaged ones, still go to Qt.
// An interlaced one read piece by piece for a thumbnail gives the picture's own pixels from
// the fewest passes, reads no further, and when damaged or cut gives an error, never pixels.

#include "platform/image/PngDecode.h"
#include "platform/image/FetchedPicture.h"
#include "platform/image/ImageFile.h"
#include "platform/image/PngRows.h"
#include "platform/image/PngStream.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

using namespace platform::image;

namespace {

// PNG stores its numbers with the high byte first.
void put32(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    put32(out, quint32(data.size()));
    // Type and data are joined first because the CRC runs over both, while the length written
    // above counts only the data.
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    put32(out,
          quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

// The PNG Paeth predictor: whichever of left (a), above (b) and above-left (c) is nearest to a + b
// - c. For 50, 60 and 40 the estimate is 70, the distances are 20, 10 and 30, and b wins. Ties go
// to a, then b; a decoder must use the same order or its pixels drift.
int paethOf(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Appends the rows of a w x h picture (RGB or RGBA bytes), each filtered by the next of the
// filters 0 to 4 in turn.
void filterRows(QByteArray& raw, const uchar* pixels, int w, int h, int bpp, int& nextFilter)
{
    for (int y = 0; y < h; ++y) {
        // The counter belongs to the caller, so the filters carry on from one Adam7 pass to the
        // next. Starting again at 0 would leave passes of a few rows with the first filters only.
        const int filter = nextFilter++ % 5;
        raw.append(char(filter));
        const uchar* cur = pixels + size_t(y * w * bpp);
        // The first row has nothing above it and is predicted from zeros. This holds for the first
        // row of each interlace pass too, as each pass comes here as a picture of its own.
        const uchar* up = y ? cur - w * bpp : nullptr;
        for (int i = 0; i < w * bpp; ++i) {
            // Neighbours are the same channel of the next pixel, hence the distance of bpp bytes
            // rather than one. Outside the picture they count as 0.
            const int a = i >= bpp ? cur[i - bpp] : 0, b = up ? up[i] : 0,
                      c = up && i >= bpp ? up[i - bpp] : 0;
            const int pred = filter == 0   ? 0
                             : filter == 1 ? a
                             : filter == 2 ? b
                             : filter == 3 ? (a + b) / 2
                                           : paethOf(a, b, c);
            // The difference wraps modulo 256: a byte of 5 predicted as 10 is stored as 251, and a
            // decoder gets back 251 + 10 = 261, which is 5 again.
            raw.append(char(uchar(cur[i] - pred)));
        }
    }
}

// An 8-bit PNG of noise whose rows use the filters 0 to 4 in turn, IDAT split in pieces; Adam7
// interlaced when interlace is 1. Noise, or when given the pixels as RGB or RGBA bytes.
QByteArray filteredPng(int w, int h, bool alpha, int colour = -1, int interlace = 0,
                       std::vector<uchar> pixels = {})
{
    const int bpp = alpha ? 4 : 3;
    if (pixels.empty()) {
        pixels.resize(size_t(w * h * bpp));
        // A fixed start gives the same noise on each run, so a failure can be repeated. The bytes
        // come from bits 16 to 23 because the low bits of such a generator repeat after short
        // periods.
        quint32 x = 12345;
        for (auto& p : pixels) {
            x = x * 1103515245u + 12345u;
            p = uchar((x >> 16) & 0xff);
        }
    }
    QByteArray raw;
    int nextFilter = 0;
    // An interlace value other than 0 or 1 also lands here: its rows are written plainly and only
    // the header byte differs.
    if (interlace != 1) {
        filterRows(raw, pixels.data(), w, h, bpp, nextFilter);
    } else {
        // Each pass gathers its pixels into a small picture, which is then filtered alone. The
        // first pass takes every eighth pixel both ways, so 67 x 41 gives it 9 x 6 pixels.
        for (int p = 0; p < 7; ++p) {
            const QSize s = png::passSize(p, QSize(w, h));
            const png::Pass& pass = png::kAdam7[p];
            std::vector<uchar> sub;
            for (int j = 0; j < s.height(); ++j)
                for (int i = 0; i < s.width(); ++i) {
                    const uchar* px = &pixels[size_t(
                        ((pass.y0 + j * pass.dy) * w + pass.x0 + i * pass.dx) * bpp)];
                    sub.insert(sub.end(), px, px + bpp);
                }
            filterRows(raw, sub.data(), s.width(), s.height(), bpp, nextFilter);
        }
    }
    // compressBound gives room for the worst case; compress2 then sets size to what it really
    // used, and the buffer is cut to that. The passes share one zlib stream.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray z(int(size), 0);
    compress2(reinterpret_cast<Bytef*>(z.data()), &size,
              reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), 6);
    z.resize(int(size));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    put32(ihdr, quint32(w));
    put32(ihdr, quint32(h));
    // A given colour changes only this header byte, not the layout of the pixels. Without one it
    // is 6 for RGBA or 2 for RGB, which matches the bytes.
    ihdr.append(char(8)).append(char(colour >= 0 ? colour : alpha ? 6 : 2));
    ihdr.append(char(0)).append(char(0)).append(char(interlace));
    chunk(png, "IHDR", ihdr);
    // An optional chunk before the data, which a reader has to step over.
    chunk(png, "tEXt", QByteArray("Comment\0x", 9));
    // Cutting every 1000 bytes ignores rows and passes, so a reader must carry its inflate state
    // from one chunk into the next.
    for (int at = 0; at < z.size(); at += 1000)
        chunk(png, "IDAT", z.mid(at, 1000));
    chunk(png, "IEND", {});
    return png;
}

// Gives every chunk of a PNG its right CRC again, so damage shows past the CRC checks.
void fixCrcs(QByteArray& png)
{
    // Starts after the 8-byte signature. Each chunk has 12 bytes around its data: length, type and
    // CRC. The walk relies on the length fields, so damage must leave those intact.
    for (qsizetype pos = 8; pos + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const uchar*>(png.constData()) + pos;
        const qsizetype length = qsizetype(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        // The 4 extra bytes are the type, which the CRC covers as well.
        const uLong crc = crc32(0, p + 4, uInt(length + 4));
        QByteArray be;
        put32(be, quint32(crc));
        // Four bytes replace four, so later chunks stay in place. The pointer p is fetched anew in
        // each round because the change may move the array's storage.
        png.replace(pos + 8 + length, 4, be);
        pos += 12 + length;
    }
}

// Gives a null image when Qt cannot read the bytes, so callers check for that before they compare.
QImage byQt(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image;
}

// A failed decode is recorded with its error text and the test goes on with whatever image the
// result holds. An invalid QSize() as box asks for the picture at full size.
QImage byStoredPath(const QByteArray& bytes, QSize box)
{
    ImageResult r = PendingDecode(bytes, box).decode();
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.image;
}

} // namespace

TEST(PngInflater, GivesQtsPixelsForEveryFilterWithAndWithoutAlphaInterlacedOrNot)
{
    // 1x1 has pixels in the first interlace pass only, and 7x9 is narrower than the 8-pixel Adam7
    // grid. 1023x5 has five rows, so without interlace each filter is used exactly once, on long
    // rows.
    for (const QSize size : {QSize(67, 41), QSize(1, 1), QSize(7, 9), QSize(1023, 5)})
        for (int interlace : {0, 1})
            for (bool alpha : {false, true}) {
                const QString what = QStringLiteral("%1x%2 interlace %3 alpha %4")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(interlace)
                                         .arg(alpha);
                const QByteArray bytes =
                    filteredPng(size.width(), size.height(), alpha, -1, interlace);
                const auto header = png::readHeader(
                    reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
                // Shows that the picture is one the libdeflate path accepts. If it were left to
                // Qt, the comparison below would set Qt's result against itself.
                ASSERT_TRUE(header) << qPrintable(what);
                EXPECT_EQ(header->size, size);
                EXPECT_EQ(header->interlaced, interlace == 1);
                const QImage qt = byQt(bytes);
                ASSERT_FALSE(qt.isNull());
                const QImage ours = byStoredPath(bytes, QSize());
                // Checked apart from the pixels, so that a wrong format is named as such in the
                // failure.
                EXPECT_EQ(ours.format(), qt.format()) << qPrintable(what);
                EXPECT_EQ(ours, qt) << qPrintable(what);
            }
}

TEST(PngInflater, AThumbnailIsTheSmoothReductionWithTransparentPixelsWeighingNothing)
{
    for (bool alpha : {false, true}) {
        const int w = 400, h = 300, bpp = alpha ? 4 : 3;
        // A smooth gradient rather than noise: two ways of averaging differ little on it, so a
        // small tolerance is enough to tell a right reduction from a wrong one.
        std::vector<uchar> gradient;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gradient.insert(gradient.end(), {uchar(x * 255 / w), uchar(y * 255 / h), 90});
                if (alpha)
                    gradient.push_back(200);
            }
        ASSERT_EQ(gradient.size(), size_t(w * h * bpp));
        const QByteArray bytes = filteredPng(w, h, alpha, -1, 0, gradient);
        const QImage ours = byStoredPath(bytes, QSize(64, 64));
        // The box keeps the proportions: 400 x 300 into 64 x 64 gives a height of 300 * 64 / 400 =
        // 48.
        ASSERT_EQ(ours.size(), QSize(64, 48));
        const QImage qt =
            byQt(bytes).scaled(QSize(64, 48), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int most = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        // The largest difference over all pixels and channels, out of 255. Rounding and the exact
        // filter weights may differ from Qt's, so equality is not asked for.
        EXPECT_LE(most, 6) << "alpha " << alpha;
    }
    // Opaque blue beside transparent red, reduced to one pixel: half-transparent blue.
    std::vector<uchar> pair;
    // 128 pairs make the 256 pixels of a 16 x 16 picture, in columns that alternate between the
    // two colours.
    for (int i = 0; i < 16 * 8; ++i)
        pair.insert(pair.end(), {0, 0, 255, 255, 255, 0, 0, 0});
    const QImage one = byStoredPath(filteredPng(16, 16, true, -1, 0, pair), QSize(1, 1));
    ASSERT_EQ(one.size(), QSize(1, 1));
    // Alpha averages to 127.5, rounded to 128. The colour is weighted by alpha, so the red adds
    // nothing; a plain mean of the channels would give a purple of about half red and half blue.
    EXPECT_EQ(one.pixel(0, 0), qRgba(0, 0, 255, 128));
}

TEST(PngInflater, LeavesOtherAndDamagedPngsToQt)
{
    // Greyscale-with-alpha layout, or an interlace method PNG does not have: not taken.
    for (const QByteArray& other : {filteredPng(20, 10, true, 4), filteredPng(20, 10, false, 2, 2)})
        EXPECT_FALSE(
            png::readHeader(reinterpret_cast<const uchar*>(other.constData()), other.size()));

    QByteArray damaged = filteredPng(40, 30, false);
    // The damage starts six bytes into the compressed data and leaves the chunk's length and type
    // alone. The CRC is not mended here, so both the checksum and the data are wrong.
    const int idat = damaged.indexOf("IDAT");
    for (int i = idat + 10; i < idat + 200; ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);
    const ImageResult r = PendingDecode(damaged, QSize(20, 20)).decode();
    EXPECT_FALSE(r.ok()) << "damaged data is an error, as Qt's reader reports it";

    QByteArray cut = filteredPng(40, 30, false);
    // Takes away the 12 bytes of IEND and 18 more before it. The size fields at the front are
    // whole, yet readHeader is expected to refuse a file without its end.
    cut.truncate(cut.size() - 30);
    EXPECT_FALSE(png::readHeader(reinterpret_cast<const uchar*>(cut.constData()), cut.size()));
    EXPECT_FALSE(PendingDecode(cut, QSize(20, 20)).decode().ok());
}

namespace {

// What one run of a stream gave; an empty error stands for success.
struct Streamed {
    QImage image;
    QString error;
    qsizetype taken = 0; // bytes given before the stream wanted no more
};

// Feeds bytes to a stream for target in pieces of the given size.
Streamed stream(const QByteArray& bytes, QSize target, qsizetype piece)
{
    const auto header =
        png::readStart(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    // An ASSERT cannot be used in a function that returns a value, so a missing header is recorded
    // here and an empty result goes back. Its error is empty too, and it is the caller's check of
    // the image size that fails.
    EXPECT_TRUE(header && header->interlaced);
    if (!header)
        return {};
    png::PassStream s(*header, target);
    Streamed out;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype n = std::min(piece, bytes.size() - at);
        // Counted before the call, so the piece at which the stream stops is included. The count
        // is therefore exact only to the size of a piece.
        out.taken = at + n;
        // A false return only ends the feeding. Whether the picture is complete or broken comes
        // out of finish, which is also called when the bytes simply run out.
        if (!s.take(reinterpret_cast<const uchar*>(bytes.constData()) + at, n))
            break;
    }
    out.image = s.finish(&out.error);
    return out;
}

// A picture fetched from bytes: pieces of 4 KB, each call from the first byte.
struct Fetched {
    explicit Fetched(QByteArray given = {}) : bytes(std::move(given)) {}
    QByteArray bytes;
    // One entry per call, so its length tells how often the source was read and its values how
    // far.
    std::vector<qsizetype> taken; // bytes given in each call
    PieceFetch fetch()
    {
        // The function keeps a pointer to this object, which must stay alive and in place as long
        // as the function is used.
        return [this](const PieceSink& sink) {
            qsizetype at = 0;
            while (at < bytes.size()) {
                const qsizetype n = std::min<qsizetype>(4096, bytes.size() - at);
                // Moved on before the sink is called, so that a piece at which the sink stops
                // still counts; the pointer below goes back by n for this reason.
                at += n;
                if (!sink(bytes.constData() + at - n, n))
                    break;
            }
            taken.push_back(at);
        };
    }
};

DecodeBudget::Share granted(qint64 bytes)
{
    // One budget shared by the tests that use this function. The callback returning false means
    // that the wait is never given up.
    static DecodeBudget budget(DecodeBudget::kDefaultBytes);
    return budget.reserve(bytes, [] { return false; });
}

} // namespace

TEST(PngPasses, EachNumberOfPassesGivesThePicturesPixelsOnItsGrid)
{
    // 9x1 adds a picture of a single row, where the passes that start further down have nothing to
    // give.
    for (const QSize size : {QSize(67, 41), QSize(1, 1), QSize(7, 9), QSize(1023, 5), QSize(9, 1)})
        for (bool alpha : {false, true}) {
            const QByteArray bytes = filteredPng(size.width(), size.height(), alpha, -1, 1);
            const QImage full = byQt(bytes);
            ASSERT_FALSE(full.isNull());
            for (int passes = 1; passes <= 7; ++passes) {
                // The target is exactly the grid these passes fill, so no scaling comes in and
                // pixels can be compared one to one.
                const QSize grid = png::gridSize(size, passes);
                const QString what = QStringLiteral("%1x%2 alpha %3, %4 passes")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(alpha)
                                         .arg(passes);
                // Pieces of 7 bytes cross every chunk and field boundary.
                const Streamed got = stream(bytes, grid, 7);
                ASSERT_TRUE(got.error.isEmpty()) << qPrintable(what + ": " + got.error);
                ASSERT_EQ(got.image.size(), grid) << qPrintable(what);
                // The step follows the count that passesFor picks, not the loop's own, because in
                // a small picture several counts can share a grid: 1x1 stays 1x1 throughout.
                const png::Step step = png::kGridStep[png::passesFor(size, grid) - 1];
                int wrong = 0;
                for (int y = 0; y < grid.height(); ++y)
                    for (int x = 0; x < grid.width(); ++x)
                        wrong += got.image.pixel(x, y) != full.pixel(x * step.x, y * step.y);
                EXPECT_EQ(wrong, 0) << qPrintable(what);
                // With all seven passes the grid is the whole picture, so the images can be
                // compared as such, beyond single pixels.
                if (passes == 7) {
                    EXPECT_EQ(got.image, full) << qPrintable(what);
                }
            }
        }
}

TEST(PngPasses, AThumbnailReadsOnlyTheStartOfThePictureAndMatchesTheWholeRead)
{
    const QByteArray bytes = filteredPng(1024, 768, false, -1, 1);
    // The limits lie a little above the share of pixels, 0.016 and 0.25, to leave room for headers
    // and the last 4096-byte piece. Four passes would not do for 300 x 225: they give 512 x 192,
    // too few rows, while five give 512 x 384.
    struct Case {
        QSize target;
        double mostRead; // of all the bytes
    };
    // 128 x 96 needs the first pass (1/64 of the pixels); 300 x 225 the first five (1/4).
    for (const Case& c : {Case{QSize(128, 96), 0.05}, Case{QSize(300, 225), 0.3}}) {
        const Streamed got = stream(bytes, c.target, 4096);
        ASSERT_TRUE(got.error.isEmpty()) << got.error.toStdString();
        EXPECT_EQ(got.image.size(), c.target);
        EXPECT_LT(double(got.taken), c.mostRead * double(bytes.size())) << c.target.width();
        const auto header =
            png::readHeader(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
        ASSERT_TRUE(header);
        // Both ways must agree exactly, or a thumbnail would depend on how its bytes arrived.
        EXPECT_EQ(got.image, png::decodeScaled(reinterpret_cast<const uchar*>(bytes.constData()),
                                               bytes.size(), *header, c.target))
            << "the whole bytes give the same tile";
    }
}

TEST(PngPasses, ADamagedOrCutPictureGivesAClearErrorAndNoPicture)
{
    const QByteArray good = filteredPng(200, 150, true, -1, 1);
    const QSize target(100, 75); // the first five passes
    // Feeding single bytes finds the exact number the stream takes for this target. Damage beyond
    // that point would never be seen.
    const qsizetype needed = stream(good, target, 1).taken;
    // Makes sure that the bytes changed below, near the start of the data, lie inside the part
    // that is read.
    ASSERT_GT(needed, 2000);

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    QByteArray cut = good.left(needed / 2);
    QByteArray flipped = good;
    const qsizetype idat = good.indexOf("IDAT") + 4;
    // The CRC is left as it was, so the checksum is what must notice this change.
    flipped[idat + 100] = char(flipped[idat + 100] ^ 0x21);
    QByteArray badZlib = good;
    // The low four bits of the first zlib byte name the method and must be 8 for deflate; here
    // they are 2. With the CRCs mended, the error has to come from inflating.
    badZlib[idat] = char(0x12);
    fixCrcs(badZlib);
    // A sound PNG, one pixel wider than the header the stream is set up with.
    QByteArray otherPicture = filteredPng(201, 150, true, -1, 1);
    QByteArray paletted = good;
    // An empty chunk of 12 bytes, put in front of the four length bytes that come before the
    // "IDAT" name. Its CRC is zero until fixCrcs fills it in.
    paletted.insert(good.indexOf("IDAT") - 4, QByteArray("\0\0\0\0PLTE\0\0\0\0", 12));
    fixCrcs(paletted);
    for (const Case& c : {Case{"cut", cut, "ends too soon"}, Case{"a byte changed", flipped, "CRC"},
                          Case{"not zlib data", badZlib, "damaged"},
                          Case{"another picture", otherPicture, "changed"},
                          Case{"a palette", paletted, "unexpected chunk"}}) {
        // The header comes from the good picture in each case, as if the stored bytes had changed
        // between reading the header and reading the passes.
        const auto header =
            png::readStart(reinterpret_cast<const uchar*>(good.constData()), good.size());
        png::PassStream s(*header, target);
        // The return value is not needed: finish has to report the failure whether the stream
        // stopped early or ran out of bytes.
        s.take(reinterpret_cast<const uchar*>(c.bytes.constData()), c.bytes.size());
        QString error;
        EXPECT_TRUE(s.finish(&error).isNull()) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.error)))
            << c.what << ": " << error.toStdString();
    }
}

TEST(FetchedPictures, AnInterlacedOneIsReadTwiceFromItsStartAndOnlyAsFarAsNeeded)
{
    Fetched f{filteredPng(1024, 768, false, -1, 1)};
    const auto result = decodeFetched(f.fetch(), QSize(128, 128), granted);
    // An empty result means given up, while a result that is not ok carries an error; the message
    // keeps the two apart.
    ASSERT_TRUE(result && result->ok()) << (result ? result->error.toStdString() : "gave up");
    EXPECT_EQ(result->image.size(), QSize(128, 96));
    ASSERT_EQ(f.taken.size(), 2u) << "the header, then the passes";
    // The first read ends after a single piece, which already holds the header.
    EXPECT_EQ(f.taken[0], 4096);
    EXPECT_LT(f.taken[1], f.bytes.size() / 20);

    // Not interlaced: read whole once and decoded as stored bytes are.
    Fetched plain{filteredPng(400, 300, true)};
    const auto whole = decodeFetched(plain.fetch(), QSize(100, 100), granted);
    ASSERT_TRUE(whole && whole->ok());
    // One entry of the full length: a single read, with nothing fetched again after the header was
    // seen.
    EXPECT_EQ(plain.taken, std::vector<qsizetype>{plain.bytes.size()});
    EXPECT_EQ(whole->image, decodeBytes(plain.bytes, QSize(100, 100)).image);

    // Given up while waiting for the budget: no answer at all.
    Fetched again{f.bytes};
    // An empty share stands for a wait that was given up. The expected answer is no result, not an
    // error to show.
    EXPECT_FALSE(decodeFetched(again.fetch(), QSize(128, 128),
                               [](qint64) { return DecodeBudget::Share(); }));
}

TEST(FetchedPictures, NoPictureACutOneOrAFailedReadIsAClearError)
{
    const QByteArray good = filteredPng(300, 200, false, -1, 1);
    // A tenth is too little for this target: 200 wide needs more than the 150 x 100 pixels of the
    // first five passes.
    Fetched cut{good.left(good.size() / 10)};
    // With no bytes the sink is never called, so this is a read that ends normally without giving
    // anything.
    Fetched none;
    // Here the read itself throws. The exception must come back as an error in the result and not
    // leave decodeFetched.
    const PieceFetch failing = [](const PieceSink&) {
        throw std::runtime_error("Table file items.cds was replaced.");
    };
    struct Case {
        const char* what;
        PieceFetch fetch;
        const char* error;
    };
    for (const Case& c : {Case{"cut", cut.fetch(), "ends too soon"},
                          Case{"none", none.fetch(), "there is no picture"},
                          Case{"failing", failing, "items.cds was replaced"}}) {
        const auto result = decodeFetched(c.fetch, QSize(200, 200), granted);
        // A failure is still an answer, unlike a wait given up, so there must be a result to hold
        // the error.
        ASSERT_TRUE(result) << c.what;
        EXPECT_TRUE(result->image.isNull()) << c.what;
        // The three failures share this opening, and the check below looks for the cause after it.
        EXPECT_TRUE(result->error.startsWith("Cannot read the stored picture: ")) << c.what;
        EXPECT_TRUE(result->error.contains(QLatin1String(c.error)))
            << c.what << ": " << result->error.toStdString();
    }
}
