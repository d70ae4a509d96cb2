/*
 * Takes a finished PDF apart by its cross-reference table and builds the table for a changed copy.
 * readPdfLayout goes from the last "startxref" back to the table, reads its sections and turns the
 * offsets into byte spans; crossReferences writes table and trailer anew from the offsets in the
 * copy. Input that fails a check in either of them ends in pdfLayoutError, so no partial result is
 * returned.
 */
#include "platform/print/PdfLayout.h"

#include "platform/print/PrintCanvas.h"

#include <algorithm>
#include <cstdio>

namespace platform::print {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

// Splits the text at white space from a given offset on. It keeps a reference, so the bytes must
// outlive it. At the end next() returns an empty word, which nextNumber() refuses, so a table cut
// short ends in an exception.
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
            pdfLayoutError("a number was expected in the cross-reference table");
        return n;
    }
    qint64 at() const { return at_; }

private:
    const QByteArray& pdf_;
    qint64 at_;
};

} // namespace

void pdfLayoutError(const char* what)
{
    throw PrintError(std::string("The PDF file could not be finished: ") + what + ".");
}

PdfLayout readPdfLayout(const QByteArray& pdf)
{
    PdfLayout l;
    const qint64 startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        pdfLayoutError("no cross-reference table");
    l.xrefAt = Tokens(pdf, startxref + 9).nextNumber();
    if (l.xrefAt <= 0 || l.xrefAt >= startxref || pdf.mid(l.xrefAt, 4) != "xref")
        pdfLayoutError("the cross-reference table is not where the file says");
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
        // An entry has at least 18 characters (10 digits, 5 digits, a letter and two spaces), so
        // 1800 bytes cannot hold more than 100 entries; a larger count is refused before the loop.
        if (!ok || first < 0 || count > pdf.size() / 18)
            pdfLayoutError("a damaged cross-reference table");
        for (qint64 i = 0; i < count; ++i) {
            const qint64 offset = t.nextNumber(), generation = t.nextNumber();
            const QByteArray kind = t.next();
            if (kind != "n" && kind != "f")
                pdfLayoutError("a damaged cross-reference entry");
            // Entry 0 heads the list of free entries and is no object; other free entries are
            // passed over too.
            if (kind == "n" && first + i > 0) {
                if (offset <= 0 || offset >= l.xrefAt)
                    pdfLayoutError("an object outside the file");
                l.objects.push_back({int(first + i), int(generation), offset, 0});
            }
        }
    }
    if (l.objects.empty())
        pdfLayoutError("no objects");
    std::sort(l.objects.begin(), l.objects.end(),
              [](const ObjectSpan& a, const ObjectSpan& b) { return a.begin < b.begin; });
    for (size_t i = 0; i < l.objects.size(); ++i) {
        ObjectSpan& o = l.objects[i];
        // The table gives no lengths: an object runs to the start of the next, the last one to the
        // table. Two entries with one offset make an empty span, which is refused below.
        o.end = i + 1 < l.objects.size() ? l.objects[i + 1].begin : l.xrefAt;
        const QByteArray head =
            QByteArray::number(o.number) + ' ' + QByteArray::number(o.generation) + " obj";
        if (o.end <= o.begin || pdf.mid(o.begin, head.size()) != head)
            pdfLayoutError("an object is not where the cross-reference table says");
        // One above the highest number met: objects 1 to 20 give 21.
        l.size = std::max(l.size, o.number + 1);
    }
    return l;
}

int dictionaryNumber(const QByteArray& dictionary, const QByteArray& key)
{
    // The space ends the key, so a longer name beginning with it does not match.
    const qint64 at = dictionary.indexOf(key + ' ');
    if (at < 0)
        return -1;
    bool ok = false;
    const int n = Tokens(dictionary, at + key.size()).next().toInt(&ok);
    return ok ? n : -1;
}

QByteArray crossReferences(const std::vector<qint64>& offsets, const std::vector<int>& generations,
                           QByteArray trailer)
{
    const int size = int(offsets.size());
    QByteArray table = "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    char line[32];
    // Entries have a fixed 20 bytes, counting the space before the line end: offset 1234 becomes
    // "0000001234 00000 n ".
    for (int n = 1; n < size; ++n) {
        if (offsets[size_t(n)] < 0)
            std::snprintf(line, sizeof line, "0000000000 65535 f \n");
        else
            std::snprintf(line, sizeof line, "%010lld %05d n \n", offsets[size_t(n)],
                          generations[size_t(n)]);
        table += line;
    }
    const qint64 sizeAt = trailer.indexOf("/Size ");
    if (sizeAt < 0)
        pdfLayoutError("the trailer has no size");
    const qint64 valueAt = sizeAt + 6;
    qint64 valueEnd = valueAt;
    while (valueEnd < trailer.size() && trailer[valueEnd] >= '0' && trailer[valueEnd] <= '9')
        ++valueEnd;
    // With two objects added, "/Size 21" becomes "/Size 23".
    trailer.replace(valueAt, valueEnd - valueAt, QByteArray::number(size));
    return table + trailer;
}

} // namespace platform::print
