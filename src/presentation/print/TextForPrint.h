#pragma once

// Reading the current file's lines for the text tab, refusing what is not text.

#include <QString>
#include <QStringList>

namespace presentation::print {

// Larger text files are refused: a whole file is held in the view at once.
inline constexpr qint64 kMaxPrintTextBytes = 10 * 1024 * 1024;

struct TextLines {
    QStringList lines;
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// The file's lines (UTF-8, line ends "\n" or "\r\n"); an error instead for a file that cannot
// be read, is over 10 MB or holds a NUL byte (a picture, video or other binary file).
[[nodiscard]] TextLines readTextForPrint(const QString& path);

} // namespace presentation::print
