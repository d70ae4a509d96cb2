/*
 * Pins the names given to photos when they are downloaded, saved and uploaded, and the checks that
 * pick out previewable files and dark styles. The name tests are plain pairs of input and expected
 * output. Only the style test reads the disk, and it finds the styles through QM_SOURCE_DIR.
 */
#include "sharing/cloud/CloudNames.h"

#include <QColor>
#include <QDir>

#include <gtest/gtest.h>

using namespace sharing::cloud;

TEST(CloudNames, AlbumPhotosGetSafeDistinctNamesInListingOrder)
{
    // The number in a made-up name is the photo's place in the whole listing, counted from 1: the
    // empty second entry becomes "photo2.jpg" and the ".." in ninth place "photo9.jpg". Both kinds
    // of slash cut off what stands before them.
    const QStringList service{"a.jpg", "",        "../x",     "noext", "a.jpg",
                              "a.jpg", " b.png ", "c\\d.gif", "..",    QString(300, 'n')};
    const QStringList expected{"a.jpg",     "photo2.jpg", "x.jpg", "noext.jpg",  "a (2).jpg",
                               "a (3).jpg", "b.png",      "d.gif", "photo9.jpg", "photo10.jpg"};
    EXPECT_EQ(albumFileNames(service), expected);
    // A second download of the same listing maps every photo to the same file.
    EXPECT_EQ(albumFileNames(service), expected);
}

TEST(CloudNames, SavedAndUploadedNames)
{
    EXPECT_EQ(photoSaveName("  /tmp/dl/photo  "), "/tmp/dl/photo.jpg");
    EXPECT_EQ(photoSaveName("/tmp/dl/a.png"), "/tmp/dl/a.png");
    EXPECT_EQ(folderOf("/tmp/dl/photo.jpg"), "/tmp/dl/");
    EXPECT_EQ(folderOf("photo.jpg"), "");
    EXPECT_EQ(dropboxUploadName("/home/u/Pictures/noext"), "noext.jpg");
    EXPECT_EQ(dropboxUploadName("/home/u/a.b/c"), "c"); // the "." of the folder counts
    EXPECT_EQ(googleUploadFile("/data/dl", 7), "/data/dl/SndtoGooglePls7.jpg");
    EXPECT_EQ(googleUploadFile("/data/dl/", 999), "/data/dl/SndtoGooglePls999.jpg");
}

TEST(CloudNames, PreviewOnlyForPngAndJpegInAnyCase)
{
    for (const char* yes : {"a.JPEG", "a.jpeg", "b.Jpg", "c.png"})
        EXPECT_TRUE(isPreviewable(yes)) << yes;
    for (const char* no : {"a.gif", "jpeg", "a.jpeg.txt", "Photos"})
        EXPECT_FALSE(isPreviewable(no)) << no;
}

TEST(CloudNames, DarkStylesAreThoseWithADarkBackground)
{
    // Every shipped style: its first background colour decides.
    const QDir styles(qEnvironmentVariable("QM_SOURCE_DIR") + "/resources/styles");
    const QStringList files = styles.entryList({"*.Style"});
    // Without this an unset QM_SOURCE_DIR would leave the loop nothing to check, and the test
    // would pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        QFile file(styles.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const auto at = text.indexOf("background-color:");
        ASSERT_GE(at, 0) << f.toStdString();
        // "background-color:" is 17 characters long, and a colour such as "#1e2a3b" takes 7.
        const QColor c(text.mid(at + 17).trimmed().left(7));
        // Weighted brightness from 0 to 255: "#404040" gives 64 and is dark, while exactly 100 is
        // not.
        const bool dark = (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000 < 100;
        EXPECT_EQ(isDarkStyle(f), dark) << f.toStdString();
    }
    EXPECT_TRUE(isDarkStyle("Dark"));
    EXPECT_FALSE(isDarkStyle("Air"));
}
