#include "platform/print/PdfPictures.h"

#include "platform/print/PrintCanvas.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>

#include <algorithm>
#include <cstdio>

namespace platform::print {

namespace {

constexpr int kPlaceholderColumns = 64;

[[noreturn]] void layoutError(const char* what)
{
    throw PrintError(std::string("The PDF file could not be finished: ") + what + ".");
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 1, 100));
    writer.setOptimizedWrite(true); // optimal Huffman tables: smaller at the same quality
    if (!writer.write(image))
        throw PrintError(QStringLiteral("Cannot encode a picture for the PDF file: %1")
                             .arg(writer.errorString())
                             .toStdString());
    return bytes;
}

// The alpha values of an ARGB32 picture, row after row; empty when every pixel is opaque.
QByteArray translucentAlpha(const QImage& argb)
{
    QByteArray alpha(qsizetype(argb.width()) * argb.height(), Qt::Uninitialized);
    bool opaque = true;
    char* out = alpha.data();
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(row[x]);
            opaque = opaque && a == 255;
            *out++ = char(a);
        }
    }
    return opaque ? QByteArray() : alpha;
}

// The colours of an ARGB32 picture as they are, without the alpha (which the mask carries).
QImage withoutAlpha(const QImage& argb)
{
    QImage out(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            row[x] = in[x] | 0xff000000u;
    }
    return out;
}

// Qt's PDF as we read it: the objects in file order with their extents, the trailer and where
// the cross-reference table starts.
struct ObjectSpan {
    int number = 0;
    int generation = 0;
    qint64 begin = 0, end = 0;
};

struct Layout {
    std::vector<ObjectSpan> objects; // by offset
    int size = 0;                    // the trailer's /Size
    qint64 xrefAt = 0;
    QByteArray trailer; // from "trailer" up to "startxref"
};

