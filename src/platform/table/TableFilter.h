#pragma once

// Filter texts of the one form tables accept: "[Field] = 'value'" parts joined by " AND ".

#include <QString>

#include <vector>

namespace platform::detail {

struct FilterTerm {
    QString field;
    QString value;
};

// Parses a filter text; an empty text gives no terms. Anything else throws TableError.
std::vector<FilterTerm> parseFilter(const QString& text);

} // namespace platform::detail
