#pragma once

// The layout of a finished PDF file as Qt's PDF writer makes it: a header, objects one after
// another, one cross-reference table and its trailer. Enough to copy the objects to a new file,
// replace some of them and write the table again; no object is parsed beyond its dictionary.

#include <QByteArray>

#include <vector>

namespace platform::print {

// An object's number and generation and its bytes in the file, up to the next object.
struct ObjectSpan {
    int number = 0;
    int generation = 0;
    qint64 begin = 0, end = 0;
};

// The objects in file order, the trailer and where the cross-reference table starts.
struct PdfLayout {
    std::vector<ObjectSpan> objects; // by offset
    int size = 0;                    // the trailer's /Size
    qint64 xrefAt = 0;
    QByteArray trailer; // from "trailer" up to "startxref"
};

// Reads the objects and their extents from the cross-reference table. Throws PrintError, saying
// what is wrong, when the file is not laid out so (damaged or cut short).
PdfLayout readPdfLayout(const QByteArray& pdf);

// The number after key ("/Width") in an object's dictionary text, or -1.
int dictionaryNumber(const QByteArray& dictionary, const QByteArray& key);

// A new cross-reference table for objects 0 to offsets.size() - 1 (an offset below 0: a free
// entry) and trailer with its /Size set to match. Throws PrintError when trailer has no /Size.
QByteArray crossReferences(const std::vector<qint64>& offsets, const std::vector<int>& generations,
                           QByteArray trailer);

// Throws PrintError: "The PDF file could not be finished: <what>."
[[noreturn]] void pdfLayoutError(const char* what);

} // namespace platform::print
