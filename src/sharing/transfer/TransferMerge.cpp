/*
 * Checks a received album or show and merges it into the catalogue tables and, for a show, into a
 * folder of its own. Both merges bind a copy table to the received file, walk its rows once to
 * refuse bad ones, and only then walk them again to write. A show's zip is first unpacked into a
 * staging folder, which takes the place of the show's folder between the two walks. Target tables
 * have their filter cleared while rows are located, and are saved after their rows are posted.
 */
#include "sharing/transfer/Transfer.h"

#include "catalogue/tables/MediaTables.h"
#include "platform/os/Temporaries.h"
#include "platform/zip/Zip.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <optional>

namespace sharing::transfer {

using platform::TableError;
using platform::TClientDataSet;

namespace {

constexpr int kPathWidth = 200; // Path of items, slides and sounds

// Ends the merge by exception, so a refusal made before the first write leaves the tables as they
// were. A new check belongs before that point.
[[noreturn]] void refuse(const QString& what)
{
    throw TableError(
        QStringLiteral("The received transfer was not added: %1").arg(what).toStdString());
}

// Shows every row while a merge locates and writes, and puts the user's view back afterwards.
class WholeTable {
public:
    // The initialisers must read the view before the body changes it. Each merge keeps this object
    // in a block that also holds SaveToFile, so the user's view returns only after the save.
    WholeTable(TClientDataSet& t, const QString& index)
        : t_(t), filter_(t.Filter()), filtered_(t.Filtered()), index_(t.IndexFieldNames())
    {
        t_.SetFilter(QString());
        t_.SetIndexFieldNames(index);
    }
    ~WholeTable()
    {
        // This may run while another exception unwinds, when a second one leaving the destructor
        // would end the program.
        try {
            t_.SetIndexFieldNames(index_);
            t_.SetFilter(filter_);
            t_.SetFiltered(filtered_);
        } catch (const std::exception&) {
            // the merge's own outcome matters more than the view
        }
    }
    WholeTable(const WholeTable&) = delete;
    WholeTable& operator=(const WholeTable&) = delete;

private:
    TClientDataSet& t_;
    QString filter_;
    bool filtered_;
    QString index_;
};

// A null picture passes; any other must show a readable size. The decoded size is taken as width x
// height x 4 bytes: 8192 x 8192 gives 268435456, exactly kMaxPicturePeakBytes, and passes, while
// 8192 x 8193 is refused. An unreadable size gives peak 0, which the same test refuses.
void checkPicture(const TClientDataSet& c, int row)
{
    auto& field = const_cast<TClientDataSet&>(c).FieldByName(QStringLiteral("Image"));
    if (field.IsNull())
        return;
    const QByteArray bytes = field.AsBytes();
    // The header alone tells the size; a picture without a readable one is not a picture.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Widening the width first takes the product out of int: 40000 x 40000 x 4 is 6400000000, past
    // the 32-bit limit.
    const qint64 peak = size.isValid() ? qint64(size.width()) * size.height() * 4 : 0;
    if (bytes.size() > kMaxPictureBytes || peak <= 0 || peak > kMaxPicturePeakBytes)
        refuse(QStringLiteral("the picture of row %1 is not a picture within the limits").arg(row));
}

// The folder must be the one later put before the name, with its final slash, since the width is
// tested on the joined text: a folder of 190 characters leaves room for a name of 10, and 11 is
// refused.
void checkBareName(const QString& name, int row, const QString& folder)
{
    if (!platform::zip::isBareName(name))
        refuse(QStringLiteral("row %1 names \"%2\", not a bare file name")
                   .arg(row)
                   .arg(name.left(60)));
    if ((folder + name).size() > kPathWidth)
        refuse(QStringLiteral("row %1's path would be longer than %2 characters")
                   .arg(row)
                   .arg(kPathWidth));
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Reads at most 1 MiB. The empty piece after the last newline is dropped, but blank lines inside
// stay for the caller to skip: "a.mp3\r\n\r\n" gives "a.mp3" and one empty line.
QStringList readList(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("its list of sounds cannot be read"));
    QStringList lines = QString::fromUtf8(f.read(1 << 20)).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

} // namespace

AlbumMerge MergeReceivedAlbum(TClientDataSet& items, TClientDataSet& headers,
                              catalogue::copies::CopyTables& copies, const QString& receiveFolder,
                              const QDateTime& now)
{
    const QString folder = withSlash(receiveFolder);
    TClientDataSet& c = copies.ClientDataSet7;
    catalogue::copies::bindOutsideCopy(c,
                                       folder + QLatin1String(catalogue::copies::kTransferAlbFile),
                                       QString::fromLatin1(catalogue::copies::kAlbItemIndex));
    struct Release {
        TClientDataSet& t;
        ~Release() { catalogue::copies::release(t); }
    } release{c};
    // Locals are destroyed in reverse order: reset goes first, while c is still bound, then
    // release lets go of the file, on every return and throw.
    catalogue::copies::FilterReset reset(c);
    // A filter left on c could hide rows from the checks below.
    c.SetFilter(QString());

    AlbumMerge result;
    int row = 0;
    for (c.First(); !c.Eof(); c.Next()) {
        ++row;
        if (c.FieldByName(QStringLiteral("RecordType")).AsString().trimmed() != QLatin1String("P"))
            refuse(QStringLiteral("row %1 is not a photo").arg(row));
        const QString album = c.FieldByName(QStringLiteral("LinkName")).AsString();
        // The first row sets the album for the rest; row > 1 keeps it from being compared with the
        // empty starting value. Names must match exactly, spaces included, as nothing is trimmed
        // here.
        if (album.isEmpty() || (row > 1 && album != result.album))
            refuse(QStringLiteral("its rows do not belong to one album"));
        result.album = album;
        checkBareName(c.FieldByName(QStringLiteral("Path")).AsString(), row, folder);
        checkPicture(c, row);
    }
    // Leaves before the header step, so an empty copy creates no empty album.
    if (row == 0)
        return result;

    {
        WholeTable view(items, QStringLiteral("RecordType;MediaList;Name;Path"));
        for (c.First(); !c.Eof(); c.Next()) {
            // The bare name joined to the receive folder is both the key looked up and the value
            // stored. With folder /r/ and Path a.jpg, the user's own row for /home/a.jpg does not
            // match /r/a.jpg and is left alone.
            const QString path = folder + c.FieldByName(QStringLiteral("Path")).AsString();
            const QString kind = c.FieldByName(QStringLiteral("RecordType")).AsString().trimmed();
            const QString name = c.FieldByName(QStringLiteral("Name")).AsString();
            // Only rows an earlier merge wrote (their Path in the receive folder) are updated.
            if (items.Locate(QStringLiteral("RecordType;MediaList;Name;Path"),
                             QVariantList{kind, result.album, name, path}))
                items.Edit();
            else
                items.Append();
            items.FieldByName(QStringLiteral("MediaList")).SetAsString(result.album);
            items.FieldByName(QStringLiteral("RecordType")).SetAsString(kind);
            items.FieldByName(QStringLiteral("Path")).SetAsString(path);
            items.FieldByName(QStringLiteral("IconPath")).SetAsString(path);
            items.FieldByName(QStringLiteral("Group")).SetAsString(QStringLiteral("Family"));
            // Name is among the copied fields, so the stored row matches the key located above
            // when the same album arrives again.
            for (const char* f : {"Name", "Description", "Priority", "Type", "SearchWord",
                                  "Comments", "Image", "LastUpdated"})
                items.FieldByName(QString::fromLatin1(f))
                    .Assign(c.FieldByName(QString::fromLatin1(f)));
            items.Post();
            ++result.items;
        }
        items.SaveToFile();
    }
    // The loop left c past its end; the header's kind and description need a current row, and the
    // last one supplies them.
    c.Last();
    {
        WholeTable view(headers, QStringLiteral("MediaList"));
        const QString kind = c.FieldByName(QStringLiteral("RecordType")).AsString().trimmed();
        if (headers.Locate(QStringLiteral("MediaType;MediaList"), QVariantList{kind, result.album}))
            headers.Edit();
        else
            headers.Append();
        headers.FieldByName(QStringLiteral("MediaList")).SetAsString(result.album);
        headers.FieldByName(QStringLiteral("MediaType")).SetAsString(kind);
        headers.FieldByName(QStringLiteral("MediaListDesc"))
            .SetAsString(c.FieldByName(QStringLiteral("Description")).AsString());
        headers.FieldByName(QStringLiteral("DateCreated")).SetAsDateTime(now);
        headers.Post();
        headers.SaveToFile();
    }
    return result;
}

// Makes a folder name of at most 49 characters: 40 of the show's name, a dash and 8 hex digits.
// Other than letters, digits, spaces and dashes, characters become "_", so "a/b.c" starts "a_b_c-"
// and adds no folder level. The hash covers the whole trimmed name, to tell apart "a/b" and "a_b",
// or names alike in their first 40 characters. Changing the scheme would stop a repeated transfer
// from finding its earlier folder and sound rows.
QString showFolderFor(const QString& receiveFolder, const QString& show)
{
    QString safe;
    for (const QChar ch : show.trimmed().left(40))
        safe += ch.isLetterOrNumber() || ch == QLatin1Char(' ') || ch == QLatin1Char('-')
                    ? ch
                    : QLatin1Char('_');
    const QByteArray hash =
        QCryptographicHash::hash(show.trimmed().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(8);
    return withSlash(receiveFolder) + QStringLiteral("Shows/") + safe + QLatin1Char('-') +
           QString::fromLatin1(hash);
}

ShowMerge MergeReceivedShow(const QString& rest, TClientDataSet& slides, TClientDataSet& sounds,
                            TClientDataSet& headers, catalogue::copies::CopyTables& copies,
                            const QString& receiveFolder, const QDateTime& now)
{
    const QString folder = withSlash(receiveFolder);
    const QString cds = QString::fromLatin1(catalogue::copies::kTransferSlsFile);
    const QString list = QString::fromLatin1(catalogue::copies::kTransferSlsList);
    // An optional, because the folder must outlive the try block that turns its failure into a
    // refusal. Declared before release, it is also destroyed after c has let go of the table file.
    std::optional<platform::os::TemporaryFolder> staging;
    try {
        staging.emplace(folder + QStringLiteral("show"));
    } catch (const platform::Error& e) {
        refuse(QString::fromUtf8(e.what()));
    }
    platform::zip::ReadLimits limits;
    // This predicate turns down only the zip's own name; other unlisted entries are refused once
    // the list has been read.
    limits.allowed = [](const QString& n) {
        return n != QLatin1String(catalogue::copies::kTransferSlsZip);
    };
    const QStringList entries = platform::zip::extractAll(
        folder + QLatin1String(catalogue::copies::kTransferSlsZip), staging->path(), limits);
    if (!entries.contains(cds) || !entries.contains(list))
        refuse(QStringLiteral("the show zip lacks its table or its list"));

    // The sounds the list names; a line naming a folder is skipped, a listed file must be there.
    QStringList soundNames;
    for (const QString& line : readList(QDir(staging->path()).filePath(list))) {
        if (line.isEmpty() || !platform::zip::isBareName(line) || line == cds || line == list)
            continue;
        if (!entries.contains(line))
            refuse(QStringLiteral("the sound \"%1\" it lists is missing").arg(line.left(60)));
        // A sound listed twice gets one row in the sound table.
        if (!soundNames.contains(line))
            soundNames << line;
    }
    // A line skipped above is not in soundNames, so an entry of that name is refused here.
    for (const QString& e : entries)
        if (e != cds && e != list && !soundNames.contains(e))
            refuse(QStringLiteral("the show zip holds \"%1\", which its list does not name")
                       .arg(e.left(60)));

    TClientDataSet& c = copies.ClientDataSet8;
    catalogue::copies::bindOutsideCopy(c, QDir(staging->path()).filePath(cds),
                                       QString::fromLatin1(catalogue::copies::kSlideIndex));
    struct Release {
        TClientDataSet& t;
        ~Release() { catalogue::copies::release(t); }
    } release{c};
    catalogue::copies::FilterReset reset(c);
    c.SetFilter(QString());

    ShowMerge result;
    int row = 0;
    for (c.First(); !c.Eof(); c.Next()) {
        ++row;
        const QString name = c.FieldByName(QStringLiteral("Name")).AsString().trimmed();
        if (name.isEmpty() || (row > 1 && name != result.show))
            refuse(QStringLiteral("its slides do not belong to one show"));
        result.show = name;
        const QString path = c.FieldByName(QStringLiteral("Path")).AsString();
        if (!path.isEmpty())
            checkBareName(path, row, folder);
        checkPicture(c, row);
    }
    // Unlike an empty album copy, an empty show is refused, before the folder of an earlier
    // transfer is touched.
    if (row == 0)
        refuse(QStringLiteral("the show has no slides"));
    // Sounds will live in showFolder, so their width is tested against that longer path, and
    // before the move, while a refusal still changes nothing.
    const QString showFolder = showFolderFor(folder, result.show);
    for (const QString& s : soundNames)
        checkBareName(s, 0, withSlash(showFolder));

    // Every check passed: the show's files take the place of its earlier ones.
    QDir().mkpath(folder + QStringLiteral("Shows"));
    // The old folder is renamed, not deleted, so the catch block can put it back if the move
    // fails; it is removed only once the new one stands. On a show's first transfer nothing is set
    // aside, and the removal finds no folder.
    const QString aside = platform::os::temporaryPathFor(showFolder);
    if (QFileInfo::exists(showFolder) && !QDir().rename(showFolder, aside))
        refuse(QStringLiteral("the folder \"%1\" cannot be replaced").arg(showFolder));
    try {
        staging->moveTo(showFolder, 0700);
    } catch (const platform::Error&) {
        QDir().rename(aside, showFolder);
        refuse(QStringLiteral("the folder \"%1\" cannot be written").arg(showFolder));
    }
    QDir(aside).removeRecursively();

    {
        WholeTable view(slides, QStringLiteral("Name;Path"));
        for (c.First(); !c.Eof(); c.Next()) {
            const QString path = folder + c.FieldByName(QStringLiteral("Path")).AsString();
            if (slides.Locate(
                    QStringLiteral("Name;Path"),
                    QVariantList{c.FieldByName(QStringLiteral("Name")).AsString().trimmed(), path}))
                slides.Edit();
            else
                slides.Append();
            // Copied by position, so both tables need the same column order. Column 0 is left out
            // and keeps the target's own value; the table with fewer columns sets the end.
            for (int i = 1; i < c.FieldCount() && i < slides.FieldCount(); ++i)
                slides.Fields(i).Assign(c.Fields(i));
            // Must follow the loop, which has just copied the sender's column 2 here; this
            // replaces it with the path in the receive folder.
            slides.Fields(2).SetAsString(path);
            slides.Post();
            ++result.slides;
        }
        slides.SaveToFile();
    }
    c.Last();
    {
        WholeTable view(headers, QStringLiteral("Name"));
        // Only a show without a header gets one. An existing row keeps its description, icon and
        // display settings, whatever arrives.
        if (!headers.Locate(QStringLiteral("Name"),
                            c.FieldByName(QStringLiteral("Name")).AsString())) {
            headers.Append();
            headers.FieldByName(QStringLiteral("Name"))
                .SetAsString(c.FieldByName(QStringLiteral("Name")).AsString());
            headers.FieldByName(QStringLiteral("Description")).SetAsString(rest);
            headers.FieldByName(QStringLiteral("IconPath"))
                .SetAsString(folder + c.FieldByName(QStringLiteral("Path")).AsString());
            headers.FieldByName(QStringLiteral("PcntScreen")).SetAsInteger(50);
            headers.FieldByName(QStringLiteral("BackColor")).SetAsLargeInt(0xFF7FFFD4LL);
            headers.FieldByName(QStringLiteral("InnFrmClr")).SetAsLargeInt(0xFFFFE4C4LL);
            headers.FieldByName(QStringLiteral("OutFrmClr")).SetAsLargeInt(0xFFF0FBFFLL);
            headers.FieldByName(QStringLiteral("GeomDisp")).SetAsInteger(2);
            headers.FieldByName(QStringLiteral("StrtchPhoto")).SetAsBoolean(true);
            headers.FieldByName(QStringLiteral("DateCreated"))
                .SetAsString(catalogue::FlopDate(now));
            headers.Post();
            headers.SaveToFile();
            result.newHeader = true;
        }
    }
    {
        WholeTable view(sounds, QStringLiteral("Name;Path"));
        // soundNames holds no duplicates, so each pass handles a different path. The same show
        // name gives the same showFolder, which lets a repeated transfer edit its earlier rows.
        for (const QString& s : soundNames) {
            const QString path = withSlash(showFolder) + s;
            if (sounds.Locate(QStringLiteral("Name;Path"), QVariantList{result.show, path}))
                sounds.Edit();
            else
                sounds.Append();
            sounds.FieldByName(QStringLiteral("Name")).SetAsString(result.show);
            sounds.FieldByName(QStringLiteral("Path")).SetAsString(path);
            sounds.FieldByName(QStringLiteral("Type")).SetAsString(QStringLiteral("M"));
            sounds.FieldByName(QStringLiteral("LastUpdated")).SetAsString(catalogue::FlopDate(now));
            sounds.Post();
            ++result.sounds;
        }
        sounds.SaveToFile();
    }
    return result;
}

} // namespace sharing::transfer
