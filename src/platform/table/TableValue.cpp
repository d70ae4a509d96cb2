/*
 * Turns caller input into the Value a field can hold, reads values back in other kinds, and
 * orders, compares and serialises them. Each incoming conversion takes the field's definition, so
 * one call both picks the variant alternative and enforces the field's limits. Variants are
 * dispatched to the typed converters, and numbers, booleans and dates bound for text fields go on
 * to valueFromText, where strings are cut. The readers look mainly at the alternative held, and
 * failures leave as TableError through throwError. Definitions are expected to pass checkFieldDefs
 * first, because later code indexes and searches by them without checking again.
 */
#include "platform/table/TableValue.h"

#include <QLocale>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>
#include <set>

namespace platform::detail {

namespace {

// Indexed by the numeric value of FieldType, so the order must match the enumerators. typeFromName
// turns an index back into a type, and checkFieldDefs takes the array's length as the limit for
// valid types.
const char* const kTypeNames[] = {"AutoInc", "String",   "Memo",    "Graphic", "DateTime",
                                  "Integer", "LargeInt", "Boolean", "Float"};
const QString kDisplayFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The final Z is a literal character and converts nothing, so a value must already be in UTC when
// it is formatted with this.
const QString kStorageFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ");

// Being noreturn, this and wrongKind may end a function or a switch case that has to return a
// value.
[[noreturn]] void fieldError(const TFieldDef& def, const QString& what)
{
    throwError(QStringLiteral("Field '%1': %2").arg(def.Name, what));
}

[[noreturn]] void wrongKind(const TFieldDef& def, const QString& what)
{
    fieldError(def,
               QStringLiteral("cannot %1 a field of type %2").arg(what, typeName(def.DataType)));
}

bool isIntegral(FieldType t)
{
    return t == FieldType::AutoInc || t == FieldType::Integer || t == FieldType::LargeInt;
}

// LargeInt keeps the full 64 bits; the other integer kinds share the qint64 storage but are held
// to 32. 3000000000 passes for a LargeInt and throws for an Integer.
qint64 checkedRange(const TFieldDef& def, qint64 v)
{
    if (def.DataType != FieldType::LargeInt &&
        (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()))
        fieldError(def, QStringLiteral("%1 does not fit a 32-bit integer").arg(v));
    return v;
}

std::optional<qint64> wholeNumber(double v)
{
    // The finite test comes first to drop NaN and infinities. The 9.0e18 limit lies just under
    // 2^63 (about 9.22e18), so the cast below cannot overflow. 3.0 gives 3, while 3.5 gives
    // nothing.
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 9.0e18)
        return std::nullopt;
    return qint64(v);
}

std::optional<bool> parseBoolean(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    QString t = text.trimmed();
    // A date such as 2024-05-01 fills positions 0 to 9, so a space at 10 is the separator of the
    // display form and becomes the ISO one. Text this code shows can therefore be read back.
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    // Text without a zone is taken as local time already; text with Z or an offset is shifted to
    // local here.
    return dt.toLocalTime();
}

QString numberText(double v)
{
    // Shortest digits that still read back as the same double: 0.1 becomes "0.1", not a long run
    // of decimals.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void throwError(const QString& message)
{
    throw TableError(message.toStdString());
}

// Does no bounds check: t must be one of the named types, which checkFieldDefs establishes for
// definitions.
QString typeName(FieldType t)
{
    return QLatin1String(kTypeNames[int(t)]);
}

std::optional<FieldType> typeFromName(const QString& name)
{
    // The match is exact, case included, unlike the lookup of field names.
    for (int i = 0; i < int(std::size(kTypeNames)); ++i)
        if (name == QLatin1String(kTypeNames[i]))
            return FieldType(i);
    return std::nullopt;
}

QString sqlTypeOf(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::DateTime:
        return QStringLiteral("TEXT");
    case FieldType::Graphic:
        return QStringLiteral("BLOB");
    case FieldType::Float:
        return QStringLiteral("REAL");
    // Booleans share INTEGER with the three integer kinds, so the column type alone does not tell
    // the field type.
    default:
        return QStringLiteral("INTEGER");
    }
}

bool isText(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo;
}

// Stops at the first bad definition. The lookups and conversions below rely on what is established
// here: unique names, known types, and a positive size on each String.
void checkFieldDefs(const std::vector<TFieldDef>& defs)
{
    if (defs.size() > size_t(kMaxFields))
        throwError(
            QStringLiteral("Too many fields: %1 (at most %2)").arg(defs.size()).arg(kMaxFields));
    std::set<QString> seen;
    for (const TFieldDef& def : defs) {
        const QString& n = def.Name;
        // The semicolon is barred because fieldPositions splits its list on it, so a name
        // containing one could not be looked up there.
        const bool badChar = std::any_of(n.begin(), n.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c == QLatin1Char('[') ||
                   c == QLatin1Char(']') || c == QLatin1Char(';') || c == QLatin1Char('"');
        });
        // The lower-case form serves both the reserved-name test and the duplicate test. rowid,
        // oid and _rowid_ are SQLite's own names for a table's row key.
        const QString lower = n.toLower();
        if (n.trimmed() != n || n.isEmpty() || n.size() > 128 || badChar ||
            lower == QLatin1String("rowid") || lower == QLatin1String("oid") ||
            lower == QLatin1String("_rowid_"))
            throwError(QStringLiteral("Unusable field name '%1'").arg(n));
        // insert reports false when the lower-cased name is already present, so "Name" and "NAME"
        // clash, in line with the case-insensitive fieldPosition.
        if (!seen.insert(lower).second)
            throwError(QStringLiteral("Field '%1' is defined twice").arg(n));
        // Must hold before typeName is called for this field, which is why the message gives the
        // name and not the type.
        if (int(def.DataType) < 0 || int(def.DataType) >= int(std::size(kTypeNames)))
            throwError(QStringLiteral("Field '%1' has an unknown type").arg(n));
        const bool sized = def.DataType == FieldType::String;
        // A String needs 1 to kMaxStringSize; all other kinds must leave Size at 0, Memo included.
        if (sized ? (def.Size < 1 || def.Size > kMaxStringSize) : def.Size != 0)
            throwError(QStringLiteral("Field '%1' has an unusable size %2 (a String takes 1 to %3)")
                           .arg(n)
                           .arg(def.Size)
                           .arg(kMaxStringSize));
    }
}

