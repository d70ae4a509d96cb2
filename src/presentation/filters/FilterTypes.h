#pragma once

// What a filter is made of: its parameters in their fixed order, and the one error type every
// filter failure reaches callers as.

#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace presentation::filters {

enum class TFilterValueType { Float, Point, Bitmap };

// One parameter. Float values hold doubles; Point values hold a QPointF in picture-relative
// coordinates ((0, 0) top left, (1, 1) bottom right); Bitmap values have no default or range.
struct TFilterValueRec {
    QString Name;
    TFilterValueType ValueType;
    QVariant Default;
    QVariant Min;
    QVariant Max;
};

// A filter's description: its name and its parameters, which callers pick by position.
struct TFilterRec {
    QString Name;
    std::vector<TFilterValueRec> Values;
};

// Any refusal or failure of a filter: unknown parameter, not a number, missing or too large
// picture, not enough memory, a transition without its target.
class FilterError : public std::runtime_error {
public:
    explicit FilterError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace presentation::filters
