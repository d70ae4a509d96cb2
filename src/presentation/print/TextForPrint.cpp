/*
 * Reads a file whole, within a size limit, and splits it into lines for the text tab. Each refusal
 * returns early with no lines and a message naming the file without its folder, so a caller checks
 * ok() before using the lines.
 */
#include "presentation/print/TextForPrint.h"

#include <QFile>
#include <QFileInfo>

namespace presentation::print {

TextLines readTextForPrint(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("Cannot read the file \"%1\".").arg(name)};
    if (f.size() > kMaxPrintTextBytes)
        return {
            {},
            QStringLiteral("\"%1\" is larger than 10 MB and is not printed as text.").arg(name)};
    // One byte above the limit is asked for, so a file that grew after the size check still shows
    // up as too large.
    const QByteArray bytes = f.read(kMaxPrintTextBytes + 1);
    if (bytes.size() > kMaxPrintTextBytes)
        return {
            {},
            QStringLiteral("\"%1\" is larger than 10 MB and is not printed as text.").arg(name)};
    if (bytes.contains('\0'))
        return {{},
                QStringLiteral("\"%1\" is not a text file and is not printed as text.").arg(name)};
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "", and the last is dropped; an empty file thus gives no
    // lines at all.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line end starts no line
    return {lines, {}};
}

} // namespace presentation::print
