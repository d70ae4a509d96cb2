/*
 * Finds filters by scanning the shared catalogue, so a filter listed there needs no registration
 * here.
 */
#include "presentation/filters/FilterManager.h"

#include "presentation/filters/FilterCatalog.h"

namespace presentation::filters {

const TFilterClass* TFilterManager::FilterClassByName(const QString& name)
{
    // The first match wins: a later name differing only in case would never be found. The result
    // points into the static catalogue, so callers must not delete it.
    for (const TFilterClass& c : filterCatalog())
        if (c.FilterAttr().Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

std::unique_ptr<TFilter> TFilterManager::FilterByName(const QString& name)
{
    const TFilterClass* c = FilterClassByName(name);
    return c ? std::make_unique<TFilter>(*c) : nullptr;
}

void TFilterManager::FillFiltersInCategory(const QString& category, QStringList& list)
{
    for (const TFilterClass& c : filterCatalog())
        if (c.category().compare(category, Qt::CaseInsensitive) == 0)
            list << c.FilterAttr().Name;
}

} // namespace presentation::filters
