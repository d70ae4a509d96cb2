#pragma once

// The editor's undo list: entries 1 to 301 name files in the undo folder, each holding the
// picture as it was after one change. Entry 1 is the picture as opened and is never deleted by
// an undo. An entry exists only when its file was written (the opening entry, written on
// another thread, is dropped at the next call when its write failed).

#include "platform/image/ImageFile.h"

#include <QImage>
#include <QString>

#include <array>
#include <future>

namespace presentation::editor {

inline constexpr int kUndoEntries = 301;

class UndoList {
public:
    // folder ends with the delimiter (the editor's PICTFOLDER).
    explicit UndoList(QString folder = {}) : PICTFOLDER(std::move(folder)) {}
    ~UndoList();
    UndoList(const UndoList&) = delete;
    UndoList& operator=(const UndoList&) = delete;

    // The undo file name of entry index for a picture named name: the part before the last
    // ".", "@", the index, then the extension with its dot (beach.jpg, 2 -> beach@2.jpg).
    // Control characters and "/" are dropped and the base is cut so the name fits in 255 bytes.
    static QString undoFileName(const QString& name, int index);

    // Records picture as a new entry. False, with why (when given) set, when nothing was
    // recorded: the list is full, or the file could not be written (no entry is kept then).
    bool SaveUndoStep(const QImage& picture, QString* why = nullptr);
    // Records the picture as opened, written on another thread so that opening a large photo
    // does not wait for it. Any later call waits for that write first; when it failed, the
    // entry is dropped as if it had never been made.
    void SaveOpeningStep(const QImage& picture);
    // Waits for a write begun by SaveOpeningStep; false when it failed (the entry is gone).
    bool Settle();
    // Goes back one entry, deleting the newest entry's file unless it is entry 1, and returns
    // the picture of the entry now newest. A null picture when the list is empty. Throws
    // platform::Error when that entry's file cannot be read; the list has moved back then.
    QImage UndoLastStep();
    // Deletes the files of every entry and empties the list; the next entry is 1 again.
    void ClearUndoFiles();
    // Deletes the entries after index and their files, so index is the newest again; a change
    // taken back leaves no entry of its own.
    void DropNewerThan(int index);

    QString PICTFOLDER;
    QString VIMBRELNAME; // the picture's file name; names the entries
    std::array<QString, kUndoEntries + 1> DRWIMAGE_ARR{}; // entry 0 is never used
    int IMAGE_ARRPOS = 0;                                 // newest entry; 0 = empty

private:
    std::future<platform::image::SaveResult> pending_;
    int pendingIndex_ = 0;
};

} // namespace presentation::editor