// Size is left out, so String fields of length 10 and 20 with one name count as the same.
bool sameNameAndType(const TFieldDef& a, const TFieldDef& b)
{
    return a.DataType == b.DataType && a.Name.compare(b.Name, Qt::CaseInsensitive) == 0;
}

int fieldPosition(const std::vector<TFieldDef>& defs, const QString& name)
{
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Keeps the order of the list, and repeats too. A blank list gives no positions, but an empty part
// is looked up like a name, so "A;" throws for the part after the separator.
std::vector<int> fieldPositions(const std::vector<TFieldDef>& defs, const QString& names)
{
    std::vector<int> positions;
    if (names.trimmed().isEmpty())
        return positions;
    for (const QString& part : names.split(QLatin1Char(';'))) {
        const int pos = fieldPosition(defs, part.trimmed());
        if (pos < 0)
            throwError(QStringLiteral("field '%1' not found").arg(part.trimmed()));
        positions.push_back(pos);
    }
    return positions;
}

QString cutText(const QString& text, int size)
{
    if (text.size() <= size)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // size may fall inside a character. With "abcd" plus a surrogate pair and size 5, position 5
    // splits the pair, so the finder steps back to 4 and "abcd" remains. If the first character
    // alone is longer than size, the result is empty.
    finder.setPosition(size);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return text.left(std::max<qsizetype>(0, finder.position()));
}

bool isPng(const QByteArray& bytes)
{
    // Compares the eight signature bytes and does not decode the picture.
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

// Text fields keep empty text as text, while blank input to the other kinds becomes null. Graphic
// is refused before the blank test, so even empty text is an error there.
Value valueFromText(const TFieldDef& def, const QString& text)
{
    if (def.DataType == FieldType::String)
        return cutText(text, def.Size);
    if (def.DataType == FieldType::Memo)
        return text;
    if (def.DataType == FieldType::Graphic)
        wrongKind(def, QStringLiteral("store text in"));
    if (text.trimmed().isEmpty())
        return std::monostate{};
    bool ok = false;
    switch (def.DataType) {
    case FieldType::Float: {
        // The C locale expects a decimal point whatever the user's regional settings are. A parsed
        // number still passes through valueFromFloat for its NaN check.
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        if (ok)
            return valueFromFloat(def, v);
        fieldError(def, QStringLiteral("\"%1\" is not a number").arg(text));
    }
    case FieldType::Boolean:
        if (auto b = parseBoolean(text))
            return *b;
        fieldError(def, QStringLiteral("\"%1\" is not True or False").arg(text));
    case FieldType::DateTime:
        // Goes through valueFromDateTime so that typed dates meet the same year limits as passed
        // ones.
        if (auto dt = parseDateTime(text))
            return valueFromDateTime(def, *dt);
        fieldError(def, QStringLiteral("\"%1\" is not a date-time").arg(text));
    // The integer kinds arrive here. Digits beyond 64 bits fail in toLongLong and are reported as
    // not an integer; smaller values may still fail checkedRange.
    default: {
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (ok)
            return checkedRange(def, v);
        fieldError(def, QStringLiteral("\"%1\" is not an integer").arg(text));
    }
    }
}

Value valueFromInteger(const TFieldDef& def, qint64 v)
{
    if (isIntegral(def.DataType))
        return checkedRange(def, v);
    // Above 2^53 a double cannot hold each integer, so large values may be rounded.
    if (def.DataType == FieldType::Float)
        return double(v);
    // The digits are subject to the field size like other text: 12345 in a String of size 3 is
    // stored as "123".
    if (isText(def.DataType))
        return valueFromText(def, QString::number(v));
    wrongKind(def, QStringLiteral("store an integer in"));
}

Value valueFromFloat(const TFieldDef& def, double v)
{
    // Refused for all kinds, since NaN is neither less nor greater than any number and
    // compareValues would call it equal to each of them. Infinity is accepted by Float but fails
    // wholeNumber for integer fields.
    if (std::isnan(v))
        fieldError(def, QStringLiteral("NaN is not a number"));
    if (def.DataType == FieldType::Float)
        return v;
    if (isText(def.DataType))
        return valueFromText(def, numberText(v));
    if (isIntegral(def.DataType)) {
        if (auto n = wholeNumber(v))
            return checkedRange(def, *n);
        fieldError(def, QStringLiteral("%1 is not a whole number").arg(numberText(v)));
    }
    wrongKind(def, QStringLiteral("store a number in"));
}

Value valueFromBoolean(const TFieldDef& def, bool v)
{
    if (def.DataType == FieldType::Boolean)
        return v;
    if (isText(def.DataType))
        return valueFromText(def, v ? QStringLiteral("True") : QStringLiteral("False"));
    wrongKind(def, QStringLiteral("store True or False in"));
}

Value valueFromDateTime(const TFieldDef& def, const QDateTime& v)
{
    // Comes before the kind check, so an invalid date-time gives null for a field of any type.
    if (!v.isValid())
        return std::monostate{};
    if (isText(def.DataType))
        return valueFromText(def, v.toLocalTime().toString(kDisplayFormat));
    if (def.DataType != FieldType::DateTime)
        wrongKind(def, QStringLiteral("store a date-time in"));
    // The years are checked in UTC because that is what dateTimeToStorage writes. A local time
    // late on the last day of 9999 can already be in year 10000 there.
    const QDateTime utc = v.toUTC();
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        fieldError(def, QStringLiteral("the date is outside the years 1 to 9999"));
    return v.toLocalTime();
}

Value valueFromBytes(const TFieldDef& def, const QByteArray& v)
{
    if (def.DataType != FieldType::Graphic)
        wrongKind(def, QStringLiteral("store picture bytes in"));
    // Empty bytes mean no picture and become null, so they skip the PNG test.
    if (v.isEmpty())
        return std::monostate{};
    if (!isPng(v))
        fieldError(def, QStringLiteral("the bytes are not a PNG picture"));
    return v;
}

Value valueFromVariant(const TFieldDef& def, const QVariant& v)
{
    // A variant without a value clears the field whatever its type, before any converter can
    // object.
    if (!v.isValid() || v.isNull())
        return std::monostate{};
    switch (v.typeId()) {
    case QMetaType::QString:
        return valueFromText(def, v.toString());
    case QMetaType::Bool:
        return valueFromBoolean(def, v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return valueFromInteger(def, v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Checked while still unsigned: a value above 2^63 - 1 would turn negative in toLongLong.
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            fieldError(def, QStringLiteral("%1 is too large").arg(v.toULongLong()));
        return valueFromInteger(def, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return valueFromFloat(def, v.toDouble());
    case QMetaType::QDateTime:
        return valueFromDateTime(def, v.toDateTime());
    case QMetaType::QDate:
        // A bare date becomes the first moment of that day in local time.
        return valueFromDateTime(def, v.toDate().startOfDay());
    case QMetaType::QByteArray:
        return valueFromBytes(def, v.toByteArray());
    default:
        fieldError(def, QStringLiteral("cannot store a value of type %1").arg(v.typeName()));
    }
}

// Goes by the alternative held, with def used for the error message. Dates come out without
// milliseconds, so this text is no substitute for dateTimeToStorage.
QString textOf(const TFieldDef& def, const Value& v)
{
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&v))
        return numberText(*d);
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return dt->toLocalTime().toString(kDisplayFormat);
    if (std::holds_alternative<QByteArray>(v))
        wrongKind(def, QStringLiteral("read text from"));
    return {};
}

qint64 integerOf(const TFieldDef& def, const Value& v, qint64 min, qint64 max)
{
    // Null matches no branch that assigns, so it reads as 0. Empty text is not null: it fails to
    // parse and throws.
    qint64 n = 0;
    if (const auto* i = std::get_if<qint64>(&v)) {
        n = *i;
    } else if (const auto* d = std::get_if<double>(&v)) {
        const auto whole = wholeNumber(*d);
        if (!whole)
            fieldError(def, QStringLiteral("%1 is not a whole number").arg(numberText(*d)));
        n = *whole;
    } else if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        n = s->trimmed().toLongLong(&ok);
        if (!ok)
            fieldError(def, QStringLiteral("\"%1\" is not an integer").arg(*s));
    } else if (!isNull(v)) {
        wrongKind(def, QStringLiteral("read an integer from"));
    }
    // The caller's bounds are inclusive and apply to whichever source gave the number.
    if (n < min || n > max)
        fieldError(def, QStringLiteral("%1 does not fit a 32-bit integer").arg(n));
    return n;
}

double floatOf(const TFieldDef& def, const Value& v)
{
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<qint64>(&v))
        return double(*i);
    if (const auto* s = std::get_if<QString>(&v)) {
        bool ok = false;
        const double d = QLocale::c().toDouble(s->trimmed(), &ok);
        if (!ok)
            fieldError(def, QStringLiteral("\"%1\" is not a number").arg(*s));
        return d;
    }
    if (!isNull(v))
        wrongKind(def, QStringLiteral("read a number from"));
    return 0.0;
}

// Text goes through parseBoolean, so "1" reads as true, but a held integer 1 is refused as the
// wrong kind.
bool booleanOf(const TFieldDef& def, const Value& v)
{
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    if (const auto* s = std::get_if<QString>(&v)) {
        if (auto b = parseBoolean(*s))
            return *b;
        fieldError(def, QStringLiteral("\"%1\" is not True or False").arg(*s));
    }
    if (!isNull(v))
        wrongKind(def, QStringLiteral("read True or False from"));
    return false;
}

QDateTime dateTimeOf(const TFieldDef& def, const Value& v)
{
    if (const auto* dt = std::get_if<QDateTime>(&v))
        return *dt;
    if (const auto* s = std::get_if<QString>(&v)) {
        if (auto dt = parseDateTime(*s))
            return *dt;
        fieldError(def, QStringLiteral("\"%1\" is not a date-time").arg(*s));
    }
    if (!isNull(v))
        wrongKind(def, QStringLiteral("read a date-time from"));
    return {};
}

QByteArray bytesOf(const TFieldDef& def, const Value& v)
{
    if (const auto* b = std::get_if<QByteArray>(&v))
        return *b;
    // Unlike the other readers, this one checks the field type even for null: a null Graphic gives
    // empty bytes, while a null Integer throws.
    if (def.DataType != FieldType::Graphic)
        wrongKind(def, QStringLiteral("read picture bytes from"));
    return {};
}

// Null becomes an invalid variant, which valueFromVariant turns back into null. A picture still
// marked as not loaded throws, so its bytes must be fetched before this call.
QVariant variantOf(const Value& v)
{
    return std::visit(
        [](const auto& x) -> QVariant {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, PictureNotLoaded>)
                throwError(QStringLiteral("A picture was read before it was fetched"));
            else if constexpr (std::is_same_v<T, qint64>)
                return QVariant::fromValue<qlonglong>(x);
            else
                return QVariant::fromValue(x);
        },
        v);
}

