#include "PictureFixtures.h"
#include "platform/image/ImageFile.h"
#include "platform/image/MagickCodec.h"
#include "platform/image/MagickSetup.h"
#include "platform/image/ThumbnailLoader.h"
#include "support/TestSupport.h"

#include <Magick++.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace platform::image;
using qmtest::DataFolder;

namespace {

// Runs ImageMagick's convert (or identify) and fails the test when it fails.
QByteArray tool(const QString& program, const QStringList& args)
{
    QByteArray out;
    const int code = qmtest::runProgram(program, args, &out);
    EXPECT_EQ(code, 0) << program.toStdString() << " " << args.join(' ').toStdString();
    return out;
}

// "format width height" as ImageMagick's identify sees the first picture of a file.
QString identify(const QString& path)
{
    return QString::fromLatin1(tool("identify", {"-format", "%m %w %h\\n", path}))
        .section('\n', 0, 0);
}

QString identify(const char* option, const char* value, const QString& path)
{
    return QString::fromLatin1(tool("identify", {option, value, "-format", "%m %w %h\\n", path}))
        .section('\n', 0, 0);
}

// A Windows Metafile drawing a red rectangle over the left half and a blue one over the right:
// the shape a drawing program leaves, with no bitmap in it.
QByteArray vectorMetafile(int width, int height)
{
    QByteArray out;
    auto u16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](quint32 v) {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    };
    const int placeable[] = {0xCDD7, 0x9AC6, 0, 0, 0, width, height, 96, 0, 0};
    int checksum = 0;
    for (int w : placeable) {
        u16(w);
        checksum ^= w;
    }
    u16(checksum);
    // Records: window origin and extent; a solid brush (colour as two words, 0x00BBGGRR),
    // selected, a rectangle (bottom, right, top, left), the brush deleted; again; the end.
    const int half = width / 2;
    const QList<QList<int>> records = {
        {0x020B, 0, 0},
        {0x020C, height, width},
        {0x02FC, 0, 0x00FF, 0x0000, 0},
        {0x012D, 0},
        {0x041B, height, half, 0, 0},
        {0x01F0, 0},
        {0x02FC, 0, 0x0000, 0x00FF, 0},
        {0x012D, 0},
        {0x041B, height, width, 0, half},
        {0x01F0, 0},
        {0x0000},
    };
    qsizetype words = 9, most = 0;
    for (const auto& r : records) {
        words += 2 + r.size();
        most = std::max(most, 2 + r.size());
    }
    u16(1);
    u16(9);
    u16(0x300);
    u32(quint32(words));
    u16(1); // one object: the brush
    u32(quint32(most));
    u16(0);
    for (const auto& r : records) {
        u32(quint32(2 + r.size()));
        for (int w : r)
            u16(w);
    }
    return out;
}

bool redAt(const QImage& image, QPoint p)
{
    const QColor c = image.pixelColor(p);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool settle(ThumbnailLoader& loader)
{
    for (int i = 0; i < 1000 && loader.pendingCount() > 0; ++i) {
        loader.waitForIdle();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return loader.pendingCount() == 0;
}

} // namespace

// Formats Qt's plugins cannot read, read through ImageMagick: whole, as tiles, and through
// the thumbnail loader every tile list uses.
TEST(MagickFallback, OtherFormatsOpenWholeAndAsTiles)
{
    DataFolder dir;
    const QSize size(240, 160);
    const QString source = dir.file("source.png");
    ASSERT_TRUE(encodeFile(qmtest::redCorner(size), source).ok());
    struct Case {
        const char* name;
        QStringList options; // convert options before the output name
    };
    const Case cases[] = {
        {"photo.jp2", {}},
        {"photo.j2k", {}},
        {"photo.psd", {}},
        {"photo.heic", {}}, // YCbCr inside
        {"cmyk.psd", {"-colorspace", "CMYK"}},
        {"rle.tga", {"-compress", "RLE"}},
        {"top-down.tga", {"-orient", "TopLeft"}},
        {"renamed.jpg", {"-define", "jp2:rate=0.5"}}, // JPEG 2000 content behind a .jpg name
    };
    for (const Case& c : cases) {
        const QString path = dir.file(c.name);
        QString output = path;
        if (QString::fromLatin1(c.name) == "renamed.jpg")
            output = "jp2:" + path;
        tool("convert", QStringList{source} + c.options + QStringList{output});
    }
    const QString wmf = dir.write("drawing.wmf", vectorMetafile(size.width(), size.height()));

    ThumbnailLoader loader(nullptr, 16 << 20);
    QSignalSpy ready(&loader, &ThumbnailLoader::thumbnailReady);
    QSignalSpy failed(&loader, &ThumbnailLoader::thumbnailFailed);
    QStringList names;
    for (const Case& c : cases)
        names << c.name;
    names << "drawing.wmf";
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.file(name);
        const ImageResult whole = decodeFile(path);
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        EXPECT_EQ(whole.image.size(), size);
        EXPECT_TRUE(redAt(whole.image, {10, 10}));
        const bool drawing = name == "drawing.wmf"; // red down the whole left half
        EXPECT_EQ(redAt(whole.image, {10, 150}), drawing);
        EXPECT_TRUE(redAt(whole.image, {100, 10}));
        EXPECT_FALSE(redAt(whole.image, {230, 150}));

        const ImageResult tile = decodeFileScaled(path, {96, 96});
        ASSERT_TRUE(tile.ok()) << tile.error.toStdString();
        EXPECT_EQ(tile.image.size(), QSize(96, 64));
        EXPECT_TRUE(redAt(tile.image, {4, 4}));
        EXPECT_FALSE(redAt(tile.image, {92, 60}));
        loader.request(path, {96, 96});
    }
    ASSERT_TRUE(settle(loader));
    EXPECT_EQ(failed.count(), 0);
    ASSERT_EQ(ready.count(), names.size());
    for (const auto& signal : ready)
        EXPECT_EQ(signal.at(2).value<QImage>().size(), QSize(96, 64));

    // A stored picture field in such a format reads too.
    const ImageResult stored = decodeBytes(qmtest::readAll(dir.file("photo.jp2")), {48, 48});
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    EXPECT_EQ(stored.image.size(), QSize(48, 32));
}

