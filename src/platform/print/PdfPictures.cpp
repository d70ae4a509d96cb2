/*
 * Keeps a document's pictures as JPEG data in a temporary file and puts them into the finished PDF
 * in place of small placeholder images. add() encodes a picture, with its transparency apart, and
 * returns its number; the canvas draws an image of placeholderSize(number), and writeDocument()
 * reads the number back from the width and height of the image object. The other objects are
 * copied unchanged, and the new offsets are noted on the way for the table written last.
 */
#include "platform/print/PdfPictures.h"

#include "platform/print/PdfLayout.h"
#include "platform/print/PrintCanvas.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>

#include <algorithm>

namespace platform::print {

namespace {

// Part of the coding of picture numbers: placeholderSize and placeholderIndex must use the same
// value.
constexpr int kPlaceholderColumns = 64;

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

// The placeholder number of an image object, or -1 when the object is not a placeholder's.
int placeholderIndex(const QByteArray& pdf, const ObjectSpan& o, int count)
{
    // At most 2048 bytes are copied, since the dictionary comes first and the image data is not
    // needed.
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
    // The reverse of placeholderSize: number 70 is drawn 7 wide and 2 high, and (2 - 1) * 64 + (7
    // - 1) is 70 again. A number that add() has not given out marks some other image.
    const int index = (h - 1) * kPlaceholderColumns + (w - 1);
    return index < count ? index : -1;
}

// Serves pictures and masks alike; mask is the object number of the picture's soft mask, and 0
// leaves that entry out.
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

// Counts the bytes written from 0 on. The counts become offsets in the file, so out must be at its
// start when writeDocument begins. A short write throws at once.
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
    // Seeks to the end for each block, since read() may have moved the position.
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
        // An alpha channel with 255 throughout gives no mask. The colours are taken without alpha
        // in both cases, as JPEG has no place for it.
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        const QByteArray alpha = translucentAlpha(argb);
        if (!alpha.isEmpty()) {
            const QByteArray mask = qCompress(alpha).mid(4); // a zlib stream after Qt's length
            e.maskSize = mask.size();
            e.maskAt = append(mask);
        }
        colour = withoutAlpha(argb);
    }
    // Grey pictures are stored with one channel; the flag later chooses /DeviceGray, which must
    // agree with the channels in the JPEG.
    e.grey = colour.isGrayscale();
    if (e.grey && colour.format() != QImage::Format_Grayscale8)
        colour = colour.convertToFormat(QImage::Format_Grayscale8);
    const QByteArray jpeg = encodeJpeg(colour, quality);
    e.jpegSize = jpeg.size();
    e.jpegAt = append(jpeg);
    // Entered last, so a failed encoding or write gives out no number.
    entries_.push_back(e);
    return count() - 1;
}

void PdfPictures::writeDocument(const QByteArray& pdf, QIODevice& out)
{
    const PdfLayout l = readPdfLayout(pdf);
    std::vector<int> placeholderOf(l.objects.size(), -1);
    std::vector<int> found(entries_.size(), 0);
    for (size_t i = 0; i < l.objects.size(); ++i) {
        placeholderOf[i] = placeholderIndex(pdf, l.objects[i], count());
        if (placeholderOf[i] >= 0)
            ++found[size_t(placeholderOf[i])];
    }
    // Each number must turn up exactly once: 0 means that a placeholder is missing from the
    // document, 2 that two image objects have the same size and cannot be told apart.
    if (std::any_of(found.begin(), found.end(), [](int n) { return n != 1; }))
        pdfLayoutError("a picture's place was not found once");

    // Soft masks become new objects after Qt's.
    std::vector<int> maskNumber(entries_.size(), 0);
    // Numbers go on from l.size: with 21 and two translucent pictures the masks become 21 and 22,
    // and size ends at 23. A picture without a mask keeps 0, which no mask can have.
    int size = l.size;
    for (size_t k = 0; k < entries_.size(); ++k)
        if (entries_[k].maskSize > 0)
            maskNumber[k] = size++;
    // Numbers that get no offset stay at -1 and are written as free entries.
    std::vector<qint64> offsets(size_t(size), -1);
    std::vector<int> generations(size_t(size), 0);

    CountingWriter w(out);
    w.put(pdf.constData(), l.objects.front().begin);
    for (size_t i = 0; i < l.objects.size(); ++i) {
        const ObjectSpan& o = l.objects[i];
        // Noted before the object's bytes go out, while at() is still its start.
        offsets[size_t(o.number)] = w.at();
        generations[size_t(o.number)] = o.generation;
        if (placeholderOf[i] < 0) {
            w.put(pdf.constData() + o.begin, o.end - o.begin);
            continue;
        }
        const size_t k = size_t(placeholderOf[i]);
        const Entry& e = entries_[k];
        // The picture takes over the placeholder's number and generation, so references to it
        // elsewhere in the document hold unchanged.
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

    // Taken before the table is written: "startxref" must name its first byte, from which a reader
    // finds the objects.
    const qint64 xref = w.at();
    w.put(crossReferences(offsets, generations, l.trailer) + "startxref\n" +
          QByteArray::number(xref) + "\n%%EOF\n");
}

} // namespace platform::print