int compareValues(const Value& a, const Value& b)
{
    // Values of different kinds are ordered by their place in the variant. Past this line both
    // hold the same alternative, so the std::get calls on b cannot throw.
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1; // monostate (null) has index 0
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (const auto* s = std::get_if<QString>(&a)) {
        const QString& t = std::get<QString>(b);
        const int ci = s->compare(t, Qt::CaseInsensitive);
        // Case decides only between texts that are otherwise equal: "abc" against "ABC" gives 0
        // first, then 1, because 'a' has the higher code. Texts differing only in case thus keep a
        // fixed order.
        return ci != 0 ? sign(ci, 0) : sign(s->compare(t, Qt::CaseSensitive), 0);
    }
    if (const auto* i = std::get_if<qint64>(&a))
        return sign(*i, std::get<qint64>(b));
    if (const auto* d = std::get_if<double>(&a))
        return sign(*d, std::get<double>(b));
    if (const auto* f = std::get_if<bool>(&a))
        return sign(int(*f), int(std::get<bool>(b)));
    // Compared as instants, so the time zone each value carries does not matter.
    if (const auto* t = std::get_if<QDateTime>(&a))
        return sign(t->toMSecsSinceEpoch(), std::get<QDateTime>(b).toMSecsSinceEpoch());
    if (const auto* y = std::get_if<QByteArray>(&a))
        return sign(y->compare(std::get<QByteArray>(b)), 0);
    return 0;
}

bool sameValue(const Value& stored, const Value& wanted)
{
    const auto* s = std::get_if<QString>(&stored);
    const auto* w = std::get_if<QString>(&wanted);
    // The null checks matter because a non-text value is also replaced by empty text here: without
    // them a stored 5 would equal a wanted "". Case counts, so "abc" and "ABC" differ although
    // they sort side by side.
    if (s || w)
        return (s ? *s : QString()) == (w ? *w : QString()) && (isNull(stored) || s) &&
               (isNull(wanted) || w);
    // Variant equality needs the same alternative, so integer 5 does not equal double 5.0.
    return stored == wanted;
}

QString dateTimeToStorage(const QDateTime& v)
{
    // Shifting to UTC first makes the literal Z true: 10:00 at two hours ahead of UTC is written
    // as 08:00:00.000Z.
    return v.toUTC().toString(kStorageFormat);
}

std::optional<QDateTime> dateTimeFromStorage(const QString& text)
{
    // Without the Z the parser would take the text as local time and yield a different instant, so
    // such text is rejected.
    if (!text.endsWith(QLatin1Char('Z')))
        return std::nullopt;
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toLocalTime();
}

} // namespace platform::detail
