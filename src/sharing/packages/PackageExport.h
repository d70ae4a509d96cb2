#pragma once

// The export half of packages: entries for an album or a slide show of the catalogue, the
// package writers, creating a package folder with its members and its zip.

#include "sharing/packages/PackageTree.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace catalogue::copies {
struct CopyTables;
}

namespace sharing::packages {

// The album's entry and one entry per photo item in the item table's order; the album's ID is
// its header's, or -1. nullopt when the album has no photo items and no header.
std::optional<TopEntry> albumEntries(Catalogue& cat, const QString& album);
// The show's entry, one entry per slide and one for its first sound (by path).
std::optional<TopEntry> showEntries(Catalogue& cat, const QString& show);

// The package writers of one creation. Each member's copy table is bound to its file by its
// opener when the first writer needs it and appended to after; close() writes them all.
class PackageWriter {
public:
    PackageWriter(catalogue::copies::CopyTables& copies, Catalogue& cat);
    ~PackageWriter();
    void ExportAlbumHeader(const QString& member, const Entry& album);
    void ExportAlbumItems(const QString& member, const TopEntry& album);
    void ExportShowHeader(const QString& member, const Entry& show);
    void ExportShowSlides(const QString& slideMember, const QString& soundMember,
                          const TopEntry& show);
    // Closes every copy table written, which writes what is pending. Throws on a failed write.
    void close();

private:
    platform::TClientDataSet& bind(int table, const QString& member);
    // The row of an entry, current in the table returned: the catalogue's, or the package file's
    // it was listed from. nullptr when it is gone.
    platform::TClientDataSet* rowOf(const Entry& e, platform::TClientDataSet& catalogueTable,
                                    int copyTable);

    catalogue::copies::CopyTables& copies_;
    Catalogue& cat_;
    bool bound_[5] = {false, false, false, false, false};
    std::map<QString, std::unique_ptr<platform::TClientDataSet>> sources_;
};

// Creates the package: its folder under exportFolder (ending with the delimiter; a folder of
// that name already there is refused), its members from the tree's entries, then its zip.
// Throws platform::Error; the copy tables are released on every path.
void createPackage(catalogue::copies::CopyTables& copies, Catalogue& cat,
                   const QString& exportFolder, const QString& name,
                   const std::vector<TopEntry>& tree);

// Writes the package zip: the members that exist in member order, deflated, under bare names.
void ZipPackage(const QString& folder, const QString& name);

} // namespace sharing::packages
