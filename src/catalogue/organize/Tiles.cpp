/*
 * Turns the current row of a list-header or item table into the plain values of one tile. A read
 * function copies the row's fields into a record, and headerTile or itemTile maps that record to
 * caption, tag, badge and picture source. No picture is decoded here; the values only say where it
 * comes from. An empty result from kindIconFile makes a header fall back to the photo icon, while
 * an item of unknown kind gets no picture.
 */
#include "catalogue/organize/Tiles.h"

#include "catalogue/files/FileKinds.h"
#include "platform/table/ClientDataSet.h"

namespace catalogue::organize {

namespace {

QString kindIconFile(const QString& letter)
{
    if (letter == QLatin1String("V"))
        return QStringLiteral("Video.png");
    if (letter == QLatin1String("M"))
        return QStringLiteral("Music.png");
    if (letter == QLatin1String("T"))
        return QStringLiteral("Texts.png");
    if (letter == QLatin1String("P"))
        return QStringLiteral("Photo.png");
    return {};
}

} // namespace

HeaderRecord readHeaderRecord(platform::TClientDataSet& t)
{
    return {t.FieldByName(QStringLiteral("MediaType")).AsString(),
            t.FieldByName(QStringLiteral("MediaList")).AsString(),
            t.FieldByName(QStringLiteral("MediaListDesc")).AsString()};
}

ItemRecord readItemRecord(platform::TClientDataSet& t)
{
    ItemRecord r;
    r.ID = t.FieldByName(QStringLiteral("ID")).AsInteger();
    r.RecordType = t.FieldByName(QStringLiteral("RecordType")).AsString();
    r.Name = t.FieldByName(QStringLiteral("Name")).AsString();
    r.Description = t.FieldByName(QStringLiteral("Description")).AsString();
    r.Path = t.FieldByName(QStringLiteral("Path")).AsString();
    r.IconPath = t.FieldByName(QStringLiteral("IconPath")).AsString();
    // Records only whether an image is stored, not its bytes; the tile's Tag leads back to the
    // row.
    r.hasImage = !t.FieldByName(QStringLiteral("Image")).IsNull();
    return r;
}

QString headerIconFile(const QString& mediaType)
{
    const QString icon = kindIconFile(mediaType);
    return icon.isEmpty() ? QStringLiteral("Photo.png") : icon;
}

QString listTypeWord(const QString& mediaType)
{
    // Relies on each icon name having a five-letter word before ".png": "Music.png" gives "Music".
    return headerIconFile(mediaType).left(5);
}

TileValues headerTile(const HeaderRecord& r)
{
    TileValues v;
    v.Caption = r.MediaList;
    v.Notes = r.MediaListDesc;
    v.Tag = kHeaderTileTag;
    v.DataString = r.MediaType;
    v.iconFile = headerIconFile(r.MediaType);
    v.Badge = v.iconFile.left(5);
    v.picture = TilePicture::BmpIcon;
    return v;
}

TileValues backTile()
{
    TileValues v;
    v.Caption = QStringLiteral("BACK");
    v.iconFile = QStringLiteral("FolderUp.png");
    v.picture = TilePicture::BmpIcon;
    return v;
}

TileValues itemTile(const ItemRecord& r, bool useImagePath)
{
    TileValues v;
    v.Caption = r.Name;
    v.Notes = r.Description;
    v.Badge = upperExtension(r.Name);
    v.DataString = r.Path;
    v.Tag = r.ID;
    // A photo never gets a kind icon. With useImagePath and an empty IconPath it has no picture,
    // even when an image is stored.
    if (r.RecordType == QLatin1String("P")) {
        if (useImagePath) {
            v.picture = r.IconPath.isEmpty() ? TilePicture::None : TilePicture::IconPathFile;
            v.picturePath = r.IconPath;
        } else if (r.hasImage) {
            v.picture = TilePicture::StoredImage;
        }
    } else if (const QString icon = kindIconFile(r.RecordType); !icon.isEmpty()) {
        v.picture = TilePicture::BmpIcon;
        v.iconFile = icon;
    }
    return v;
}

bool isBackTile(const QString& caption)
{
    // Must stay the same text as the Caption set in backTile.
    return caption == QLatin1String("BACK");
}

} // namespace catalogue::organize
