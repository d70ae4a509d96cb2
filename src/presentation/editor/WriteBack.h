#pragma once

// Writing an edited picture back into the record it came from: an album item or a slide.

#include "platform/table/ClientDataSet.h"

#include <QImage>

namespace presentation::editor {

// When table is open and has a row whose ID is id, among all its rows whatever filter or cursor
// another window set: stores picture in its Image field (reduced to the stored width as added
// pictures are), posts and saves the table to its file. The table's filter and cursor are as
// they were afterwards. Returns whether it wrote; false, touching nothing, for a closed table or
// an unknown ID. Throws when the picture cannot be reduced or the table cannot be saved.
bool writePictureToRecord(platform::TClientDataSet& table, int id, const QImage& picture);

} // namespace presentation::editor
