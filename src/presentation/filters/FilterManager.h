#pragma once

// Filters by name. Names match in any case ("EmBoss" finds "Emboss").

#include "presentation/filters/Filter.h"

#include <QStringList>

#include <memory>

namespace presentation::filters {

class TFilterManager {
public:
    // A new filter of that name with its default values, or nullptr for an unknown name.
    static std::unique_ptr<TFilter> FilterByName(const QString& name);
    // The kind of filter of that name, or nullptr for an unknown name.
    static const TFilterClass* FilterClassByName(const QString& name);
    // Appends the names of a category ("Transition") to list, in alphabetical order.
    static void FillFiltersInCategory(const QString& category, QStringList& list);
};

} // namespace presentation::filters
