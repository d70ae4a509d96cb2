#pragma once

// The batch list's runs: whether a run may start, copying pictures into a folder byte for byte,
// and deleting files. No widgets.

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace sharing::distribute {

enum class Readiness { Ready, EmptyList, BlankDestination };
// A run needs at least one entry and a destination box that is not blank.
Readiness batchReady(int entries, const QString& destination);

// A picture file by its header alone (format and size, no pixels decoded); empty when it is not
// one, else the reason.
QString pictureHeaderError(const QString& path);

struct CopyResult {
    int copied = 0;
    QStringList skipped; // "path: reason", in list order
};

// The folder a copy run writes to: the destination box's text, trimmed. Throws platform::Error
// with a message for the user unless it names an existing folder.
QString copyDestination(const QString& boxText);

// Copies each picture into folder under its own file name through a temporary file renamed
// over the target, byte for byte (its metadata and compression kept). A file that is not a
// picture by its header, would land on its own source, or on a file this run already wrote,
// is skipped with its reason; an existing file of that name is replaced. before(i) runs before
// entry i (the preview).
CopyResult copyPictures(const QStringList& paths, const QString& folder,
                        const std::function<void(int)>& before = {});

struct DeleteResult {
    int deleted = 0;
    QStringList skipped;
};

// Deletes each entry that is an absolute path of a regular file or a symbolic link (the link
// itself, never its target); folders, relative paths and missing files are skipped.
DeleteResult deleteFiles(const QStringList& paths);

} // namespace sharing::distribute
