#pragma once

// In-memory table objects saved as SQLite table files: fields in a fixed order, a cursor over the
// visible rows in index order, filters, locate, append/edit/post/delete and write on close.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace platform {

// Every failure of a table object: missing or damaged file, unknown field, wrong value kind.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class FieldType {
    AutoInc,  // 32-bit, given by the table on Post, never reused
    String,   // text with a size in characters
    Memo,     // text of any length
    Graphic,  // picture, stored as PNG bytes
    DateTime,
    Integer,  // 32-bit
    LargeInt, // 64-bit
    Boolean,
    Float,    // double
};

struct TFieldDef {
    QString Name;
    FieldType DataType = FieldType::String;
    int Size = 0; // characters, for String only
};

enum class TDataSetState { dsInactive, dsBrowse, dsInsert, dsEdit };

class TClientDataSet;

// One field of the current row. Values are read and written in any of the access kinds; a
// null value reads as empty text, 0, false or an invalid date-time, and IsNull tells it apart.
class TField {
public:
    const QString& FieldName() const;
    FieldType DataType() const;
    int Size() const;
    int Index() const;

    bool IsNull() const;
    void Clear(); // sets null

    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    double AsFloat() const;
    QVariant AsVariant() const; // null → invalid QVariant

    void SetAsString(const QString& v);
    void SetAsInteger(int v);
    void SetAsLargeInt(qint64 v);
    void SetAsBoolean(bool v);
    void SetAsDateTime(const QDateTime& v);
    void SetAsFloat(double v);
    void SetAsVariant(const QVariant& v); // invalid/null QVariant → null

    // Picture fields: decode on read (null image when the field is null), encode PNG on write.
    QImage AsImage() const;
    void SetAsImage(const QImage& img);
    QByteArray AsBytes() const; // stored bytes as they are (PNG for pictures)
    void SetAsBytes(const QByteArray& bytes);
    // Copies the value of another field (of any table) by value.
    void Assign(const TField& other);

private:
    friend class TClientDataSet;
    TField(TClientDataSet* owner, int index) : owner_(owner), index_(index) {}
    TClientDataSet* owner_;
    int index_;
};

class TClientDataSet {
public:
    TClientDataSet();
    ~TClientDataSet(); // writes on close like Close(); never throws
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    // --- definitions (the window layout's stored field definitions) ---
    void AddFieldDef(const QString& name, FieldType type, int size = 0);
    void SetFieldDefs(std::vector<TFieldDef> defs);
    const std::vector<TFieldDef>& FieldDefs() const;

    // --- file binding and lifecycle ---
    const QString& FileName() const;
    void SetFileName(const QString& path);
    // Files from outside (a peer, a package, a backup) are opened read-only and checked first.
    void SetReadOnly(bool untrusted);
    bool ReadOnly() const;

    void CreateDataSet();   // empty table with the stored definitions, open
    void Open();            // loads the bound file; throws if it is missing or damaged
    void Close();           // cancels a pending insert/edit, then writes on close
    bool Active() const;
    TDataSetState State() const;
    void SaveToFile(const QString& path = QString()); // posts a pending changed row first
    void LoadFromFile(const QString& path);           // replaces the contents (restore)

    // --- order, filter, search ---
    const QString& IndexFieldNames() const;
    void SetIndexFieldNames(const QString& names); // "A;B"
    const QString& Filter() const;
    void SetFilter(const QString& filter); // "[F] = 'v'" joined by " AND "
    bool Filtered() const;
    void SetFiltered(bool on);
    bool Locate(const QString& keyFields, const QVariant& value);
    bool Locate(const QString& keyFields, const QVariantList& values);

    // --- cursor over the visible rows ---
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    int RecNo() const; // 1-based, 0 when empty

    // --- editing ---
    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    std::function<void(TClientDataSet&)> OnNewRecord;
    std::function<void(TClientDataSet&)> BeforePost;

    // --- fields of the current row ---
    TField& FieldByName(const QString& name);
    TField* FindField(const QString& name);
    TField& Fields(int index);
    int FieldCount() const;

    // True when rows changed since the last load or save.
    bool Modified() const;

private:
    friend class TField;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Builds a filter text "[F] = 'v'" joined by " AND ", doubling quotes inside values.
QString FilterText(const std::vector<std::pair<QString, QString>>& fieldValues);
inline QString FilterText(const QString& field, const QString& value)
{
    return FilterText({{field, value}});
}

} // namespace platform
