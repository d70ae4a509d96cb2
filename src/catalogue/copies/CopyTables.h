#pragma once

// The five copy tables that carry albums and slide shows out of the catalogue (to another copy
// of the program on the network, or in a package): their layouts (by position: writers and
// merges fill and read fields by position), file names, openers, and the rules of their use.
// A copy table is never tied to a fixed file: every use binds it to a full path first.

#include "platform/table/ClientDataSet.h"

#include <QString>

#include <vector>

namespace catalogue::copies {

// Transfer files between two copies of the program.
inline constexpr const char* kTransferAlbFile = "TransferALB.cds";
inline constexpr const char* kTransferSlsFile = "TransferSLS.cds";
inline constexpr const char* kTransferSlsZip = "TransferSLS.Zip";
inline constexpr const char* kTransferSlsList = "TransferSLS.Txt";
// Package members: the package name followed by these.
inline constexpr const char* kAlbHdrMember = "_ALBHDR.cds";
inline constexpr const char* kAlbDtlMember = "_ALBDTL.cds";
inline constexpr const char* kSlsHdrMember = "_SLSHDR.cds";
inline constexpr const char* kSlsDtlMember = "_SLSDTL.cds";
inline constexpr const char* kSlsAudMember = "_SLSAUD.cds";

// Index field lists the openers set.
inline constexpr const char* kAlbItemIndex = "Name";
inline constexpr const char* kSlideIndex = "Name";
inline constexpr const char* kAlbHeaderIndex = "MediaList";
inline constexpr const char* kShowHeaderIndex = "Name";
inline constexpr const char* kSoundIndex = "Name";

// Album items travel in a layout of their own; the other four are the live tables' layouts
// (MediaH and the three show tables), since rows cross between them field by field.
std::vector<platform::TFieldDef> albumItemCopyLayout();   // ClientDataSet7
std::vector<platform::TFieldDef> slideCopyLayout();       // ClientDataSet8
std::vector<platform::TFieldDef> albumHeaderCopyLayout(); // ClientDataSet9
std::vector<platform::TFieldDef> showHeaderCopyLayout();  // ClientDataSet10
std::vector<platform::TFieldDef> soundCopyLayout();       // ClientDataSet11

// The text without leading and trailing characters below code 33 (blanks and control
// characters); nothing else is changed, so a list name keeps any "/" it holds.
QString trimmedText(const QString& text);

// The text after the last "/" of a catalogue path, trimmed as above; a path without "/" stays
// whole and untrimmed.
QString reducedPath(const QString& path);

// The five table objects with their stored definitions, closed and bound to nothing. 7, 8, 10
// and 11 filter by their filter text; 9 is never filtered.
struct CopyTables {
    CopyTables();
    platform::TClientDataSet ClientDataSet7;
    platform::TClientDataSet ClientDataSet8;
    platform::TClientDataSet ClientDataSet9;
    platform::TClientDataSet ClientDataSet10;
    platform::TClientDataSet ClientDataSet11;
};

// The openers, for files this program writes. Each acts on its own table: closes it if open
// (pending changes go to the file it was bound to until now, never to the new path), binds it
// to path, loads the file there or, when there is none, starts empty with the layout (written
// at the next save or close), and sets its index. A file that exists but cannot be loaded
// throws; the table then stays closed and bound to path.
void OpenTransferAlbFile(CopyTables& copies, const QString& path);
void OpenTransferSlsFile(CopyTables& copies, const QString& path);
void OpenAlbHdrFile(CopyTables& copies, const QString& path);
void OpenSlsHdrFile(CopyTables& copies, const QString& path);
void OpenSlsAudFile(CopyTables& copies, const QString& path);

// Binds a copy table to a copy from outside (received, or from a package not written here),
// read-only: closes the table as the openers do, then proves the file a table file holding
// exactly the table's layout (names, order and types) whose texts all fit their widths, loads
// it and sets indexFields. The table never writes that file; release() unbinds it. Throws
// TableError naming the fault; the table is then closed and bound to nothing.
void bindOutsideCopy(platform::TClientDataSet& t, const QString& path, const QString& indexFields);

// Unbinds a copy table without writing anything: pending and unsaved changes are dropped and
// the file it was bound to is never touched again (it may be gone). Never throws.
void release(platform::TClientDataSet& t);

// Sets a copy table's filter text back to empty when it goes out of scope, on every path, so
// the next user of the table starts with every row visible.
class FilterReset {
public:
    explicit FilterReset(platform::TClientDataSet& t) : t_(t) {}
    ~FilterReset();
    FilterReset(const FilterReset&) = delete;
    FilterReset& operator=(const FilterReset&) = delete;

private:
    platform::TClientDataSet& t_;
};

} // namespace catalogue::copies
