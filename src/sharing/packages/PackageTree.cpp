/*
 * Builds a package's file paths from its folder and name, and gives lookups a guard that swaps a
 * table's filter and restores it on leaving scope.
 */
#include "sharing/packages/PackageTree.h"

#include "catalogue/copies/CopyTables.h"
#include "platform/table/ClientDataSet.h"

namespace sharing::packages {

PackageFiles PackageFiles::of(const QString& folder, const QString& name)
{
    const QString base = folder + name;
    return {base + QLatin1String(catalogue::copies::kAlbHdrMember),
            base + QLatin1String(catalogue::copies::kAlbDtlMember),
            base + QLatin1String(catalogue::copies::kSlsHdrMember),
            base + QLatin1String(catalogue::copies::kSlsDtlMember),
            base + QLatin1String(catalogue::copies::kSlsAudMember),
            base + QStringLiteral(".Zip")};
}

// old_ and wasFiltered_ are read in the initialiser list, before the body overwrites the values
// they save.
ScopedFilter::ScopedFilter(platform::TClientDataSet& t, const QString& filter)
    : t_(t), old_(t.Filter()), wasFiltered_(t.Filtered())
{
    t_.SetFilter(filter);
    t_.SetFiltered(true);
}

ScopedFilter::~ScopedFilter()
{
    // An exception leaving a destructor ends the program, hence the catch-all.
    try {
        t_.SetFilter(old_);
        t_.SetFiltered(wasFiltered_);
    } catch (...) {
        // The old text was accepted once; nothing is left to do if it no longer is.
    }
}

} // namespace sharing::packages
