// Field access: values of the current row (or of the row being inserted or edited) read and
// written in each access kind; pictures are PNG bytes decoded only when read.

#include "platform/table/InterlacedPng.h"
#include "platform/table/TableImpl.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <limits>

namespace platform {

using namespace detail;

namespace {

// Quality 85 is zlib level 1 in Qt's PNG writer: lossless, fast, somewhat larger files.
constexpr int kPngQuality = 85;

[[noreturn]] void cannotStore(const TFieldDef& def, const QString& why)
{
    throwError(QStringLiteral("Field '%1': the picture cannot be stored: %2").arg(def.Name, why));
}

// The depth picks the encoder: up to 8 bits a channel goes to the interlaced writer, deeper
// pictures to Qt's writer so that no bits are lost. Either way an encoding failure is thrown with
// the field's name, so an empty array is not stored in place of a picture.
QByteArray encodePng(const TFieldDef& def, const QImage& image)
{
    if (!deeperThan8Bits(image)) {
        QString why;
        QByteArray bytes = writeInterlacedPng(image, &why);
        if (bytes.isEmpty())
            cannotStore(def, why);
        return bytes;
    }
    // Qt writes 16 bits a channel.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(kPngQuality);
    if (!writer.write(image))
        cannotStore(def, writer.errorString());
    return bytes;
}

QImage decodePng(const TFieldDef& def, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image;
    if (!reader.read(&image))
        throwError(QStringLiteral("Field '%1': the stored picture cannot be decoded: %2")
                       .arg(def.Name, reader.errorString()));
    return image;
}

} // namespace

// Gives the raw value without reading the file, so a picture may come back as the not-loaded
// marker. While a row is edited or inserted the buffer is the current row; an empty view gives a
// shared null. The result is a reference into the buffer or the row and does not outlive a change
// to them.
const TClientDataSet::Impl::Value& TClientDataSet::Impl::peek(int i) const
{
    static const Value null;
    requireActive();
    if (inEditMode())
        return buffer[size_t(i)];
    if (view().empty())
        return null;
    return view()[size_t(pos)]->values[size_t(i)];
}

// Like peek, but replaces the not-loaded marker by the picture from the file. While browsing, the
// result may refer to lastPicture, which the next such read overwrites, so callers must copy or
// convert it before they read another picture.
const TClientDataSet::Impl::Value& TClientDataSet::Impl::value(int i)
{
    const Value& v = peek(i);
    if (!isNotLoaded(v))
        return v;
    // Not kept in the row, so reading every picture of a big table holds one at a time.
    const Row* r = inEditMode() ? editing : view()[size_t(pos)];
    // With the connection gone, fetch is called just for its error, which names the field. A row
    // being inserted has no stored row (editing is null), so it skips this and gets a null value
    // below.
    if (!conn && r)
        fetch(r, size_t(i)); // throws
    Value got = r ? conn->fetchPicture(r->rowid, size_t(i)) : Value{};
    if (inEditMode()) {
        // bufferChanged stays false, so Post does not take a picture that was merely read for an
        // edit.
        buffer[size_t(i)] = std::move(got); // an edited row's buffer copied the marker
        return buffer[size_t(i)];
    }
    if (isNull(got)) { // gone from the file: known for good
        const_cast<Row*>(r)->values[size_t(i)] = Value{};
        return r->values[size_t(i)];
    }
    // This single slot is what keeps memory to one picture while a list is walked.
    lastPicture = std::move(got);
    return lastPicture;
}

// Fetching fills in what the row already holds in the file; it changes no value of the row.
const TClientDataSet::Impl::Value& TClientDataSet::Impl::fetch(const Row* r, size_t i) const
{
    // Unlike value, this keeps the picture in the row, so later reads of the cell need no
    // connection.
    if (!conn)
        fail(QStringLiteral("the picture of field '%1' can no longer be read").arg(defs[i].Name));
    auto& v = const_cast<Row*>(r)->values[i];
    v = conn->fetchPicture(r->rowid, i);
    return v;
}

void TClientDataSet::Impl::loadAllPictures()
{
    // Goes through the stored rows and not the view, so rows hidden by the filter are covered too.
    for (const auto& r : rows)
        for (size_t i = 0; i < r->values.size(); ++i)
            cell(r.get(), i);
}

// Every write through a TField ends here and reaches only the buffer; the row itself changes in
// Post. bufferChanged tells Post which values to take, and touched tells PostOrCancelPending that
// the row is worth keeping. Listeners are told last, so they read the new value.
void TClientDataSet::Impl::setValue(int i, Value v)
{
    requireActive();
    const TFieldDef& def = defs[size_t(i)];
    // Checked before the edit mode, so an AutoInc field is refused even in a new row. Post fills
    // it by writing to the buffer directly.
    if (def.DataType == FieldType::AutoInc)
        fail(QStringLiteral("field '%1' is read-only: the table gives its value on Post")
                 .arg(def.Name));
    if (!inEditMode())
        fail(QStringLiteral("call Edit or Append before setting field '%1'").arg(def.Name));
    buffer[size_t(i)] = std::move(v);
    bufferChanged[size_t(i)] = true;
    touched = true;
    notify(TDataEvent::FieldChanged, i);
}

// --- TClientDataSet: field lookup ---

TField& TClientDataSet::FieldByName(const QString& name)
{
    if (TField* f = FindField(name))
        return *f;
    d->fail(QStringLiteral("field '%1' not found").arg(name));
}

TField* TClientDataSet::FindField(const QString& name)
{
    const int pos = fieldPosition(d->defs, name);
    return pos < 0 ? nullptr : d->fields[size_t(pos)].get();
}

TField& TClientDataSet::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        d->fail(QStringLiteral("field position %1 is out of range (%2 fields)")
                    .arg(index)
                    .arg(FieldCount()));
    return *d->fields[size_t(index)];
}

