#pragma once

// Every filter there is, in one table.

#include "presentation/filters/Filter.h"

#include <vector>

namespace presentation::filters {

const std::vector<TFilterClass>& filterCatalog();

} // namespace presentation::filters
