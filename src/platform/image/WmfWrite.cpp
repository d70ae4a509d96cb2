#include "platform/image/WmfWrite.h"

#include <QtEndian>

#include <tuple>

namespace platform::image::wmf {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr quint16 kSetWindowOrg = 0x020B;
constexpr quint16 kSetWindowExt = 0x020C;
constexpr quint16 kStretchDib = 0x0F43;
constexpr quint32 kSourceCopy = 0x00CC0020;
constexpr int kInch = 96;

class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out) {}
    void u16(quint16 v)
    {
        const quint16 le = qToLittleEndian(v);
        out_.append(reinterpret_cast<const char*>(&le), 2);
    }
    void u32(quint32 v)
    {
        const quint32 le = qToLittleEndian(v);
        out_.append(reinterpret_cast<const char*>(&le), 4);
    }

private:
    QByteArray& out_;
};

// A bottom-up 24-bit DIB: rows of B, G, R padded to four bytes.
QByteArray dibOf(const QImage& rgb)
{
    const int w = rgb.width(), h = rgb.height();
    const qint64 stride = (qint64(w) * 3 + 3) / 4 * 4;
    QByteArray dib;
    dib.reserve(40 + stride * h);
    Writer d(dib);
    d.u32(40);
    d.u32(quint32(w));
    d.u32(quint32(h));
    d.u16(1);
    d.u16(24);
    d.u32(0); // no compression
    d.u32(quint32(stride * h));
    d.u32(3780); // 96 pixels an inch, in pixels a metre
    d.u32(3780);
    d.u32(0);
    d.u32(0);
    QByteArray row(stride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        const uchar* src = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = char(src[3 * x + 2]);
            row[3 * x + 1] = char(src[3 * x + 1]);
            row[3 * x + 2] = char(src[3 * x]);
        }
        dib.append(row);
    }
    return dib;
}

} // namespace

Encoded encode(const QImage& image)
{
    const int w = image.width(), h = image.height();
    if (w > kMostSide || h > kMostSide)
        return {{},
                QStringLiteral("a Windows Metafile holds at most %1 x %1 pixels.").arg(kMostSide)};
    QImage flat(image.size(), QImage::Format_RGB888);
    if (flat.isNull())
        return {{}, QStringLiteral("there is not enough memory.")};
    flat.fill(Qt::white);
    {
        // Transparent parts over white, as a metafile has no transparency.
        const QImage over = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(over.constScanLine(y));
            uchar* d = flat.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int a = 255 - qAlpha(s[x]);
                d[3 * x] = uchar(qRed(s[x]) + a);
                d[3 * x + 1] = uchar(qGreen(s[x]) + a);
                d[3 * x + 2] = uchar(qBlue(s[x]) + a);
            }
        }
    }
    const QByteArray dib = dibOf(flat);
    // Sizes in 16-bit words.
    const quint32 stretchWords = quint32((28 + dib.size()) / 2);
    const quint32 fileWords = 9 + 5 + 5 + stretchWords + 3;

    QByteArray out;
    out.reserve(22 + qsizetype(fileWords) * 2);
    Writer m(out);
    // Placeable header: the bounds in pixels at kInch an inch, then the XOR of its words.
    const quint16 header[] = {quint16(kPlaceableKey & 0xFFFF),
                              quint16(kPlaceableKey >> 16),
                              0,
                              0,
                              0,
                              quint16(w),
                              quint16(h),
                              kInch,
                              0,
                              0};
    quint16 checksum = 0;
    for (quint16 word : header) {
        m.u16(word);
        checksum ^= word;
    }
    m.u16(checksum);
    // Metafile header: in memory, version 3, no objects.
    m.u16(1);
    m.u16(9);
    m.u16(0x0300);
    m.u32(fileWords);
    m.u16(0);
    m.u32(stretchWords);
    m.u16(0);
    // The window is the picture, one unit a pixel.
    for (const auto& [function, first, second] :
         {std::tuple{kSetWindowOrg, 0, 0}, std::tuple{kSetWindowExt, h, w}}) {
        m.u32(5);
        m.u16(function);
        m.u16(quint16(first));
        m.u16(quint16(second));
    }
    m.u32(stretchWords);
    m.u16(kStretchDib);
    m.u32(kSourceCopy);
    m.u16(0);                              // colours in the bitmap itself
    for (int v : {h, w, 0, 0, h, w, 0, 0}) // source h, w, y, x; destination h, w, y, x
        m.u16(quint16(v));
    out.append(dib);
    m.u32(3); // end of file
    m.u16(0);
    return {out, {}};
}

} // namespace platform::image::wmf
