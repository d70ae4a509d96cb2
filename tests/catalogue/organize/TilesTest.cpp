/*
 * Checks how tile values are worked out for the three kinds of tile: a list header, the way back
 * and a single media item. Each test feeds plain records to the tile functions and compares the
 * returned TileValues, so no window or picture file is needed. Tag tells the kinds apart: -1 for a
 * header, 0 for the back tile and the record's own number for an item.
 */
#include "catalogue/organize/Tiles.h"

#include <gtest/gtest.h>

using namespace catalogue::organize;

TEST(HeaderTile, IconAndBadgeByMediaTypeWithPhotoForAnyOther)
{
    struct Case {
        const char* type;
        const char* icon;
        const char* badge;
    };
    // The match is exact and case-sensitive: "p" and "v" are unknown letters and get the photo
    // icon, just as "X" and the empty type do.
    const Case cases[] = {
        {"P", "Photo.png", "Photo"}, {"V", "Video.png", "Video"}, {"M", "Music.png", "Music"},
        {"T", "Texts.png", "Texts"}, {"X", "Photo.png", "Photo"}, {"", "Photo.png", "Photo"},
        {"p", "Photo.png", "Photo"}, {"v", "Photo.png", "Photo"},
    };
    for (const Case& c : cases) {
        const TileValues v = headerTile({c.type, "Summer", "Beach days"});
        EXPECT_EQ(v.iconFile, c.icon) << c.type;
        EXPECT_EQ(v.Badge, c.badge) << c.type;
        EXPECT_EQ(v.picture, TilePicture::BmpIcon);
        EXPECT_EQ(v.Caption, "Summer");
        EXPECT_EQ(v.Notes, "Beach days");
        EXPECT_EQ(v.Tag, -1);
        EXPECT_EQ(v.DataString, c.type); // the letter as stored, even an unknown one
        EXPECT_EQ(listTypeWord(c.type), c.badge);
    }
}

TEST(BackTile, CaptionIconAndTagZero)
{
    const TileValues v = backTile();
    EXPECT_EQ(v.Caption, "BACK");
    EXPECT_TRUE(v.Notes.isEmpty());
    EXPECT_EQ(v.iconFile, "FolderUp.png");
    EXPECT_EQ(v.Tag, 0);
    EXPECT_TRUE(isBackTile(v.Caption));
}

TEST(BackTile, AListNamedBackIsTakenForTheBackTileButNotLookalikes)
{
    // Only the caption is passed in, so a header or item whose name is exactly BACK cannot be told
    // from the real back tile. Case, spaces and an extension all make a difference.
    EXPECT_TRUE(isBackTile(headerTile({"P", "BACK", ""}).Caption));
    EXPECT_TRUE(isBackTile(itemTile({7, "P", "BACK", "", "/p/BACK", "", true}, false).Caption));
    for (const char* other : {"Back", "BACK ", " BACK", "BACK.jpg", ""})
        EXPECT_FALSE(isBackTile(other)) << other;
}

TEST(ItemTile, BadgeIsTheUpperCasedExtensionOfTheName)
{
    struct Case {
        const char* name;
        const char* badge;
    };
    // The badge runs from the last dot after the last slash to the end: "a.b.tar.gz" gives ".GZ",
    // "trailing." gives a lone ".", and the dot in "dir.d/file" belongs to the folder, so that
    // badge is empty.
    const Case cases[] = {
        {"beach.jpeg", ".JPEG"},  {"Beach.Jpg", ".JPG"},
        {"README", ""},           {"a.b.tar.gz", ".GZ"},
        {"trailing.", "."},       {"dir.d/file", ""},
        {".hidden", ".HIDDEN"},   {"", ""},
        {"dir/file.png", ".PNG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(itemTile({1, "P", c.name, "", "/x", "", false}, false).Badge, c.badge) << c.name;
}

TEST(ItemTile, PictureSourceByKindAndOption)
{
    struct Case {
        const char* kind;
        bool hasImage;
        const char* iconPath;
        bool useImagePath;
        TilePicture picture;
        const char* file; // iconFile or picturePath
    };
    // For a photo the option decides the source: off, the stored image is used if there is one;
    // on, the icon path is used whether or not an image is stored, and an empty path gives None
    // with no return to the stored image. V, M and T ignore both settings, and an unknown kind
    // gets no picture.
    const Case cases[] = {
        {"P", true, "/pics/a.jpg", false, TilePicture::StoredImage, ""},
        {"P", false, "/pics/a.jpg", false, TilePicture::None, ""},
        {"P", true, "/pics/a.jpg", true, TilePicture::IconPathFile, "/pics/a.jpg"},
        {"P", false, "/pics/a.jpg", true, TilePicture::IconPathFile, "/pics/a.jpg"},
        {"P", true, "", true, TilePicture::None, ""},
        {"V", true, "/v.mp4", false, TilePicture::BmpIcon, "Video.png"},
        {"M", false, "/m.mp3", true, TilePicture::BmpIcon, "Music.png"},
        {"T", false, "/t.txt", false, TilePicture::BmpIcon, "Texts.png"},
        {"X", true, "/x", false, TilePicture::None, ""},
        {"", true, "/x", true, TilePicture::None, ""},
    };
    for (const Case& c : cases) {
        const TileValues v = itemTile(
            {42, c.kind, "n.jpg", "d", "/path/n.jpg", c.iconPath, c.hasImage}, c.useImagePath);
        SCOPED_TRACE(std::string(c.kind) + " " + (c.useImagePath ? "folder" : "stored"));
        EXPECT_EQ(v.picture, c.picture);
        // An icon tile carries its file in iconFile, the others in picturePath, which must be
        // empty for StoredImage and None.
        const QString file = v.picture == TilePicture::BmpIcon ? v.iconFile : v.picturePath;
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(v.Tag, 42);
        EXPECT_EQ(v.DataString, "/path/n.jpg");
        EXPECT_EQ(v.Caption, "n.jpg");
        EXPECT_EQ(v.Notes, "d");
    }
}