// The save formats of the editor's list, each written and read back by ImageMagick itself,
// then opened again here.
TEST(MagickFallback, EverySaveFormatIsWrittenAndReadBack)
{
    struct Case {
        const char* name;
        const char* identified; // ImageMagick's name of the format
    };
    const Case cases[] = {
        {"a.JPG", "JPEG"}, {"b.jp2", "JP2"}, {"c.J2K", "J2K"}, {"d.TIF", "TIFF"},
        {"e.BMP", "BMP3"}, {"f.ICO", "ICO"}, {"g.PNG", "PNG"}, {"h.PSD", "PSD"},
        {"i.tga", "TGA"},  {"j.WMF", "WMF"}, {"k.GIF", "GIF"}, {"l.icns", "ICNS"},
    };
    DataFolder dir;
    const QImage photo = qmtest::redCorner({64, 48});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(c.name);
        const SaveResult saved = encodeFile(photo, path);
        ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
        const QString format = QString::fromLatin1(c.identified);
        if (format == "WMF") { // its size is in inches: read at the 96 an inch it was written at
            EXPECT_EQ(identify("-density", "96", path), "WMF 64 48");
        } else if (format != "ICNS") { // ImageMagick 6 has no ICNS coder
            EXPECT_EQ(identify(path), QStringLiteral("%1 64 48").arg(format));
        }
        const ImageResult back = decodeFile(path);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        if (format == "ICNS") { // an icon file holds square icons of set sizes
            EXPECT_EQ(back.image.width(), back.image.height());
            continue;
        }
        EXPECT_EQ(back.image.size(), photo.size());
        EXPECT_EQ(qmtest::redQuarter(back.image), 0);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), qsizetype(std::size(cases)))
        << "no temporary files are left behind";
}

// A format neither Qt nor ImageMagick handles here is named; nothing is written.
TEST(MagickFallback, AFormatNeitherCanHandleIsNamed)
{
    DataFolder dir;
    const QImage photo = qmtest::photoLike({32, 32});
    const QString kept = dir.write("photo.jxr", "II\xBC\x01 not really a JPEG XR picture");
    const ImageResult read = decodeFile(kept);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.contains("\".jxr\" is not supported")) << read.error.toStdString();
    for (const char* name : {"x.hdp", "x.wdp", "x.jxr", "x.heic"}) {
        const SaveResult saved = encodeFile(photo, dir.file(name));
        EXPECT_FALSE(saved.ok()) << name;
        EXPECT_TRUE(saved.error.contains(
            QStringLiteral("\".%1\" is not supported").arg(QFileInfo(name).suffix())))
            << saved.error.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"photo.jxr"});
}

