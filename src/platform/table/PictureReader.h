#pragma once

// Reading a table file's stored pictures on any thread: each thread keeps read-only
// connections of its own, so a list can fetch the pictures it shows where it decodes them,
// not on the thread that paints.

#include "platform/table/TableFile.h"

namespace platform::detail {

// Hands the picture in loc's column of the row with this row id (PNG bytes) to sink piece by
// piece, reading from the file only as far as sink wants; nothing when the row or its picture
// is gone. Throws TableError when the file at the path is no longer the one loaded (its row ids
// would name other rows) or the stored value is not a PNG.
void readPictureOnThisThread(const PictureLocation& loc, qint64 rowid,
                             const TClientDataSet::PictureSink& sink);

} // namespace platform::detail
