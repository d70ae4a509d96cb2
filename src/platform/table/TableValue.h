#pragma once

// Values held by table rows, one kind per field type, and the conversions between what callers
// pass (text, numbers, dates, pictures, variants) and what a field stores.

#include "platform/table/ClientDataSet.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <variant>

namespace platform::detail {

// A picture that is in the bound file but not read yet: rows loaded from their own file fetch
// picture bytes on first access, so opening a table does not read every picture.
struct PictureNotLoaded {
    bool operator==(const PictureNotLoaded&) const = default;
};

// Integer, LargeInt and AutoInc hold qint64; String and Memo QString; Graphic PNG bytes (or
// PictureNotLoaded until fetched).
using Value = std::variant<std::monostate, QString, qint64, double, bool, QDateTime, QByteArray,
                           PictureNotLoaded>;

inline bool isNull(const Value& v)
{
    return std::holds_alternative<std::monostate>(v);
}
inline bool isNotLoaded(const Value& v)
{
    return std::holds_alternative<PictureNotLoaded>(v);
}

constexpr int kMaxFields = 1000;
constexpr int kMaxStringSize = 65535;

QString typeName(FieldType t);
std::optional<FieldType> typeFromName(const QString& name);
// Declared SQL type of a field's column in a table file.
QString sqlTypeOf(FieldType t);
bool isText(FieldType t);

// Throws TableError for an empty, duplicate (case-insensitive) or unusable name, a String
// without a sane size, or too many fields.
void checkFieldDefs(const std::vector<TFieldDef>& defs);
bool sameNameAndType(const TFieldDef& a, const TFieldDef& b);
// Position of a field by name (case-insensitive), or -1.
int fieldPosition(const std::vector<TFieldDef>& defs, const QString& name);
// Positions of the fields of a ";"-joined list; throws TableError naming an unknown field.
std::vector<int> fieldPositions(const std::vector<TFieldDef>& defs, const QString& names);

// Cuts text to at most size UTF-16 units at a character (grapheme) boundary.
QString cutText(const QString& text, int size);
bool isPng(const QByteArray& bytes);

// Conversions into a field's kind. Strings are cut to the field size; anything that does not fit
// the kind throws TableError naming the field.
Value valueFromText(const TFieldDef& def, const QString& text);
Value valueFromInteger(const TFieldDef& def, qint64 v);
Value valueFromFloat(const TFieldDef& def, double v);
Value valueFromBoolean(const TFieldDef& def, bool v);
Value valueFromDateTime(const TFieldDef& def, const QDateTime& v);
Value valueFromBytes(const TFieldDef& def, const QByteArray& v);
Value valueFromVariant(const TFieldDef& def, const QVariant& v);

// Readings of a stored value; null reads as empty text, 0, false or an invalid date-time.
QString textOf(const TFieldDef& def, const Value& v);
qint64 integerOf(const TFieldDef& def, const Value& v, qint64 min, qint64 max);
double floatOf(const TFieldDef& def, const Value& v);
bool booleanOf(const TFieldDef& def, const Value& v);
QDateTime dateTimeOf(const TFieldDef& def, const Value& v);
QByteArray bytesOf(const TFieldDef& def, const Value& v);
QVariant variantOf(const Value& v);

// Index order: null first, text case-insensitively with a case-sensitive tie-break.
int compareValues(const Value& a, const Value& b);
// Equality used by filters and Locate; null text equals empty text.
bool sameValue(const Value& stored, const Value& wanted);

// Date-times are stored as UTC text with milliseconds.
QString dateTimeToStorage(const QDateTime& v);
std::optional<QDateTime> dateTimeFromStorage(const QString& text);

[[noreturn]] void throwError(const QString& message);

} // namespace platform::detail
