#pragma once

// Layouts of the catalogue's header and item tables, the one-letter media kinds and the date
// stamp text written into their text date fields.

#include "platform/table/ClientDataSet.h"

#include <QDateTime>
#include <QString>

namespace catalogue {

inline constexpr const char* kMediaHFile = "MediaH.cds";
inline constexpr const char* kMediaDFile = "MediaD.cds";
inline constexpr const char* kOptionsFile = "Options.cds";
inline constexpr const char* kMediaHIndex = "MediaList";
inline constexpr const char* kMediaDIndex = "MediaList;RecordType;Path";

// One letter in MediaType and RecordType.
enum class MediaKind { Photo, Video, Music, Text };
QString mediaKindLetter(MediaKind k);
// The kind word's first letter ("Photo" → "P"); Photo for anything unknown.
MediaKind mediaKindFromLetter(const QString& letter);

// Gives a table object the stored definitions of "MediaH.cds" / "MediaD.cds". The header
// layout is also the album header copy's, which is filled field by field in that order.
std::vector<platform::TFieldDef> mediaHeaderLayout();
void defineMediaHeaderTable(platform::TClientDataSet& t);
void defineMediaItemTable(platform::TClientDataSet& t);

// Year, two-digit month and day, then hour, minute and second without leading zeros or
// separators: 5 March 2024 14:07:09 → "202403051479".
QString FlopDate(const QDateTime& when);

// The locale's short date and time ("12/17/26 3:18 AM" in the US), the text written into
// LastUpdated by added files and into a group's DateCreated.
QString localeDateTime(const QDateTime& when);

} // namespace catalogue
