#pragma once

// The entries of the export and import trees as values: what each entry shows and where its row
// is, so the windows only draw them and the package writers and merges never guess.

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {
class TClientDataSet;
}

namespace sharing::packages {

enum class EntryKind { Album = 1, Show = 2, Sound = 3 }; // an item is 1 and a slide 2, as its top

struct Entry {
    QString caption;
    QString tag; // top: the album or show name; below: the row's Path
    int id = -1;
    EntryKind kind = EntryKind::Album;
    // Empty: the row is in the catalogue. Else the package member file the row was listed from;
    // such an entry is exported and previewed from that file's row, never from the catalogue.
    QString source;
    QByteArray picture; // the row's stored picture (items and slides), for the entry's icon
};

struct TopEntry {
    Entry entry;
    std::vector<Entry> children;
};

// The catalogue tables a package reads or writes; the show tables open.
struct Catalogue {
    platform::TClientDataSet& items;
    platform::TClientDataSet& headers;
    platform::TClientDataSet& showHeaders;
    platform::TClientDataSet& slides;
    platform::TClientDataSet& sounds;
};

// A package's member files in its folder: folder + name + "_ALBHDR.cds" and so on.
struct PackageFiles {
    QString albHdr, albDtl, slsHdr, slsDtl, slsAud, zip;
    // folder ends with the delimiter.
    static PackageFiles of(const QString& folder, const QString& name);
};

// Sets a table's filter, switched on, for the life of the guard and puts back the filter and
// switch it had after, on every path: a lookup sees only its rows whether or not another window
// left filtering on, and never leaves that window's view of the table changed.
class ScopedFilter {
public:
    ScopedFilter(platform::TClientDataSet& t, const QString& filter);
    ~ScopedFilter();
    ScopedFilter(const ScopedFilter&) = delete;
    ScopedFilter& operator=(const ScopedFilter&) = delete;

private:
    platform::TClientDataSet& t_;
    QString old_;
    bool wasFiltered_;
};

} // namespace sharing::packages