int TClientDataSet::FieldCount() const
{
    return int(d->defs.size());
}

// --- TField ---

struct TField::Access {
    // The definition is looked up by position on each call, so a field object needs no copy of its
    // own that could go stale.
    static const TFieldDef& def(const TField& f) { return f.owner_->d->defs[size_t(f.index_)]; }
    static const Value& value(const TField& f) { return f.owner_->d->value(f.index_); }
    static const Value& peek(const TField& f) { return f.owner_->d->peek(f.index_); }
    static void set(const TField& f, Value v) { f.owner_->d->setValue(f.index_, std::move(v)); }
    static void requireActive(const TField& f) { f.owner_->d->requireActive(); }
};

const QString& TField::FieldName() const
{
    return Access::def(*this).Name;
}
FieldType TField::DataType() const
{
    return Access::def(*this).DataType;
}
int TField::Size() const
{
    return Access::def(*this).Size;
}
int TField::Index() const
{
    return index_;
}
bool TField::IsNull() const
{
    // Uses peek so that asking whether a picture exists costs no file read.
    return isNull(Access::peek(*this)); // a picture not loaded yet is known to be there
}
void TField::Clear()
{
    Access::set(*this, Value{});
}

QString TField::AsString() const
{
    return textOf(Access::def(*this), Access::value(*this));
}

