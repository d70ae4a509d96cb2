/*
 * Builds tree entries from the catalogue's albums and shows, and writes a tree out as a package: a
 * folder of member tables and a zip of them. createPackage drives one PackageWriter through the
 * tree, closes it and only then zips, because the zip is made from the member files on disk. The
 * export methods bind the member's copy table, find an entry's row through rowOf, in the catalogue
 * or in the package file it was listed from, and append a copy. The copy tables belong to the
 * caller, and the writer releases them when it is destroyed.
 */
#include "sharing/packages/PackageExport.h"

#include "catalogue/copies/CopyTables.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/os/Error.h"
#include "platform/table/ClientDataSet.h"
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFileInfo>

namespace sharing::packages {

using platform::FilterText;
using platform::TClientDataSet;
namespace cp = catalogue::copies;

namespace {

// The values index bound_ and are walked from AlbHdr to SlsAud, so they must stay contiguous from
// 0. Another member needs a larger bound_ and its own case in the switches, where SlsAud is the
// default.
enum Member { AlbHdr, AlbDtl, SlsHdr, SlsDtl, SlsAud };

// The table numbers do not follow the member order (9, 7, 10, 8, 11). The importer binds the same
// tables to the same members, so a change here has to be made there too.
TClientDataSet& copyTable(cp::CopyTables& c, int member)
{
    switch (member) {
    case AlbHdr:
        return c.ClientDataSet9;
    case AlbDtl:
        return c.ClientDataSet7;
    case SlsHdr:
        return c.ClientDataSet10;
    case SlsDtl:
        return c.ClientDataSet8;
    default:
        return c.ClientDataSet11;
    }
}

// Gives rowOf the field layout for a package file that serves as a source. The cases must pair
// with copyTable, or rows would be read with another member's fields.
std::vector<platform::TFieldDef> layoutOf(int member)
{
    switch (member) {
    case AlbHdr:
        return cp::albumHeaderCopyLayout();
    case AlbDtl:
        return cp::albumItemCopyLayout();
    case SlsHdr:
        return cp::showHeaderCopyLayout();
    case SlsDtl:
        return cp::slideCopyLayout();
    default:
        return cp::soundCopyLayout();
    }
}

// Searches with the filter cleared, so a header hidden by the table's current filter is still
// found. The result -1 means there is no header; callers test for it with id < 0.
int headerId(TClientDataSet& t, const QString& keyField, const QString& name)
{
    ScopedFilter all(t, QString());
    return t.Locate(keyField, name) ? t.FieldByName(QStringLiteral("ID")).AsInteger() : -1;
}

// Fields from position 1 to the last, by position; the copy numbers its own ID.
void copyByPosition(TClientDataSet& from, TClientDataSet& to, bool skipNull = false)
{
    // Position 0 is the ID and is left alone; the table with fewer fields ends the loop. With
    // skipNull a null source field is not assigned, so the target keeps what Append gave it.
    for (int i = 1; i < to.FieldCount() && i < from.FieldCount(); ++i)
        if (!skipNull || !from.Fields(i).IsNull())
            to.Fields(i).Assign(from.Fields(i));
}

} // namespace

// The children get an empty source, which later tells rowOf to look their IDs up in the
// catalogue's item table instead of a package file.
std::optional<TopEntry> albumEntries(Catalogue& cat, const QString& album)
{
    TopEntry top;
    top.entry = {
        album, album, headerId(cat.headers, QStringLiteral("MediaList"), album), EntryKind::Album,
        {},    {}};
    ScopedFilter filter(cat.items, FilterText({{QStringLiteral("RecordType"), QStringLiteral("P")},
                                               {QStringLiteral("MediaList"), album}}));
    for (cat.items.First(); !cat.items.Eof(); cat.items.Next()) {
        const int id = cat.items.FieldByName(QStringLiteral("ID")).AsInteger();
        top.children.push_back(
            {cat.items.FieldByName(QStringLiteral("Name")).AsString() + QStringLiteral(" - ") +
                 cat.items.FieldByName(QStringLiteral("LastUpdated")).AsString(),
             cat.items.FieldByName(QStringLiteral("Path")).AsString(),
             id,
             EntryKind::Album,
             {},
             cat.items.PeekPicture(QStringLiteral("ID"), id, QStringLiteral("Image"))});
    }
    // A header alone is enough for an entry: ID 7 with no photos gives an entry without children,
    // while -1 with no photos gives nullopt.
    if (top.children.empty() && top.entry.id < 0)
        return std::nullopt;
    return top;
}

// Slides and sounds are read in separate blocks with the same filter text, each block limiting its
// ScopedFilter to the one table it reads. The captions show the reduced path, but the entry keeps
// the path as stored.
std::optional<TopEntry> showEntries(Catalogue& cat, const QString& show)
{
    TopEntry top;
    top.entry = {
        show, show, headerId(cat.showHeaders, QStringLiteral("Name"), show), EntryKind::Show,
        {},   {}};
    const QString filter = catalogue::showFilter(show);
    {
        ScopedFilter slides(cat.slides, filter);
        for (cat.slides.First(); !cat.slides.Eof(); cat.slides.Next()) {
            const int id = cat.slides.FieldByName(QStringLiteral("ID")).AsInteger();
            const QString path = cat.slides.FieldByName(QStringLiteral("Path")).AsString();
            top.children.push_back(
                {cp::reducedPath(path) + QStringLiteral(" - ") +
                     cat.slides.FieldByName(QStringLiteral("LastUpdated")).AsString(),
                 path,
                 id,
                 EntryKind::Show,
                 {},
                 cat.slides.PeekPicture(QStringLiteral("ID"), id, QStringLiteral("Image"))});
        }
    }
    {
        ScopedFilter sounds(cat.sounds, filter);
        cat.sounds.First(); // the first by path: one sound per show
        if (!cat.sounds.Eof()) {
            const QString path = cat.sounds.FieldByName(QStringLiteral("Path")).AsString();
            top.children.push_back(
                {cp::reducedPath(path) + QStringLiteral(" - ") +
                     cat.sounds.FieldByName(QStringLiteral("LastUpdated")).AsString(),
                 path,
                 cat.sounds.FieldByName(QStringLiteral("ID")).AsInteger(),
                 EntryKind::Sound,
                 {},
                 {}});
        }
    }
    if (top.children.empty() && top.entry.id < 0)
        return std::nullopt;
    return top;
}

PackageWriter::PackageWriter(cp::CopyTables& copies, Catalogue& cat) : copies_(copies), cat_(cat) {}

// Runs on the error path as well, when an export throws before close(), so the shared copy tables
// do not stay bound to a half-written package.
PackageWriter::~PackageWriter()
{
    for (int m = AlbHdr; m <= SlsAud; ++m)
        cp::release(copyTable(copies_, m)); // after close() there is nothing left to drop
}

// The opener runs once per member. A second album finds bound_ set and gets the same open table,
// so its rows land behind those of the first; the path passed then is ignored.
TClientDataSet& PackageWriter::bind(int member, const QString& path)
{
    if (!bound_[member]) {
        switch (member) {
        case AlbHdr:
            cp::OpenAlbHdrFile(copies_, path);
            break;
        case AlbDtl:
            cp::OpenTransferAlbFile(copies_, path);
            break;
        case SlsHdr:
            cp::OpenSlsHdrFile(copies_, path);
            break;
        case SlsDtl:
            cp::OpenTransferSlsFile(copies_, path);
            break;
        default:
            cp::OpenSlsAudFile(copies_, path);
        }
        // Set only after the opener returned: if it throws, the member does not count as bound and
        // close() leaves it alone.
        bound_[member] = true;
    }
    return copyTable(copies_, member);
}

// An empty source means the catalogue table. Otherwise the package file is opened on first use and
// kept in sources_ under its path, so a hundred items from one file open it once. The pointer
// returned stays valid as long as the writer, and its current row only until the next search in
// that table.
TClientDataSet* PackageWriter::rowOf(const Entry& e, TClientDataSet& catalogueTable, int member)
{
    TClientDataSet* t = &catalogueTable;
    if (!e.source.isEmpty()) {
        auto& source = sources_[e.source];
        if (!source) {
            source = std::make_unique<TClientDataSet>();
            source->SetFieldDefs(layoutOf(member));
            cp::bindOutsideCopy(*source, e.source, QStringLiteral("ID"));
        }
        t = source.get();
    }
    // An ID must be found whatever filter the table has at the moment.
    ScopedFilter all(*t, QString());
    return t->Locate(QStringLiteral("ID"), e.id) ? t : nullptr;
}

// An entry whose row is gone adds nothing and raises no error, but the member has been bound by
// then.
void PackageWriter::ExportAlbumHeader(const QString& member, const Entry& album)
{
    TClientDataSet& out = bind(AlbHdr, member);
    TClientDataSet* from = rowOf(album, cat_.headers, AlbHdr);
    if (!from)
        return;
    out.Append();
    copyByPosition(*from, out);
    out.Post();
    out.SaveToFile();
}

// Copies by field name, not by position as the other exports do, because the list name changes its
// field on the way: MediaList in the catalogue becomes LinkName in the package.
void PackageWriter::ExportAlbumItems(const QString& member, const TopEntry& album)
{
    TClientDataSet& out = bind(AlbDtl, member);
    constexpr int kRowsPerSave = 16;
    int rows = 0;
    for (const Entry& e : album.children) {
        TClientDataSet* from = rowOf(e, cat_.items, AlbDtl);
        if (!from)
            continue;
        const bool copy = !e.source.isEmpty(); // a package row carries the copy's own fields
        out.Append();
        for (const char* f : {"RecordType", "Name", "Description", "Type", "SearchWord", "Comments",
                              "Image", "LastUpdated"})
            out.FieldByName(QLatin1String(f)).Assign(from->FieldByName(QLatin1String(f)));
        // Only the reduced path goes into the package; the importer refuses rows whose Path is not
        // a bare file name.
        out.FieldByName(QStringLiteral("Path"))
            .SetAsString(cp::reducedPath(from->FieldByName(QStringLiteral("Path")).AsString()));
        out.FieldByName(QStringLiteral("LinkName"))
            .SetAsString(
                from->FieldByName(copy ? QStringLiteral("LinkName") : QStringLiteral("MediaList"))
                    .AsString());
        out.Post();
        // Saved rows hand their pictures back to the file: a big album is never held whole.
        if (++rows % kRowsPerSave == 0)
            out.SaveToFile();
    }
    // Writes the last, incomplete batch. With 40 rows the loop saves after 16 and 32, and this
    // call writes the remaining 8.
    out.SaveToFile();
}

void PackageWriter::ExportShowHeader(const QString& member, const Entry& show)
{
    TClientDataSet& out = bind(SlsHdr, member);
    TClientDataSet* from = rowOf(show, cat_.showHeaders, SlsHdr);
    if (!from)
        return;
    out.Append();
    copyByPosition(*from, out);
    out.Post();
    out.SaveToFile();
}

// Binds both members before the loop, even for a show without sound. The kind of each child
// decides its table: Sound goes to the sounds, anything else to the slides.
void PackageWriter::ExportShowSlides(const QString& slideMember, const QString& soundMember,
                                     const TopEntry& show)
{
    TClientDataSet& slides = bind(SlsDtl, slideMember);
    TClientDataSet& sounds = bind(SlsAud, soundMember);
    for (const Entry& e : show.children) {
        const bool slide = e.kind != EntryKind::Sound;
        TClientDataSet& out = slide ? slides : sounds;
        TClientDataSet* from = rowOf(e, slide ? cat_.slides : cat_.sounds, slide ? SlsDtl : SlsAud);
        if (!from)
            continue;
        out.Append();
        // Null fields are skipped here, unlike in the header exports. Path is among the fields
        // copied, so the reduced path has to be set after this call.
        copyByPosition(*from, out, true);
        out.FieldByName(QStringLiteral("Path"))
            .SetAsString(cp::reducedPath(from->FieldByName(QStringLiteral("Path")).AsString()));
        out.Post();
    }
    slides.SaveToFile();
    sounds.SaveToFile();
}

// Kept apart from the destructor so that a failed write can reach the caller as an exception.
// Members never bound are passed over.
void PackageWriter::close()
{
    for (int m = AlbHdr; m <= SlsAud; ++m)
        if (bound_[m] && copyTable(copies_, m).Active())
            copyTable(copies_, m).Close();
}

void createPackage(cp::CopyTables& copies, Catalogue& cat, const QString& exportFolder,
                   const QString& name, const std::vector<TopEntry>& tree)
{
    // Checked before the name becomes part of a path, so a name with a folder in it cannot lead
    // out of exportFolder.
    if (!platform::zip::isBareName(name))
        throw platform::Error(
            QStringLiteral("\"%1\" cannot name a package.").arg(name).toStdString());
    const QString folder = exportFolder + name;
    if (QFileInfo::exists(folder))
        throw platform::Error(QStringLiteral("A package named %1 already exists; wait a moment "
                                             "and create it again.")
                                  .arg(name)
                                  .toStdString());
    // mkdir makes one level only, so exportFolder itself must exist already.
    if (!QDir().mkdir(folder))
        throw platform::Error(
            QStringLiteral("The package folder \"%1\" cannot be made.").arg(folder).toStdString());
    const PackageFiles files = PackageFiles::of(folder + QLatin1Char('/'), name);
    {
        PackageWriter writer(copies, cat);
        for (const TopEntry& top : tree) {
            if (top.entry.kind == EntryKind::Album) {
                writer.ExportAlbumHeader(files.albHdr, top.entry);
                writer.ExportAlbumItems(files.albDtl, top);
            } else {
                writer.ExportShowHeader(files.slsHdr, top.entry);
                writer.ExportShowSlides(files.slsDtl, files.slsAud, top);
            }
        }
        // Pending rows must be in the files before ZipPackage reads them, and a failed write must
        // stop the creation here, before there is a zip.
        writer.close();
    }
    ZipPackage(folder + QLatin1Char('/'), name);
}

// The folder must end with the delimiter. Absent members are left out: a tree of albums alone
// never binds the show members. The zip is finished by commit(), after the last member was added.
void ZipPackage(const QString& folder, const QString& name)
{
    const PackageFiles files = PackageFiles::of(folder, name);
    platform::zip::ZipWriter zip(files.zip);
    for (const QString& member :
         {files.albHdr, files.albDtl, files.slsHdr, files.slsDtl, files.slsAud})
        if (QFileInfo(member).isFile())
            zip.addFile(member);
    zip.commit();
}

} // namespace sharing::packages
