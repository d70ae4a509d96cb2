/*
 * Writes one album or one slide show from the catalogue into the export folder as files ready to
 * send. Both builders filter the source table by title, clear away the last send's file, copy the
 * rows into a newly opened transfer table, then save and close it. An album is sent as that table
 * file alone. For a show, BuildTransferZip then packs the table file from disk with the sounds and
 * a list of their names, so the table must be saved and closed first. The filters stay set on the
 * caller's tables afterwards.
 */
#include "sharing/transfer/Transfer.h"

#include "platform/os/AtomicFile.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace sharing::transfer {

using platform::TClientDataSet;

namespace {

QString inFolder(const QString& folder, const char* name)
{
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// A file left by the last send; a folder in its place is an error the user must see.
void removeOld(const QString& path)
{
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder also answers true. The second test lets such a
    // link through to be removed as a link, with its target left alone.
    if (info.isDir() && !info.isSymLink())
        throw platform::os::FileError(
            platform::os::fileErrorText(QStringLiteral("Cannot replace"), path,
                                        QStringLiteral("A folder is in the way"))
                .toStdString());
    // exists() is false for a link whose target is gone, so isSymLink() is asked as well. Nothing
    // at the path is no error.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
        throw platform::os::FileError(
            platform::os::fileErrorText(QStringLiteral("Cannot remove"), path,
                                        QStringLiteral("It could not be removed"))
                .toStdString());
}

// "song.mp3", then "song (2).mp3", "song (3).mp3"... for names already in the zip.
QString uniqueName(const QString& name, const QSet<QString>& used)
{
    if (!used.contains(name))
        return name;
    const QFileInfo info(name);
    // Only the last suffix is split off: "a.b.mp3" becomes "a.b (2).mp3", and "song" without a
    // suffix becomes "song (2)".
    const QString stem = info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (!used.contains(candidate))
            return candidate;
    }
}

} // namespace

QString buildAlbumTransfer(TClientDataSet& items, catalogue::copies::CopyTables& copies,
                           const QString& exportFolder, const QString& album)
{
    items.SetFilter(platform::FilterText({{QStringLiteral("RecordType"), QStringLiteral("P")},
                                          {QStringLiteral("MediaList"), album}}));
    items.SetFiltered(true);
    items.First();
    const QString path = inFolder(exportFolder, catalogue::copies::kTransferAlbFile);
    removeOld(path);
    catalogue::copies::OpenTransferAlbFile(copies, path);
    TClientDataSet& c = copies.ClientDataSet7;
    for (items.First(); !items.Eof(); items.Next()) {
        c.Append();
        for (const char* f : {"RecordType", "Name", "Description", "Type", "SearchWord", "Comments",
                              "Image", "LastUpdated"})
            c.FieldByName(QString::fromLatin1(f)).Assign(items.FieldByName(QString::fromLatin1(f)));
        c.FieldByName(QStringLiteral("Path"))
            .SetAsString(catalogue::copies::reducedPath(
                items.FieldByName(QStringLiteral("Path")).AsString()));
        // The album title changes column here: it is read from MediaList and travels in LinkName.
        c.FieldByName(QStringLiteral("LinkName"))
            .SetAsString(items.FieldByName(QStringLiteral("MediaList")).AsString());
        c.Post();
    }
    c.SaveToFile();
    c.Close();
    return path;
}

QString buildShowTransfer(TClientDataSet& slides, TClientDataSet& sounds,
                          catalogue::copies::CopyTables& copies, const QString& exportFolder,
                          const QString& show)
{
    slides.SetFilter(platform::FilterText(QStringLiteral("Name"), show));
    slides.SetFiltered(true);
    const QString path = inFolder(exportFolder, catalogue::copies::kTransferSlsFile);
    removeOld(path);
    catalogue::copies::OpenTransferSlsFile(copies, path);
    TClientDataSet& c = copies.ClientDataSet8;
    for (slides.First(); !slides.Eof(); slides.Next()) {
        c.Append();
        // Columns are matched by position, so both tables must keep the same order. Column 0 is
        // skipped and the shorter table sets the end: with 9 columns here and 8 in slides, i runs
        // from 1 to 7. Column 2 is the path; a null in another column is left as Append made it.
        for (int i = 1; i < c.FieldCount() && i < slides.FieldCount(); ++i) {
            if (i == 2)
                c.Fields(i).SetAsString(
                    catalogue::copies::reducedPath(slides.Fields(i).AsString()));
            else if (!slides.Fields(i).IsNull())
                c.Fields(i).Assign(slides.Fields(i));
        }
        c.Post();
    }
    c.SaveToFile();
    c.Close();
    const QString zip = inFolder(exportFolder, catalogue::copies::kTransferSlsZip);
    BuildTransferZip(sounds, exportFolder, show, zip);
    return zip;
}

void BuildTransferZip(TClientDataSet& sounds, const QString& exportFolder, const QString& show,
                      const QString& zipPath)
{
    platform::zip::ZipWriter zip(zipPath);
    zip.addFile(inFolder(exportFolder, catalogue::copies::kTransferSlsFile));
    sounds.SetFilter(platform::FilterText(QStringLiteral("Name"), show));
    sounds.SetFiltered(true);
    QStringList lines;
    // The names of the transfer's own files count as taken from the start, so a sound with the
    // same name gets a number instead of a second entry under that name.
    QSet<QString> used{QString::fromLatin1(catalogue::copies::kTransferSlsFile),
                       QString::fromLatin1(catalogue::copies::kTransferSlsList),
                       QString::fromLatin1(catalogue::copies::kTransferSlsZip)};
    for (sounds.First(); !sounds.Eof(); sounds.Next()) {
        const QString soundPath = sounds.FieldByName(QStringLiteral("Path")).AsString();
        QString name;
        if (!soundPath.isEmpty()) {
            name = uniqueName(catalogue::copies::reducedPath(soundPath), used);
            zip.addFile(soundPath, name);
            used.insert(name);
        }
        // A row without a sound still adds an empty line, which keeps line n of the list with
        // sound row n. Two sounds that both reduce to "x.mp3" with a silent row between them give
        // "x.mp3", "" and "x (2).mp3".
        lines << name;
    }
    const QString list = inFolder(exportFolder, catalogue::copies::kTransferSlsList);
    // No rows give a file of zero bytes, while one row without a sound gives a single newline, so
    // the two cases stay distinct.
    platform::os::writeFileAtomically(
        list, lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + '\n').toUtf8());
    zip.addFile(list);
    zip.commit();
}

} // namespace sharing::transfer
