#pragma once

// In-memory table objects saved as SQLite table files: fields in a fixed order, a cursor over the
// visible rows in index order, filters, locate, append/edit/post/delete and write on close.

#include "platform/os/Error.h"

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
class TableError : public Error {
public:
    using Error::Error;
};

enum class FieldType {
    AutoInc, // 32-bit, given by the table on Post, never reused
    String,  // text with a size in characters
    Memo,    // text of any length
    Graphic, // picture, stored as PNG bytes
    DateTime,
    Integer,  // 32-bit
    LargeInt, // 64-bit
    Boolean,
    Float, // double
};

struct TFieldDef {
    QString Name;
    FieldType DataType = FieldType::String;
    int Size = 0; // characters, for String only
};

enum class TDataSetState { dsInactive, dsBrowse, dsInsert, dsEdit };

// What a table tells its listeners (controls bound to its fields, navigators).
enum class TDataEvent {
    RecordChanged, // the cursor, the rows, the current row's values or the open state changed
    FieldChanged,  // one field of the row being inserted or edited was set
    StateChanged,  // Edit began, or a save: the same values
    UpdateRecord,  // about to post or leave the row: store what is typed but not stored yet
    Destroying,    // the table is going away; forget it
};
// field is the field's position for FieldChanged, else -1.
using TDataListener = std::function<void(TDataEvent event, int field)>;

class TClientDataSet;

// One field of the current row. Values are read and written in any of the access kinds where
// the conversion makes sense (text to and from numbers, True/False and date-times); anything
// else, like AsInteger on "abc" or text into an Integer field, throws TableError naming the
// field. A null value reads as empty text, 0, false or an invalid date-time, and IsNull tells it
// apart. Setting a value needs Edit or Append first.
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
    struct Access; // reaches the owner's row values (TField.cpp)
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
    // Files from outside (a peer, a package, a backup) are opened read-only and checked first;
    // only the columns of this table's own definitions are read. A read-only table never writes
    // its own file (SaveToFile to another file is allowed).
    void SetReadOnly(bool untrusted);
    bool ReadOnly() const;
    // Our own file read by a window that never changes it: opened as our own (pictures read only
    // when asked), but never written, not even on close, and no IDs are reserved in it.
    void SetNeverWrites(bool on);

    void CreateDataSet(); // empty table with the stored definitions, open
    void Open();          // loads the bound file; throws if it is missing or damaged
    // Cancels a pending insert/edit, then writes the bound file when the rows changed since the
    // last load or save or the file is missing. If that write fails it throws and stays open.
    void Close();
    bool Active() const;
    TDataSetState State() const;
    // Posts a pending changed row first. The bound file gets only the changes; another file
    // gets a whole copy and the binding and Modified() stay as they were.
    void SaveToFile(const QString& path = QString());
    // Writes the posted rows to another file, for a copy taken while other windows edit: a row
    // being inserted or edited stays pending and is not in the copy; the binding and
    // Modified() stay as they were.
    void SavePostedCopy(const QString& path);
    // Replaces the contents (restore); a failure leaves the old contents and the file as they
    // were. Without definitions of its own the table takes the file's.
    void LoadFromFile(const QString& path);

    // --- order, filter, search ---
    const QString& IndexFieldNames() const;
    // "A;B". Text compares case-insensitively with a case-sensitive tie-break, null first;
    // equal keys keep their order.
    void SetIndexFieldNames(const QString& names);
    const QString& Filter() const;
    // "[F] = 'v'" joined by " AND " (build it with FilterText); exact, case-sensitive; a null
    // text field matches ''. Any other text throws.
    void SetFilter(const QString& filter);
    bool Filtered() const;
    void SetFiltered(bool on);
    // Exact match on ";"-joined fields among the visible rows: true with the cursor on the first
    // match in index order, else false with the cursor where it was.
    bool Locate(const QString& keyFields, const QVariant& value);
    bool Locate(const QString& keyFields, const QVariantList& values);
    // The stored picture bytes of field in the first row (visible or not) whose keyField
    // equals key; empty when there is none. The cursor stays, and a picture read from the file
    // is not kept in the table, so showing many pictures one at a time holds none of them.
    QByteArray PeekPicture(const QString& keyField, const QVariant& key, const QString& field);
    // The same picture read later, on any thread: the function hands its bytes to sink piece
    // by piece from the first, until sink returns false or they end (none when the row or its
    // picture is gone), and may be called again; it throws TableError. Without such a row, a
    // null function. Rows still in the file are read through a connection of the calling
    // thread, only as far as sink wants them.
    using PictureSink = std::function<bool(const char* data, qsizetype size)>;
    using PictureRead = std::function<void(const PictureSink& sink)>;
    PictureRead PictureReader(const QString& keyField, const QVariant& key, const QString& field);

    // --- cursor over the visible rows (moving posts a pending changed row first) ---
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    int RecNo() const; // 1-based, 0 when empty

    // --- editing ---
    // After Post the cursor is on the posted row; after Delete on the next (or the new last).
    // An AutoInc field is read-only and gets the table's next ID on Post.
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

    // --- listeners ---
    // Calls listener after each change of cursor, rows, state or field value, and before a
    // post or a move (UpdateRecord). An exception from UpdateRecord stops the operation before
    // it changes anything; one from another event is logged and dropped. Listeners may read
    // the table and, on UpdateRecord, write fields. Returns the id for RemoveDataListener.
    int AddDataListener(TDataListener listener);
    void RemoveDataListener(int id);

private:
    friend class TField;
    // Posts a pending row that was changed, cancels one that was not (before moving on).
    void PostOrCancelPending();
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
