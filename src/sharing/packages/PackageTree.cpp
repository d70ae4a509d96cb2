#include "sharing/packages/PackageTree.h"

#include "platform/table/ClientDataSet.h"
#include "sharing/copies/CopyTables.h"

namespace sharing::packages {

PackageFiles PackageFiles::of(const QString& folder, const QString& name)
{
    const QString base = folder + name;
    return {
        base + QLatin1String(copies::kAlbHdrMember), base + QLatin1String(copies::kAlbDtlMember),
        base + QLatin1String(copies::kSlsHdrMember), base + QLatin1String(copies::kSlsDtlMember),
        base + QLatin1String(copies::kSlsAudMember), base + QStringLiteral(".Zip")};
}

ScopedFilter::ScopedFilter(platform::TClientDataSet& t, const QString& filter)
    : t_(t), old_(t.Filter())
{
    t_.SetFilter(filter);
}

ScopedFilter::~ScopedFilter()
{
    try {
        t_.SetFilter(old_);
    } catch (...) {
        // The old text was accepted once; nothing is left to do if it no longer is.
    }
}

} // namespace sharing::packages
