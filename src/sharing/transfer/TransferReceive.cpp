/*
 * Sorts received streams by name, builds the names they are sent under, and puts a received file
 * where the merges look for it. A "File" name carries the kind letter as its fifth character, and
 * storeReceivedFile picks the album or show file name by it. The receive folder holds one transfer
 * at a time, since storing one removes the last.
 */
#include "sharing/transfer/Transfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sharing::transfer {

Received kindOfName(const QString& name)
{
    if (name.startsWith(QLatin1String("Media")))
        return Received::Ignored;
    if (name.startsWith(QLatin1String("File")))
        return Received::File;
    if (name.startsWith(QLatin1String("Picture")))
        return Received::Picture;
    return Received::Ignored;
}

QString fileResourceName(QChar kind, const QString& name, const QString& peerText)
{
    return QStringLiteral("File") + kind + name + QStringLiteral("^|^") + peerText;
}

QString pictureResourceName(const QString& peerText, const QString& fileName)
{
    return QStringLiteral("Picture") + peerText + QLatin1Char('|') + fileName;
}

// "TransferALB.cds" has 15 characters, and the three from position 8 are "ALB", giving 'A'. The
// length test keeps the start position from turning negative; a shorter path gives 'S'.
QChar kindLetterOf(const QString& transferPath)
{
    return transferPath.size() >= 7 &&
                   transferPath.mid(transferPath.size() - 7, 3) == QLatin1String("ALB")
               ? QLatin1Char('A')
               : QLatin1Char('S');
}

QString receiveQuestion(const QString& rest)
{
    QString shown;
    // Non-printing characters become spaces, so a name cannot break the question over several
    // lines.
    for (const QChar c : rest.left(150))
        shown += c.isPrint() ? c : QLatin1Char(' ');
    return QStringLiteral("Do You want to Add this Photo Album or Slide Show ") + shown +
           QStringLiteral(" just Sent ?");
}

Stored storeReceivedFile(const QString& name, const QString& spoolPath,
                         const QString& receiveFolder, catalogue::copies::CopyTables& copies)
{
    Stored s;
    // The name must begin with "File", which is cut off unchecked: "FileATrip" gives rest "ATrip",
    // kind letter included, and kind 'A'.
    s.rest = name.mid(4);
    s.kind = s.rest.isEmpty() ? QChar() : s.rest.at(0);
    if (s.kind != QLatin1Char('A') && s.kind != QLatin1Char('S')) {
        QFile::remove(spoolPath);
        s.error = QStringLiteral("A transfer of an unknown kind was dropped.");
        return s;
    }
    const QDir dir(receiveFolder);
    // The last transfer's files go first; the copy tables let go of them without writing.
    catalogue::copies::release(copies.ClientDataSet7);
    catalogue::copies::release(copies.ClientDataSet8);
    for (const char* old : {catalogue::copies::kTransferSlsZip, catalogue::copies::kTransferAlbFile,
                            catalogue::copies::kTransferSlsFile}) {
        const QFileInfo info(dir.filePath(QString::fromLatin1(old)));
        // The link test catches a link whose target is gone, for which isFile is false.
        if (info.isFile() || info.isSymLink())
            QFile::remove(info.filePath());
    }
    s.path = dir.filePath(QString::fromLatin1(s.kind == QLatin1Char('A')
                                                  ? catalogue::copies::kTransferAlbFile
                                                  : catalogue::copies::kTransferSlsZip));
    // A folder of this name survives the loop above and ends up here. The path is set even on
    // failure, so callers must look at error first.
    if (QFileInfo(s.path).exists() || !QFile::rename(spoolPath, s.path)) {
        s.error = QStringLiteral("The received file could not be written to \"%1\".").arg(s.path);
        QFile::remove(spoolPath);
    }
    return s;
}

} // namespace sharing::transfer
