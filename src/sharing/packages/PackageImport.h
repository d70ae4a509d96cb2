#pragma once

// The import half of packages: listing a package's albums and shows, checking a received
// package, merging it into the catalogue, deleting a package, and unpacking a received zip.

#include "sharing/packages/PackageTree.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace catalogue::copies {
struct CopyTables;
}

namespace sharing::packages {

// The package names of a folder: its sub-folders, trimmed, sorted; with zips, also the names of
// "PKG….Zip" files there that have no folder yet.
QStringList packageNames(const QString& folder, bool withZips = false);

struct Listing {
    std::vector<TopEntry> entries;
    QString alreadyPresent; // the name that stopped the listing, empty when none did
};

// Lists the albums (shows) of a package's member files, binding the copy tables to them
// read-only and checked; stops at the first name inTree already holds.
Listing LoadAlbumPackageTree(catalogue::copies::CopyTables& copies, const PackageFiles& files,
                             const std::function<bool(const QString&)>& inTree);
Listing LoadShowPackageTree(catalogue::copies::CopyTables& copies, const PackageFiles& files,
                            const std::function<bool(const QString&)>& inTree);

// Checks every member that exists: a regular file (not a link) holding the copy layout with
// every text within its width, kinds among P, V, M and T, paths that are bare file names, and
// stored pictures of a sane size. Throws platform::Error naming the member and the fault. The
// copy tables are left bound (read-only) to the members.
void checkPackage(catalogue::copies::CopyTables& copies, const PackageFiles& files);

// The merges, after checkPackage; they change the catalogue tables in memory only.
void AddImporttoAlbums(catalogue::copies::CopyTables& copies, Catalogue& cat, const QString& stamp);
void AddImporttoSldShows(catalogue::copies::CopyTables& copies, Catalogue& cat);

// Checks the package, then merges albums and shows and saves the five catalogue tables, all or
// nothing: a failure puts the tables and their files back as they were before, and a run
// killed meanwhile leaves a record by which the next start puts the files back. Items the
// catalogue already holds (same list, kind, name and path) are not added again, so merging a
// package twice adds nothing twice. A package that fails a check changes nothing.
void mergePackage(catalogue::copies::CopyTables& copies, Catalogue& cat, const PackageFiles& files,
                  const QDateTime& now);

// Removes a package: first releases the copy tables bound to its files, then deletes its six
// files when each is a regular file and removes the folder when it is then empty.
void deletePackage(catalogue::copies::CopyTables& copies, const QString& parent,
                   const QString& name);

// When parent + name is no folder yet but parent + name + ".Zip" is a file, unpacks the zip's
// five members (nothing else is accepted) into a temporary folder beside it, then renames that
// into a new folder of that name: the folder is there whole or not at all.
// Returns true when it unpacked. Throws platform::Error.
bool unpackReceivedPackage(const QString& parent, const QString& name);

} // namespace sharing::packages
