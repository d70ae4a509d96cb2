/*
 * Lists packages, loads their trees, checks and merges them into the catalogue, deletes them and
 * unpacks received zips. Package files are read through the shared copy tables, which bindMember
 * attaches to a member or releases when it is absent, so later code tests Active() to learn what
 * the package holds. mergePackage first lets checkPackage go through the rows of all present
 * members, then saves the catalogue tables, and only then runs the two AddImportto methods. These
 * open nothing themselves: they read the copy tables as checkPackage left them bound. A failure in
 * the merge rolls the files back and reloads the tables.
 */
#include "sharing/packages/PackageImport.h"

#include "catalogue/copies/CopyTables.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/os/Error.h"
#include "platform/os/FileSetChange.h"
#include "platform/os/Temporaries.h"
#include "platform/table/ClientDataSet.h"
#include "platform/zip/Zip.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace sharing::packages {

using platform::FilterText;
using platform::TClientDataSet;
namespace cp = catalogue::copies;

namespace {

// toStdString gives UTF-8, which is why the handlers below turn what() back with fromUtf8 when
// they wrap a message.
[[noreturn]] void fail(const QString& text)
{
    throw platform::Error(text.toStdString());
}

QString str(TClientDataSet& t, const char* field)
{
    return t.FieldByName(QLatin1String(field)).AsString();
}

// Names (lists, shows, kinds) lose only blanks and control characters at their ends: a name
// holding "/" stays whole. Names never become paths here.
QString trimmed(const QString& s)
{
    return cp::trimmedText(s);
}

bool isKind(const QString& letter)
{
    static const QStringList kinds{"P", "V", "M", "T"};
    return kinds.contains(trimmed(letter));
}

// The limit is inclusive and holds for each side: 8192 x 8192 passes, 8193 x 10 is refused.
constexpr int kMaxPictureSide = 8192;

// Returns the text for the error message, or an empty string when the picture may stay. No bytes
// at all counts as no picture and passes.
QString pictureFault(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asks for the dimensions instead of reading the image, so that an oversized picture can be
    // refused without first being decoded in full.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("a stored picture that is not a picture");
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return QStringLiteral("a stored picture of %1 x %2").arg(size.width()).arg(size.height());
    return {};
}

// The separator keeps neighbouring fields apart: without it, list "AB" with kind "C" and list "A"
// with kind "BC" would give the same key.
QString itemKey(const QString& list, const QString& kind, const QString& name, const QString& path)
{
    return QStringList{list, kind, name, path}.join(QChar(0x1f));
}

// How many items of the catalogue each list, kind, name and path has, for the given lists.
QHash<QString, int> itemCounts(TClientDataSet& items, const QSet<QString>& lists)
{
    QHash<QString, int> counts;
    // The field is looked up once; the reference follows the table's current row, so AsString()
    // gives a new value after each Next().
    platform::TField& list = items.FieldByName(QStringLiteral("MediaList"));
    for (items.First(); !items.Eof(); items.Next())
        if (const QString l = list.AsString(); lists.contains(l))
            ++counts[itemKey(l, str(items, "RecordType"), str(items, "Name"), str(items, "Path"))];
    return counts;
}

// lstat looks at the path itself and does not follow a link, so a symbolic link to a regular file
// gives false.
bool regularFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Binds a copy table read-only to a member that exists, refusing links and anything else that
// is not a regular file; false when the member is absent.
bool bindMember(TClientDataSet& t, const QString& path, const char* index)
{
    const QFileInfo fi(path);
    // exists() follows links and is false for a link whose target is gone. The second test sends
    // such a link on to the refusal below instead of letting it pass as an absent member.
    if (!fi.exists() && !fi.isSymLink()) {
        cp::release(t);
        return false;
    }
    if (!regularFile(path))
        fail(QStringLiteral("The package member \"%1\" is not a plain file.").arg(fi.fileName()));
    cp::bindOutsideCopy(t, path, QLatin1String(index));
    return true;
}

// Sets the filter only when there is one, so that a header or member table is walked over all its
// rows.
void requireEmptyFilter(TClientDataSet& t)
{
    if (!t.Filter().isEmpty())
        t.SetFilter(QString());
}

// The source is the member file the row was read from. Together with the ID it lets an export find
// the row again, so it must be the path of the table passed in.
Entry rowEntry(TClientDataSet& t, const QString& caption, EntryKind kind, const QString& source,
               bool picture)
{
    return {caption,
            str(t, "Path"),
            t.FieldByName(QStringLiteral("ID")).AsInteger(),
            kind,
            source,
            picture ? t.FieldByName(QStringLiteral("Image")).AsBytes() : QByteArray()};
}

// The tables as their files hold them again, without the merge's rows.
void reloadAfterRollBack(const std::vector<TClientDataSet*>& tables)
{
    // Needs the files to be rolled back already, as it reads them. A table that fails to reload is
    // only logged, so the others still get their turn and the caller can pass on the error that
    // started the rollback.
    for (TClientDataSet* t : tables) {
        try {
            if (QFileInfo::exists(t->FileName()))
                t->LoadFromFile(t->FileName());
            else
                t->CreateDataSet();
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
    }
}

} // namespace

// Folder names come first and zips are added only when no folder has the name, so PKG12 with both
// a folder and PKG12.Zip is listed once. The zips were appended at the end, hence the final sort.
QStringList packageNames(const QString& folder, bool withZips)
{
    QStringList names;
    const QDir dir(folder);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        names << trimmed(sub);
    if (withZips) {
        for (const QString& zip :
             dir.entryList({QStringLiteral("PKG*.Zip")}, QDir::Files, QDir::Name)) {
            // Cuts off the four characters of ".Zip".
            const QString name = zip.chopped(4);
            if (!names.contains(name))
                names << name;
        }
    }
    names.sort();
    return names;
}

// Stops at the first list that inTree knows and reports it in alreadyPresent; entries built before
// it stay in the result. Without a header member the listing is empty, even if there are items.
Listing LoadAlbumPackageTree(cp::CopyTables& copies, const PackageFiles& files,
                             const std::function<bool(const QString&)>& inTree)
{
    Listing out;
    TClientDataSet& headers = copies.ClientDataSet9;
    TClientDataSet& items = copies.ClientDataSet7;
    if (!bindMember(headers, files.albHdr, cp::kAlbHeaderIndex))
        return out;
    // The result is not needed: when the item member is absent the table is released, and the
    // Active() test in the loop leaves the albums without children.
    bindMember(items, files.albDtl, cp::kAlbItemIndex);
    cp::FilterReset reset(items);
    for (headers.First(); !headers.Eof(); headers.Next()) {
        const QString list = str(headers, "MediaList");
        if (inTree(list)) {
            out.alreadyPresent = list;
            break;
        }
        TopEntry top;
        top.entry = {list,
                     list,
                     headers.FieldByName(QStringLiteral("ID")).AsInteger(),
                     EntryKind::Album,
                     files.albHdr,
                     {}};
        if (items.Active()) {
            // Items are tied to their album by LinkName, the field in which the export stored the
            // list name.
            items.SetFilter(FilterText(QStringLiteral("LinkName"), trimmed(list)));
            for (items.First(); !items.Eof(); items.Next())
                top.children.push_back(rowEntry(
                    items, str(items, "Name") + QStringLiteral(" - ") + str(items, "LastUpdated"),
                    EntryKind::Album, files.albDtl, true));
        }
        out.entries.push_back(std::move(top));
    }
    return out;
}

// Works like the album loader, with two child tables. Slides come before sounds under a show, and
// all matching sounds are listed, not just the first as for a show of the catalogue. Sounds carry
// no picture.
Listing LoadShowPackageTree(cp::CopyTables& copies, const PackageFiles& files,
                            const std::function<bool(const QString&)>& inTree)
{
    Listing out;
    TClientDataSet& headers = copies.ClientDataSet10;
    TClientDataSet& slides = copies.ClientDataSet8;
    TClientDataSet& sounds = copies.ClientDataSet11;
    if (!bindMember(headers, files.slsHdr, cp::kShowHeaderIndex))
        return out;
    bindMember(slides, files.slsDtl, cp::kSlideIndex);
    bindMember(sounds, files.slsAud, cp::kSoundIndex);
    // The resets are created after binding and live to the end of the method, so the per-show
    // filters are also dropped when the loop breaks off or throws.
    cp::FilterReset resetSlides(slides), resetSounds(sounds), resetHeaders(headers);
    requireEmptyFilter(headers);
    for (headers.First(); !headers.Eof(); headers.Next()) {
        const QString show = str(headers, "Name");
        if (inTree(show)) {
            out.alreadyPresent = show;
            break;
        }
        TopEntry top;
        top.entry = {show,
                     show,
                     headers.FieldByName(QStringLiteral("ID")).AsInteger(),
                     EntryKind::Show,
                     files.slsHdr,
                     {}};
        const QString filter = catalogue::showFilter(trimmed(show));
        if (slides.Active()) {
            slides.SetFilter(filter);
            for (slides.First(); !slides.Eof(); slides.Next())
                top.children.push_back(rowEntry(slides,
                                                str(slides, "Path") + QStringLiteral(" - ") +
                                                    str(slides, "LastUpdated"),
                                                EntryKind::Show, files.slsDtl, true));
        }
        if (sounds.Active()) {
            sounds.SetFilter(filter);
            for (sounds.First(); !sounds.Eof(); sounds.Next())
                top.children.push_back(rowEntry(sounds,
                                                cp::reducedPath(str(sounds, "Path")) +
                                                    QStringLiteral(" - ") +
                                                    str(sounds, "LastUpdated"),
                                                EntryKind::Sound, files.slsAud, false));
        }
        out.entries.push_back(std::move(top));
    }
    return out;
}

// Throws at the first bad row, before the catalogue is touched, so a fault in the last member
// still prevents the whole merge. Present members stay bound afterwards, and the merge methods
// rely on that.
void checkPackage(cp::CopyTables& copies, const PackageFiles& files)
{
    struct Member {
        TClientDataSet& table;
        const QString& path;
        const char* index;
        const char* kindField; // nullptr: no kind
        bool pathField, picture;
    };
    // The flags say which checks a member gets. Header rows have no file path or picture to test,
    // and the show members have no kind.
    const Member members[] = {
        {copies.ClientDataSet9, files.albHdr, cp::kAlbHeaderIndex, "MediaType", false, false},
        {copies.ClientDataSet7, files.albDtl, cp::kAlbItemIndex, "RecordType", true, true},
        {copies.ClientDataSet10, files.slsHdr, cp::kShowHeaderIndex, nullptr, false, false},
        {copies.ClientDataSet8, files.slsDtl, cp::kSlideIndex, nullptr, true, true},
        {copies.ClientDataSet11, files.slsAud, cp::kSoundIndex, nullptr, true, false},
    };
    for (const Member& m : members) {
        // Taken before the try block because both the handler and the row messages need it.
        const QString name = QFileInfo(m.path).fileName();
        try {
            if (!bindMember(m.table, m.path, m.index))
                continue;
        } catch (const platform::Error& e) {
            fail(QStringLiteral("The package member %1 cannot be used: %2")
                     .arg(name, QString::fromUtf8(e.what())));
        }
        cp::FilterReset reset(m.table);
        requireEmptyFilter(m.table);
        int row = 0;
        for (m.table.First(); !m.table.Eof(); m.table.Next()) {
            // Rows are counted from 1 in the order the index gives, so the number in a message is
            // not the row's ID.
            ++row;
            const auto bad = [&](const QString& what) {
                fail(QStringLiteral("The package member %1 has %2 in row %3; nothing was merged.")
                         .arg(name, what)
                         .arg(row));
            };
            // The offending text is shortened in the messages, to 20 characters here and 60 for a
            // path, since it comes from the package and can be long.
            if (m.kindField && !isKind(str(m.table, m.kindField)))
                bad(QStringLiteral("the kind \"%1\"").arg(str(m.table, m.kindField).left(20)));
            if (m.pathField && !platform::zip::isBareName(str(m.table, "Path")))
                bad(QStringLiteral("the path \"%1\", which is not a bare file name")
                        .arg(str(m.table, "Path").left(60)));
            if (m.picture)
                if (const QString f =
                        pictureFault(m.table.FieldByName(QStringLiteral("Image")).AsBytes());
                    !f.isEmpty())
                    bad(f);
        }
    }
}

// Header rows are updated when type and list exist already, but items are only added: one that
// matches in list, kind, name and path keeps the catalogue's description and picture. Expects the
// tables bound by checkPackage.
void AddImporttoAlbums(cp::CopyTables& copies, Catalogue& cat, const QString& stamp)
{
    TClientDataSet& hdr = copies.ClientDataSet9;
    TClientDataSet& items = copies.ClientDataSet7;
    if (!hdr.Active())
        return;
    cp::FilterReset reset(items);
    ScopedFilter allItems(cat.items, QString());
    QSet<QString> lists;
    // The list names are gathered in a first pass so that itemCounts can go through the catalogue
    // once, instead of once per album.
    for (hdr.First(); !hdr.Eof(); hdr.Next())
        lists.insert(trimmed(str(hdr, "MediaList")));
    QHash<QString, int> present = itemCounts(cat.items, lists);
    for (hdr.First(); !hdr.Eof(); hdr.Next()) {
        const QString type = trimmed(str(hdr, "MediaType"));
        const QString list = str(hdr, "MediaList");
        if (cat.headers.Locate(QStringLiteral("MediaType;MediaList"), QVariantList{type, list}))
            cat.headers.Edit();
        else
            cat.headers.Append();
        // Starts at 1 so that the header keeps the catalogue's own ID; the one from the package
        // belongs to another table.
        for (int i = 1; i < cat.headers.FieldCount(); ++i)
            cat.headers.Fields(i).Assign(hdr.Fields(i));
        // The loop has just copied the package's text with any blanks around it. The trimmed type
        // is written over it because Locate searches for that form, and a repeated merge has to
        // find this row.
        cat.headers.FieldByName(QStringLiteral("MediaType")).SetAsString(type);
        cat.headers.Post();
        if (!items.Active())
            continue;
        items.SetFilter(FilterText(
            {{QStringLiteral("RecordType"), type}, {QStringLiteral("LinkName"), trimmed(list)}}));
        for (items.First(); !items.Eof(); items.Next()) {
            // An item merged before (the same package again, or one cut off) is not added twice.
            int& same = present[itemKey(str(items, "LinkName"), trimmed(str(items, "RecordType")),
                                        str(items, "Name"), str(items, "Path"))];
            // Counting keeps genuine duplicates. If the catalogue has an item once and the package
            // twice, the first row lowers 1 to 0 and is skipped, and the second finds 0 and is
            // added. Merging again starts from 2 and adds nothing. An unknown key starts at 0.
            if (same > 0) {
                --same;
                continue;
            }
            cat.items.Append();
            auto set = [&](const char* field, const QString& v) {
                cat.items.FieldByName(QLatin1String(field)).SetAsString(v);
            };
            set("MediaList", str(items, "LinkName"));
            set("RecordType", trimmed(str(items, "RecordType")));
            for (const char* f : {"Name", "Description", "Priority", "Type", "Comments"})
                set(f, str(items, f));
            cat.items.FieldByName(QStringLiteral("Image"))
                .Assign(items.FieldByName(QStringLiteral("Image")));
            set("Path", str(items, "Path"));
            set("IconPath", str(items, "Path"));
            set("Group", QStringLiteral("Import"));
            set("LastUpdated", stamp);
            cat.items.Post();
        }
    }
}

// Unlike album items, existing slides and sounds are overwritten, so merging a package again
// refreshes them. The catalogue's filters are cleared for the duration, because a row hidden from
// Locate would be appended a second time.
void AddImporttoSldShows(cp::CopyTables& copies, Catalogue& cat)
{
    TClientDataSet& hdr = copies.ClientDataSet10;
    TClientDataSet& slides = copies.ClientDataSet8;
    TClientDataSet& sounds = copies.ClientDataSet11;
    if (!hdr.Active())
        return;
    cp::FilterReset resetSlides(slides), resetSounds(sounds);
    ScopedFilter allHeaders(cat.showHeaders, QString());
    ScopedFilter allSlides(cat.slides, QString());
    ScopedFilter allSounds(cat.sounds, QString());
    const auto mergeRows = [](TClientDataSet& from, TClientDataSet& into, const QString& show) {
        if (!from.Active())
            return;
        from.SetFilter(catalogue::showFilter(show));
        for (from.First(); !from.Eof(); from.Next()) {
            const QString path = trimmed(str(from, "Path"));
            // Show and path together identify a row. Two package rows with the same path in one
            // show therefore end as one, holding the values of the later.
            if (into.Locate(QStringLiteral("Name;Path"), QVariantList{show, path}))
                into.Edit();
            else
                into.Append();
            // The ID at position 0 is not copied: an edited row keeps its own, and the package's
            // could clash with another row's.
            for (int i = 1; i < into.FieldCount() && i < from.FieldCount(); ++i)
                into.Fields(i).Assign(from.Fields(i));
            into.Post();
        }
    };
    for (hdr.First(); !hdr.Eof(); hdr.Next()) {
        const QString show = trimmed(str(hdr, "Name"));
        if (cat.showHeaders.Locate(QStringLiteral("Name"), show))
            cat.showHeaders.Edit();
        else
            cat.showHeaders.Append();
        for (int i = 1; i < cat.showHeaders.FieldCount(); ++i)
            cat.showHeaders.Fields(i).Assign(hdr.Fields(i));
        cat.showHeaders.Post();
        mergeRows(slides, cat.slides, show);
        mergeRows(sounds, cat.sounds, show);
    }
}

// All or nothing across the five catalogue tables. The check comes first, so a refused package
// causes no save and no rollback.
void mergePackage(cp::CopyTables& copies, Catalogue& cat, const PackageFiles& files,
                  const QDateTime& now)
{
    checkPackage(copies, files);
    const std::vector<TClientDataSet*> tables{&cat.headers, &cat.items, &cat.showHeaders,
                                              &cat.slides, &cat.sounds};
    // What the tables hold now reaches their files first: that is the state a failure or a
    // crash during the merge goes back to.
    QStringList paths;
    for (TClientDataSet* t : tables) {
        t->SaveToFile();
        paths << t->FileName();
    }
    // Must be created after the saves above and before the first merged row, so that it covers the
    // files in the state to go back to.
    platform::os::FileSetChange change(QFileInfo(cat.items.FileName()).absolutePath(), paths);
    try {
        AddImporttoAlbums(copies, cat, catalogue::localeDateTime(now));
        AddImporttoSldShows(copies, cat);
        for (TClientDataSet* t : tables)
            t->SaveToFile();
        // Inside the try block, so a commit that throws is rolled back like a failed merge or
        // save.
        change.commit();
    } catch (...) {
        // The files go back first, because the reload takes the tables' rows from them. The
        // original exception is then passed on unchanged.
        change.rollBack();
        reloadAfterRollBack(tables);
        throw;
    }
}

// The parent must end with the delimiter. Files other than the known members and the zip are not
// touched; if there are some, the folder stays, as rmdir removes only an empty one.
void deletePackage(cp::CopyTables& copies, const QString& parent, const QString& name)
{
    if (!platform::zip::isBareName(name))
        fail(QStringLiteral("\"%1\" does not name a package.").arg(name));
    const QString folder = parent + name;
    for (TClientDataSet* t :
         {&copies.ClientDataSet7, &copies.ClientDataSet8, &copies.ClientDataSet9,
          &copies.ClientDataSet10, &copies.ClientDataSet11})
        if (t->FileName().startsWith(folder + QLatin1Char('/')))
            cp::release(*t);
    // A link in place of the folder is left as it is, so nothing is deleted in the directory it
    // points to.
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        return;
    const PackageFiles f = PackageFiles::of(folder + QLatin1Char('/'), name);
    for (const QString& path : {f.zip, f.slsHdr, f.slsDtl, f.slsAud, f.albHdr, f.albDtl})
        if (regularFile(path))
            ::unlink(QFile::encodeName(path).constData());
    ::rmdir(QFile::encodeName(folder).constData()); // only when empty
}

// Returns true only when it unpacked something. An existing folder wins over the zip and is never
// overwritten, so calling this again for an opened package changes nothing.
bool unpackReceivedPackage(const QString& parent, const QString& name)
{
    if (!platform::zip::isBareName(name))
        fail(QStringLiteral("\"%1\" does not name a package.").arg(name));
    const QString folder = parent + name;
    const QString zip = folder + QStringLiteral(".Zip");
    if (QFileInfo::exists(folder) || !regularFile(zip))
        return false;
    platform::zip::ReadLimits limits;
    // One entry for each possible member. An entry may unpack to 512 MiB and all of them together
    // to 1 GiB, so two entries of full size already use up the total.
    limits.maxEntries = 5;
    limits.maxEntryBytes = qint64(512) << 20;
    limits.maxTotalBytes = qint64(1) << 30;
    // Built without a folder, so that the names can be compared directly with the entry names in
    // the zip.
    const PackageFiles f = PackageFiles::of(QString(), name);
    const QStringList allowed{f.albHdr, f.albDtl, f.slsHdr, f.slsDtl, f.slsAud};
    limits.allowed = [allowed](const QString& entry) { return allowed.contains(entry); };
    // Unpacked beside the package folder and renamed into place whole: a run killed meanwhile
    // leaves no package folder (the next Open unpacks again), only a temporary for the start.
    try {
        platform::os::TemporaryFolder stage(folder);
        platform::zip::extractAll(zip, stage.path(), limits);
        // Comes last, so the package folder appears under its own name only after extractAll has
        // returned without an error.
        stage.moveTo(folder);
    } catch (const platform::Error& e) {
        fail(QStringLiteral("The package %1 cannot be opened: %2")
                 .arg(zip, QString::fromUtf8(e.what())));
    }
    return true;
}

} // namespace sharing::packages
