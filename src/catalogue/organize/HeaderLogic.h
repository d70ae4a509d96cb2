#pragma once

// The album and play-list header window's rules: its kind buttons, the default name of a new
// list, a kind change, and dropping a new header the user left as it came.

#include "catalogue/tables/MediaTables.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace platform {
class TClientDataSet;
}

namespace catalogue::organize {

struct ListKindRow {
    const char* button;  // RDALBM, RDVIDEO, RDMUSIC, RDTEXT
    MediaKind kind;      // the MediaType letter
    const char* prefix;  // "Photo Album "...
    const char* counter; // PHOTOALMB_CTR...
};
const std::array<ListKindRow, 4>& listKindTable();
const ListKindRow& listKindRow(MediaKind kind);

// Header fields a new record or a kind change writes.
struct HeaderFields {
    QString MediaType, MediaList, MediaListDesc;
    bool operator==(const HeaderFields&) const = default;
};

// MediaType, "<prefix><counter>" and "<prefix><counter> Description".
HeaderFields headerFieldsFor(MediaKind kind, qint64 counter);

// New-record defaults, whatever kind is ticked: a photo album named by photoCounter, created
// now; the counter advances. Returns what was written, for isUnchangedNewHeader.
HeaderFields writeNewHeaderDefaults(platform::TClientDataSet& t, qint64& photoCounter,
                                    const QDateTime& now);

// Writes the kind's fields into the record being inserted or edited, then advances counter.
// Throws TableError (counter unchanged) when the record is not being inserted or edited.
void applyKindChange(platform::TClientDataSet& t, MediaKind kind, qint64& counter);

// True while the table inserts a record that still holds exactly the defaults.
bool isUnchangedNewHeader(platform::TClientDataSet& t, const std::optional<HeaderFields>& defaults);

// The close of the window: drops an unchanged new header, posts any other pending record that
// was changed, and saves the table to its file.
void saveHeaderTable(platform::TClientDataSet& t, const std::optional<HeaderFields>& defaults);

} // namespace catalogue::organize