bool isSpace(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

class Tokens {
public:
    Tokens(const QByteArray& pdf, qint64 at) : pdf_(pdf), at_(at) {}
    QByteArray next()
    {
        while (at_ < pdf_.size() && isSpace(pdf_[at_]))
            ++at_;
        const qint64 start = at_;
        while (at_ < pdf_.size() && !isSpace(pdf_[at_]))
            ++at_;
        return pdf_.mid(start, at_ - start);
    }
    qint64 nextNumber()
    {
        bool ok = false;
        const qint64 n = next().toLongLong(&ok);
        if (!ok || n < 0)
            layoutError("a number was expected in the cross-reference table");
        return n;
    }
    qint64 at() const { return at_; }

private:
    const QByteArray& pdf_;
    qint64 at_;
};

Layout readLayout(const QByteArray& pdf)
{
    Layout l;
    const qint64 startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        layoutError("no cross-reference table");
    l.xrefAt = Tokens(pdf, startxref + 9).nextNumber();
    if (l.xrefAt <= 0 || l.xrefAt >= startxref || pdf.mid(l.xrefAt, 4) != "xref")
        layoutError("the cross-reference table is not where the file says");
    Tokens t(pdf, l.xrefAt + 4);
    for (;;) {
        const qint64 before = t.at();
        const QByteArray word = t.next();
        if (word == "trailer") {
            l.trailer = pdf.mid(before, startxref - before).trimmed() + '\n';
            break;
        }
        bool ok = false;
        const qint64 first = word.toLongLong(&ok);
        const qint64 count = t.nextNumber();
        if (!ok || first < 0 || count > pdf.size() / 18)
            layoutError("a damaged cross-reference table");
        for (qint64 i = 0; i < count; ++i) {
            const qint64 offset = t.nextNumber(), generation = t.nextNumber();
            const QByteArray kind = t.next();
            if (kind != "n" && kind != "f")
                layoutError("a damaged cross-reference entry");
            if (kind == "n" && first + i > 0) {
                if (offset <= 0 || offset >= l.xrefAt)
                    layoutError("an object outside the file");
                l.objects.push_back({int(first + i), int(generation), offset, 0});
            }
        }
    }
    if (l.objects.empty())
        layoutError("no objects");
    std::sort(l.objects.begin(), l.objects.end(),
              [](const ObjectSpan& a, const ObjectSpan& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < l.objects.size(); ++i) {
        ObjectSpan& o = l.objects[i];
        o.end = i + 1 < l.objects.size() ? l.objects[i + 1].begin : l.xrefAt;
        const QByteArray head =
            QByteArray::number(o.number) + ' ' + QByteArray::number(o.generation) + " obj";
        if (o.end <= o.begin || pdf.mid(o.begin, head.size()) != head)
            layoutError("an object is not where the cross-reference table says");
        l.size = std::max(l.size, o.number + 1);
    }
    return l;
}

// The value after key in an object's dictionary text, or -1.
int dictionaryNumber(const QByteArray& dictionary, const QByteArray& key)
{
    const qint64 at = dictionary.indexOf(key + ' ');
    if (at < 0)
        return -1;
    bool ok = false;
    const int n = Tokens(dictionary, at + key.size()).next().toInt(&ok);
    return ok ? n : -1;
}

// The placeholder number of an image object, or -1 when the object is not a placeholder's.
int placeholderIndex(const QByteArray& pdf, const ObjectSpan& o, int count)
{
    const qint64 span = std::min<qint64>(o.end - o.begin, 2048);
    const QByteArray head = pdf.mid(o.begin, span);
    const qint64 stream = head.indexOf("stream");
    const QByteArray dictionary = stream < 0 ? head : head.left(stream);
    if (!dictionary.contains("/Subtype /Image"))
        return -1;
    const int w = dictionaryNumber(dictionary, "/Width"),
              h = dictionaryNumber(dictionary, "/Height");
    if (w < 1 || w > kPlaceholderColumns || h < 1)
        return -1;
    const int index = (h - 1) * kPlaceholderColumns + (w - 1);
    return index < count ? index : -1;
}

QByteArray imageDictionary(int width, int height, const char* colourSpace, qint64 length,
                           const char* filter, int mask)
{
    QByteArray d = "<<\n/Type /XObject\n/Subtype /Image\n/Width " + QByteArray::number(width) +
                   "\n/Height " + QByteArray::number(height) +
                   "\n/BitsPerComponent 8\n/ColorSpace " + colourSpace + '\n';
    if (mask > 0)
        d += "/SMask " + QByteArray::number(mask) + " 0 R\n";
    return d + "/Length " + QByteArray::number(length) + "\n/Filter " + filter + "\n>>\n";
}

class CountingWriter {
public:
    explicit CountingWriter(QIODevice& out) : out_(out) {}
    void put(const QByteArray& bytes) { put(bytes.constData(), bytes.size()); }
    void put(const char* data, qint64 size)
    {
        if (out_.write(data, size) != size)
            throw PrintError(QStringLiteral("Cannot write the PDF file: %1")
                                 .arg(out_.errorString())
                                 .toStdString());
        at_ += size;
    }
    qint64 at() const { return at_; }

private:
    QIODevice& out_;
    qint64 at_ = 0;
};

} // namespace

QSize placeholderSize(int index)
{
    return {1 + index % kPlaceholderColumns, 1 + index / kPlaceholderColumns};
}

PdfPictures::PdfPictures()
{
    if (!spill_.open())
        throw PrintError("Cannot make a temporary file for the pictures of the PDF file.");
}

qint64 PdfPictures::append(const QByteArray& bytes)
{
    const qint64 at = spill_.size();
    if (!spill_.seek(at) || spill_.write(bytes) != bytes.size())
        throw PrintError(QStringLiteral("Cannot keep a picture for the PDF file: %1")
                             .arg(spill_.errorString())
                             .toStdString());
    return at;
}

QByteArray PdfPictures::read(qint64 at, qint64 size)
{
    if (!spill_.seek(at))
        throw PrintError("Cannot read back a picture for the PDF file.");
    QByteArray bytes = spill_.read(size);
    if (bytes.size() != size)
        throw PrintError("Cannot read back a picture for the PDF file.");
    return bytes;
}

int PdfPictures::add(const QImage& picture, int quality)
{
    if (picture.isNull())
        throw PrintError("There is no picture to print.");
    Entry e;
    e.width = picture.width();
    e.height = picture.height();
    QImage colour = picture;
    if (picture.hasAlphaChannel()) {
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        const QByteArray alpha = translucentAlpha(argb);
        if (!alpha.isEmpty()) {
            const QByteArray mask = qCompress(alpha).mid(4); // a zlib stream after Qt's length
            e.maskSize = mask.size();
            e.maskAt = append(mask);
        }
        colour = withoutAlpha(argb);
    }
    e.grey = colour.isGrayscale();
    if (e.grey && colour.format() != QImage::Format_Grayscale8)
        colour = colour.convertToFormat(QImage::Format_Grayscale8);
    const QByteArray jpeg = encodeJpeg(colour, quality);
    e.jpegSize = jpeg.size();
    e.jpegAt = append(jpeg);
    entries_.push_back(e);
    return count() - 1;
}

void PdfPictures::writeDocument(const QByteArray& pdf, QIODevice& out)
{
    const Layout l = readLayout(pdf);
    std::vector<int> placeholderOf(l.objects.size(), -1);
    std::vector<int> found(entries_.size(), 0);
    for (size_t i = 0; i < l.objects.size(); ++i) {
        placeholderOf[i] = placeholderIndex(pdf, l.objects[i], count());
        if (placeholderOf[i] >= 0)
            ++found[size_t(placeholderOf[i])];
    }
    if (std::any_of(found.begin(), found.end(), [](int n) { return n != 1; }))
        layoutError("a picture's place was not found once");

    // Soft masks become new objects after Qt's.
    std::vector<int> maskNumber(entries_.size(), 0);
    int size = l.size;
    for (size_t k = 0; k < entries_.size(); ++k)
        if (entries_[k].maskSize > 0)
            maskNumber[k] = size++;
    std::vector<qint64> offsets(size_t(size), -1);
    std::vector<int> generations(size_t(size), 0);

    CountingWriter w(out);
    w.put(pdf.constData(), l.objects.front().begin);
    for (size_t i = 0; i < l.objects.size(); ++i) {
        const ObjectSpan& o = l.objects[i];
        offsets[size_t(o.number)] = w.at();
        generations[size_t(o.number)] = o.generation;
        if (placeholderOf[i] < 0) {
            w.put(pdf.constData() + o.begin, o.end - o.begin);
            continue;
        }
        const size_t k = size_t(placeholderOf[i]);
        const Entry& e = entries_[k];
        w.put(QByteArray::number(o.number) + ' ' + QByteArray::number(o.generation) + " obj\n" +
              imageDictionary(e.width, e.height, e.grey ? "/DeviceGray" : "/DeviceRGB", e.jpegSize,
                              "/DCTDecode", maskNumber[k]) +
              "stream\n");
        w.put(read(e.jpegAt, e.jpegSize));
        w.put("\nendstream\nendobj\n");
    }
    for (size_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        if (maskNumber[k] == 0)
            continue;
        offsets[size_t(maskNumber[k])] = w.at();
        w.put(QByteArray::number(maskNumber[k]) + " 0 obj\n" +
              imageDictionary(e.width, e.height, "/DeviceGray", e.maskSize, "/FlateDecode", 0) +
              "stream\n");
        w.put(read(e.maskAt, e.maskSize));
        w.put("\nendstream\nendobj\n");
    }

    const qint64 xref = w.at();
    QByteArray table = "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    char line[32];
    for (int n = 1; n < size; ++n) {
        if (offsets[size_t(n)] < 0)
            std::snprintf(line, sizeof line, "0000000000 65535 f \n");
        else
            std::snprintf(line, sizeof line, "%010lld %05d n \n", offsets[size_t(n)],
                          generations[size_t(n)]);
        table += line;
    }
    QByteArray trailer = l.trailer;
    const qint64 sizeAt = trailer.indexOf("/Size ");
    if (sizeAt < 0)
        layoutError("the trailer has no size");
    const qint64 valueAt = sizeAt + 6;
    qint64 valueEnd = valueAt;
    while (valueEnd < trailer.size() && trailer[valueEnd] >= '0' && trailer[valueEnd] <= '9')
        ++valueEnd;
    trailer.replace(valueAt, valueEnd - valueAt, QByteArray::number(size));
    w.put(table + trailer + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
}

} // namespace platform::print
