/*
 * Checks that icon files are read by what they contain and that a cache keeps a picture once it
 * has been read. The plugin check looks at the files mapped into the process, which needs Linux's
 * /proc. It is also bound to its place: it has to run before anything uses Qt's own image readers
 * or writers, and the fixture's write helper does just that through QImage::save.
 */
#include "platform/image/IconCache.h"
#include "platform/image/PngWrite.h"

#include "PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qmtest::redCorner;

int imagePluginsMapped()
{
    // The kernel lists one line per mapped region, so a single plugin can count several times;
    // only zero or not zero means something. The -1 for an unreadable list differs from 0 too, so
    // the test fails instead of passing unchecked.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    return int(maps.readAll().count("/imageformats/"));
}

// Inside its tests the plain name IconCache means this fixture, so the cache under test has to be
// written with its full namespace.
class IconCache : public ::testing::Test {
protected:
    QString write(const QString& name, const QImage& image, const char* format)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

// First in its process: nothing has loaded Qt's image plugins yet.
TEST_F(IconCache, APngIconIsReadWithoutLoadingEveryImagePlugin)
{
    const QImage made = redCorner(QSize(48, 32)).convertToFormat(QImage::Format_ARGB32);
    // Written by our own encoder: Qt's writer asks every plugin too.
    const QString path = dir.filePath("Closed.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::image::png::encode(made));
    file.close();
    // Without this check a plugin loaded earlier would be blamed on readIcon.
    ASSERT_EQ(imagePluginsMapped(), 0);
    const QImage icon = platform::image::readIcon(path);
    EXPECT_EQ(imagePluginsMapped(), 0);
    // Both sides are brought to one format, because QImage's comparison also fails on pictures
    // that differ only in format.
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32), made);
}

TEST_F(IconCache, EachKindOfFileReadsAsWhatItIs)
{
    const QImage made = redCorner(QSize(40, 30)).convertToFormat(QImage::Format_RGB32);
    QFile damaged(dir.filePath("damaged.png"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The eight signature bytes are those of a real PNG, so the file looks like one by its content
    // and can fail only further on.
    damaged.write("\x89PNG\r\n\x1a\n then nothing a picture needs");
    damaged.close();
    QDir(dir.path()).mkdir("folder.png");
    const struct {
        QString path;
        bool picture;
    } cases[] = {
        {write("png.png", made, "png"), true},
        {write("bmp-named.png", made, "bmp"), true}, // not PNG after all: read as BMP
        {write("icon.bmp", made, "bmp"), true},
        {dir.filePath("damaged.png"), false},
        {dir.filePath("missing.png"), false},
        {dir.filePath("folder.png"), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        const QImage icon = platform::image::readIcon(c.path);
        EXPECT_EQ(!icon.isNull(), c.picture) << c.path.toStdString();
        if (c.picture) {
            EXPECT_EQ(icon.convertToFormat(QImage::Format_RGB32), made) << c.path.toStdString();
        }
    }
}

TEST_F(IconCache, AnIconIsReadOnceAndAMissingOneStaysMissing)
{
    const QString path = write("FolderUp.png", redCorner(QSize(16, 16)), "png");
    platform::image::IconCache cache;
    const QImage first = cache.get(path);
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(cache.get(path), first); // kept, not read again
    EXPECT_TRUE(cache.get(dir.filePath("none.png")).isNull());
}
