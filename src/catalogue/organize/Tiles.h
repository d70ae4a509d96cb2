#pragma once

// The values of the Organize tab's tiles: one per list header, the "BACK" tile, one per item.

#include <QString>

namespace platform {
class TClientDataSet;
}

namespace catalogue::organize {

// Where a tile's picture comes from; the tile list decodes it lazily.
enum class TilePicture {
    None,
    BmpIcon,      // BMP_PATH + iconFile
    StoredImage,  // the item's Image field (row with ID Tag)
    IconPathFile, // the file picturePath; none when it does not exist or cannot be read
};

// The Tag of a header tile; item tiles carry their item's ID (1 and up), "BACK" 0.
inline constexpr int kHeaderTileTag = -1;

struct TileValues {
    QString Caption, Notes, Badge, DataString;
    int Tag = 0;
    TilePicture picture = TilePicture::None;
    QString iconFile;    // for BmpIcon
    QString picturePath; // for IconPathFile
};

struct HeaderRecord {
    QString MediaType, MediaList, MediaListDesc;
};

struct ItemRecord {
    int ID = 0;
    QString RecordType, Name, Description, Path, IconPath;
    bool hasImage = false; // Image is not null
};

// Reads the current row of a header / item table.
HeaderRecord readHeaderRecord(platform::TClientDataSet& t);
ItemRecord readItemRecord(platform::TClientDataSet& t);

// "Photo.png", "Video.png", "Music.png", "Texts.png" by MediaType; "Photo.png" for any other.
QString headerIconFile(const QString& mediaType);
// The kind word a header tile shows as its badge (and CURRENT_LISTTYPE takes from it).
QString listTypeWord(const QString& mediaType);

TileValues headerTile(const HeaderRecord& r);
TileValues backTile();
// useImagePath is the option that loads pictures from IconPath instead of the stored copy.
TileValues itemTile(const ItemRecord& r, bool useImagePath);

// A click on a tile captioned exactly "BACK" goes back to the lists, whatever the tile is.
bool isBackTile(const QString& caption);

} // namespace catalogue::organize
