// The shipped tile icons: every name the tile lists and trees load, drawn from an SVG source.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

namespace {

const char* const kIcons[] = {
    "FolderUp", "Closed", "Photo", "Photos", "Texts", "Music", "Video", "SlideShow",
};

// Ends with a slash, so callers append a file name or "src/" directly.
QString iconDir()
{
    return qmtest::sourceDir() + QStringLiteral("/resources/icons/");
}

} // namespace

TEST(TileIcons, EachIconIsA128PixelPngWithATransparentCorner)
{
    for (const char* name : kIcons) {
        SCOPED_TRACE(name);
        const QString path = iconDir() + name + QStringLiteral(".png");
        QImage image;
        // Naming the format makes a picture of another type fail even when its file ends in .png.
        ASSERT_TRUE(image.load(path, "PNG")) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(128, 128));
        EXPECT_TRUE(image.hasAlphaChannel());
        // Alpha runs from 0, fully transparent, to 255, opaque; the centre must be solid.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(64, 64)), 255);
    }
}

TEST(TileIcons, EachIconHasItsSvgSource)
{
    for (const char* name : kIcons) {
        const QFileInfo source(iconDir() + QStringLiteral("src/") + name + QStringLiteral(".svg"));
        EXPECT_TRUE(source.isFile()) << name;
    }
}

TEST(TileIcons, IconsAreDistinctPictures)
{
    QList<QImage> seen;
    for (const char* name : kIcons) {
        // Each icon is compared with all before it, 28 pairs for eight names. Two icons that fail
        // to load are both null images, which compare equal and fail too.
        QImage image(iconDir() + name + QStringLiteral(".png"));
        for (const QImage& other : seen)
            EXPECT_NE(image, other) << name;
        seen << image;
    }
}
