#pragma once

// A window's own table object over a catalogue file that other table objects write too: it is
// read again before it is shown, and its writes never replace rows the others saved.

#include <QString>

namespace platform {
class TClientDataSet;
}

namespace catalogue::organize {

// Opens t on path, or creates it empty when there is no file yet. Returns true when created:
// such a table holds only rows of its own until its first save.
bool openOrCreateTable(platform::TClientDataSet& t, const QString& path);

// Reads t's file again, back at the row it was on (by ID), when t holds nothing unsaved and
// the file exists; otherwise leaves t as it is.
void reloadAtSameRow(platform::TClientDataSet& t);

// Writes t's changes to its file, a changed pending record posted first. When t was created
// without a file (createdWithoutFile) and the file has appeared since, t's rows are added to
// that file instead of replacing it, and t is read again from it. Clears createdWithoutFile once
// t is bound to the file.
void saveWithoutOverwrite(platform::TClientDataSet& t, bool& createdWithoutFile);

} // namespace catalogue::organize