int TField::AsInteger() const
{
    // The 32-bit limits are passed as the accepted range, and the narrowing cast relies on the
    // result lying within them.
    return int(integerOf(Access::def(*this), Access::value(*this),
                         std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

qint64 TField::AsLargeInt() const
{
    return integerOf(Access::def(*this), Access::value(*this), std::numeric_limits<qint64>::min(),
                     std::numeric_limits<qint64>::max());
}

bool TField::AsBoolean() const
{
    return booleanOf(Access::def(*this), Access::value(*this));
}
QDateTime TField::AsDateTime() const
{
    return dateTimeOf(Access::def(*this), Access::value(*this));
}
double TField::AsFloat() const
{
    return floatOf(Access::def(*this), Access::value(*this));
}

QVariant TField::AsVariant() const
{
    const Value& v = Access::value(*this);
    const FieldType t = Access::def(*this).DataType;
    // Whole numbers are held as qint64 whatever the field's type. These two types are handed out
    // as int, so a variant's type matches the field; the null check must come first, because
    // std::get throws on a value of another kind.
    if ((t == FieldType::Integer || t == FieldType::AutoInc) && !isNull(v))
        return int(std::get<qint64>(v));
    return variantOf(v);
}

void TField::SetAsString(const QString& v)
{
    Access::set(*this, valueFromText(Access::def(*this), v));
}
void TField::SetAsInteger(int v)
{
    Access::set(*this, valueFromInteger(Access::def(*this), v));
}
void TField::SetAsLargeInt(qint64 v)
{
    Access::set(*this, valueFromInteger(Access::def(*this), v));
}
void TField::SetAsBoolean(bool v)
{
    Access::set(*this, valueFromBoolean(Access::def(*this), v));
}
void TField::SetAsDateTime(const QDateTime& v)
{
    Access::set(*this, valueFromDateTime(Access::def(*this), v));
}
void TField::SetAsFloat(double v)
{
    Access::set(*this, valueFromFloat(Access::def(*this), v));
}

void TField::SetAsVariant(const QVariant& v)
{
    // A QImage has to be encoded as PNG first, which SetAsImage does along with its type check.
    if (v.typeId() == QMetaType::QImage)
        SetAsImage(v.value<QImage>());
    else
        Access::set(*this, valueFromVariant(Access::def(*this), v));
}

QImage TField::AsImage() const
{
    // Decodes anew on each call, so a caller that paints repeatedly should keep the image. A null
    // or empty value gives a null QImage, while bytes that cannot be decoded throw.
    const QByteArray bytes = bytesOf(Access::def(*this), Access::value(*this));
    return bytes.isEmpty() ? QImage() : decodePng(Access::def(*this), bytes);
}

void TField::SetAsImage(const QImage& img)
{
    const TFieldDef& def = Access::def(*this);
    // The field type and the open table are checked before the costly encoding. A null image is
    // stored as null, not as an empty picture; setValue still checks for edit mode afterwards.
    if (def.DataType != FieldType::Graphic)
        throwError(QStringLiteral("Field '%1': cannot store a picture in a field of type %2")
                       .arg(def.Name, typeName(def.DataType)));
    Access::requireActive(*this);
    Access::set(*this, img.isNull() ? Value{} : Value(encodePng(def, img)));
}

QByteArray TField::AsBytes() const
{
    return bytesOf(Access::def(*this), Access::value(*this));
}
void TField::SetAsBytes(const QByteArray& bytes)
{
    Access::set(*this, valueFromBytes(Access::def(*this), bytes));
}

// Copies by value; a text is cut to this field's size, other kinds are converted or refused.
void TField::Assign(const TField& other)
{
    // Returns before setValue, so assigning a field to itself neither marks the row as touched nor
    // needs edit mode.
    if (&other == this)
        return;
    // src may refer to the buffer or to lastPicture. Each branch below builds a new value from it
    // before setValue changes anything.
    const Value& src = Access::value(other);
    const TFieldDef& from = Access::def(other);
    const TFieldDef& to = Access::def(*this);
    // The order of the cases matters. Null is copied as null between any types, so the later
    // branches can count on a value. A picture on either side goes through bytes, text to text
    // takes the string directly, and the rest is converted through a variant.
    if (isNull(src))
        Access::set(*this, Value{});
    else if (from.DataType == FieldType::Graphic || to.DataType == FieldType::Graphic)
        Access::set(*this, valueFromBytes(to, bytesOf(from, src)));
    else if (isText(from.DataType) && isText(to.DataType))
        Access::set(*this, valueFromText(to, std::get<QString>(src)));
    else
        Access::set(*this, valueFromVariant(to, variantOf(src)));
}

} // namespace platform
