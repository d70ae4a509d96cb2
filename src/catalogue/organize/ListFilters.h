#pragma once

// Filter texts of the item tables and the file filters of the Organize open dialogs.

#include <QChar>
#include <QString>

namespace catalogue::organize {

// "[MediaList] = '<name>'", quotes in the name doubled: the items of one list.
QString listFilter(const QString& listName);
// "[RecordType] = '<letter>'": the items of one kind.
QString kindFilter(const QString& letter);

// The Open button's filter by the first letter of the list's kind word: "P" the nine picture
// pairs, "V" video and multimedia, "M" wave and music, "T" text and document, else empty;
// each pair as "label|mask|".
QString openDialogFilter(const QString& listType);
// The item window's file chooser: all eighteen pairs, without the final "|".
QString itemFileDialogFilter();
// The item window's icon chooser: the nine picture pairs, without the final "|".
QString itemIconDialogFilter();

// The part of a path after its last delimiter, trimmed of blanks and control characters at
// both ends; empty when there is no delimiter after the first character.
QString addedFileName(const QString& path, QChar delim);
// The same, but the whole path (trimmed) when there is no delimiter (the delete question).
QString shownFileName(const QString& path, QChar delim);
// Trims characters up to U+0020 (blanks and control characters) at both ends.
QString trimBlanks(const QString& s);

} // namespace catalogue::organize