// Scripts and names that reach other files or the network never run: our choice of coder
// ignores them, and ImageMagick itself refuses those coders should a name ever reach it.
TEST(MagickFallback, ScriptingAndNameCodersAreRefused)
{
    DataFolder dir;
    const QString png = dir.file("target.png");
    ASSERT_TRUE(encodeFile(qmtest::photoLike({16, 16}), png).ok());
    const QString stolen = dir.file("stolen.png");
    const QByteArray msl = QStringLiteral("<?xml version=\"1.0\"?><image><read filename=\"%1\"/>"
                                          "<write filename=\"%2\"/></image>")
                               .arg(png, stolen)
                               .toUtf8();
    const QByteArray mvg = QStringLiteral("viewbox 0 0 16 16\nimage over 0,0 16,16 'msl:%1'\n")
                               .arg(dir.file("a.msl"))
                               .toUtf8();
    const QByteArray svg =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"16\" "
                       "height=\"16\"><image xlink:href=\"msl:%1\" width=\"16\" "
                       "height=\"16\"/></svg>")
            .arg(dir.file("a.msl"))
            .toUtf8();
    dir.write("a.msl", msl);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a.msl", msl}, {"msl:b.tga", msl},       {"c.mvg", mvg},
        {"d.tga", mvg}, {"ephemeral:e.psd", msl}, {"text:f.jp2", "/etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(c.name, c.bytes);
        const ImageResult r = decodeFileScaled(path, {64, 64});
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(c.name)) << r.error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    // An SVG is drawn by Qt's own renderer, which follows no such names; never by ImageMagick.
    dir.write("e.svg.psd", svg);
    EXPECT_TRUE(decodeFileScaled(dir.file("e.svg.psd"), {64, 64}).ok());
    EXPECT_FALSE(QFileInfo::exists(stolen)) << "the script did not run";

    // Stated outright, each coder is refused before ImageMagick sees the bytes...
    for (const char* coder : {"MSL", "MVG", "SVG", "TEXT", "URL", "EPHEMERAL", "HTTP"}) {
        const ImageResult r = magick::decode(msl, coder, {});
        EXPECT_TRUE(r.error.contains("not allowed")) << coder << ": " << r.error.toStdString();
    }
    // ...and ImageMagick's own policy refuses them when given a name.
    magick::ensureStarted();
    for (const QString& spec : QStringList{"msl:" + dir.file("a.msl"), "mvg:" + dir.file("c.mvg"),
                                           "svg:" + dir.file("e.svg.psd"), "text:" + png}) {
        Magick::Image image;
        image.quiet(true);
        EXPECT_THROW(image.read(spec.toStdString()), Magick::ErrorPolicy) << spec.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(stolen));
}

// Pictures too large for the limits are refused from their headers, before any pixel is
// decoded, with a message that says so; the file stays as it was.
TEST(MagickFallback, PicturesBeyondTheLimitsAreRefusedClearly)
{
    DataFolder dir;
    const QString small = dir.file("small.psd");
    tool("convert", {"-size", "8x8", "xc:red", small});
    QByteArray psd = qmtest::readAll(small);
    // The PSD header holds height, then width, as 32-bit big-endian numbers at 14 and 18.
    auto declared = [&psd](quint32 w, quint32 h) {
        QByteArray b = psd;
        for (int i = 0; i < 4; ++i) {
            b[14 + i] = char(h >> (24 - 8 * i));
            b[18 + i] = char(w >> (24 - 8 * i));
        }
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"area.psd", declared(12000, 12000), "too large (12000 x 12000 pixels"},
        {"side.psd", declared(30000, 20), "larger than the limits allow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(c.name, c.bytes);
        for (const ImageResult& r : {decodeFile(path), decodeFileScaled(path, {64, 64})}) {
            EXPECT_FALSE(r.ok());
            EXPECT_TRUE(r.error.contains(c.name)) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(c.reason)) << r.error.toStdString();
        }
        PendingDecode pending(path, QSize(64, 64));
        EXPECT_EQ(pending.peakBytes(), 0) << "nothing is reserved for a refused picture";
        EXPECT_EQ(qmtest::readAll(path), c.bytes);
    }
}

// A JPEG 2000 tile is decoded from a reduced resolution level of the file (or, for layouts
// left to ImageMagick, from the whole): the same picture as the whole one scaled down, at the
// size asked for.
TEST(MagickFallback, JpegTwoThousandTilesMatchTheWholePictureScaledDown)
{
    DataFolder dir;
    const QString source = dir.file("source.png");
    ASSERT_TRUE(encodeFile(qmtest::redCorner({1600, 1200}), source).ok());
    struct Case {
        const char* name;
        QStringList options;
        bool colour;
    };
    const Case cases[] = {
        {"rgb.jp2", {}, true},
        {"codestream.j2k", {}, true},
        {"grey.jp2", {"-colorspace", "Gray"}, false},
        {"alpha.jp2", {"-alpha", "set"}, true},
        {"subsampled.jp2", {"-sampling-factor", "2x2"}, true},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(c.name);
        tool("convert", QStringList{source} + c.options + QStringList{path});
        const ImageResult whole = decodeFile(path);
        ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
        for (const QSize box : {QSize(128, 128), QSize(300, 300), QSize(1000, 1000)}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(box.width()));
            const ImageResult tile = decodeFileScaled(path, box);
            ASSERT_TRUE(tile.ok()) << tile.error.toStdString();
            const QSize expected = fitWithin(whole.image.size(), box);
            ASSERT_EQ(tile.image.size(), expected);
            const QImage reference =
                whole.image.scaled(expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            int most = 0;
            for (int y = 2; y < expected.height() - 2; ++y)
                for (int x = 2; x < expected.width() - 2; ++x) {
                    const QRgb a = tile.image.pixel(x, y), b = reference.pixel(x, y);
                    if (std::abs(x - expected.width() / 2) > 2 &&
                        std::abs(y - expected.height() / 2) > 2)
                        most = std::max(
                            {most, std::abs(qRed(a) - qRed(b)), std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_LE(most, 40) << "away from the edge between red and blue";
            if (c.colour) {
                EXPECT_EQ(qmtest::redQuarter(tile.image), 0);
            }
        }
    }
}
