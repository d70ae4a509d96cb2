#pragma once

// The content of an undo file: a picture kept exactly (every pixel format Qt has, colour table
// included), compressed fast in row bands on several threads. Undo files are ours alone, so
// they need no common format; what matters is that a write is quick and an undo is exact.

#include "platform/image/ImageFile.h"

#include <QImage>
#include <QString>

namespace presentation::editor {

// Writes picture to path. Checks first that the folder has room for the largest the file can
// be; on any failure the error says why and no file is left at path.
[[nodiscard]] platform::image::SaveResult writeUndoFile(const QImage& picture, const QString& path);

// Reads a file written by writeUndoFile: the picture as it was, or a clear error for a file
// that is missing, damaged or not ours.
[[nodiscard]] platform::image::ImageResult readUndoFile(const QString& path);

// The most bytes writeUndoFile can write for picture.
qint64 undoFileBound(const QImage& picture);

} // namespace presentation::editor
