#pragma once

// Whole albums and slide shows between two copies of the program: the sender extracts one
// into transfer files in its export folder, the receiver stores what arrives in its receive
// folder and, when the user agrees, merges it into its own tables. Every received file is from
// outside: it is proven whole before anything of the catalogue changes.

#include "catalogue/copies/CopyTables.h"
#include "platform/table/ClientDataSet.h"

#include <QDateTime>
#include <QString>

namespace sharing::transfer {

// --- names on the wire ---
enum class Received { Ignored, Picture, File };
// "Media…" and anything unknown are ignored; "File…" before "Picture…".
Received kindOfName(const QString& name);
// "File" + kind letter + album or show name + "^|^" + the peer's profile text.
QString fileResourceName(QChar kind, const QString& name, const QString& peerText);
// "Picture" + the peer's profile text + "|" + the file name.
QString pictureResourceName(const QString& peerText, const QString& fileName);
// "A" when the three characters before the file's last four are "ALB", else "S".
QChar kindLetterOf(const QString& transferPath);
// The question asked about a received transfer: rest as plain text, at most 150 characters.
QString receiveQuestion(const QString& rest);

// Caps for what arrives.
inline constexpr qint64 kMaxPictureBytes = qint64(64) << 20;
inline constexpr qint64 kMaxPicturePeakBytes = qint64(256) << 20; // a stored picture decoded

// --- sending ---
// Writes the album copy of the photo items of album (the item table's rows whose RecordType is
// "P" and MediaList is album) to exportFolder/TransferALB.cds and returns its path. The item
// table's filter is left set to that album, as the user sees it after a send.
QString buildAlbumTransfer(platform::TClientDataSet& items, catalogue::copies::CopyTables& copies,
                           const QString& exportFolder, const QString& album);
// Writes exportFolder/TransferSLS.cds (the slides of show) and the show zip through
// BuildTransferZip; returns the zip's path. Throws (a missing sound file included) before
// anything is sent.
QString buildShowTransfer(platform::TClientDataSet& slides, platform::TClientDataSet& sounds,
                          catalogue::copies::CopyTables& copies, const QString& exportFolder,
                          const QString& show);
// The show zip: "TransferSLS.cds", each sound file of show in the sound table's order, then
// "TransferSLS.Txt" listing one entry name per sound row (empty for a row without a path).
// Two sounds with one file name get distinct entry names, and the list names them so.
void BuildTransferZip(platform::TClientDataSet& sounds, const QString& exportFolder,
                      const QString& show, const QString& zipPath);

// --- receiving ---
struct Stored {
    QString rest;  // the name after "File"
    QChar kind;    // 'A' or 'S'
    QString path;  // where the file now is
    QString error; // empty when stored
};
// Moves a received "File" stream (spooled at spoolPath) into receiveFolder under its transfer
// name, after removing the previous transfer's files and releasing the copy tables. An unknown
// kind letter gives an error and changes nothing.
Stored storeReceivedFile(const QString& name, const QString& spoolPath,
                         const QString& receiveFolder, catalogue::copies::CopyTables& copies);

// --- merging ---
struct AlbumMerge {
    QString album;
    int items = 0;
};
// Merges receiveFolder/TransferALB.cds into the item and header tables (both open). Checks the
// whole copy first (photo items only, texts within their widths, Path a bare file name,
// pictures within the caps): a bad copy throws and changes nothing. Rows it wrote before (same
// kind, album, name and Path in the receive folder) are updated, others appended; each table is
// saved once. An empty copy writes nothing.
AlbumMerge MergeReceivedAlbum(platform::TClientDataSet& items, platform::TClientDataSet& headers,
                              catalogue::copies::CopyTables& copies, const QString& receiveFolder,
                              const QDateTime& now);

struct ShowMerge {
    QString show;
    int slides = 0;
    int sounds = 0;
    bool newHeader = false;
};
// The folder a received show's files are unpacked into: one per show name, under the receive
// folder, so another show's "song.mp3" never replaces a file this show uses.
QString showFolderFor(const QString& receiveFolder, const QString& show);
// Unpacks receiveFolder/TransferSLS.Zip (all or nothing: only the copy, the list and the names
// it lists, each a bare name) and merges it into the slide, sound and show-header tables (all
// open). Checks everything first: a bad transfer throws and changes nothing.
ShowMerge MergeReceivedShow(const QString& rest, platform::TClientDataSet& slides,
                            platform::TClientDataSet& sounds, platform::TClientDataSet& headers,
                            catalogue::copies::CopyTables& copies, const QString& receiveFolder,
                            const QDateTime& now);

} // namespace sharing::transfer
