#include "presentation/editor/SaveNames.h"
#include "platform/image/ImageFile.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace presentation::editor;

TEST(SaveNames, ExtensionByFilterDotOrNotDottedFolder)
{
    struct Case {
        QString chosen;
        int filter;
        QString expected;
    };
    const Case cases[] = {
        {"/p/beach", 1, "/p/beach.JPG"},
        {"/p/beach", 2, "/p/beach.TIF"},
        {"/p/beach", 3, "/p/beach.BMP"},
        {"/p/beach", 4, "/p/beach.ICO"},
        {"/p/beach", 5, "/p/beach.PNG"},
        {"/p/beach", 6, "/p/beach.PSD"},
        {"/p/beach", 7, "/p/beach.WMF"},
        {"/p/beach", 8, "/p/beach.JPG"}, // the GIF filter saves a JPEG
        {"/p/beach", 9, "/p/beach"},     // "All Picture Files": as typed
        {"/p/beach.png", 1, "/p/beach.png"},
        {"/p/beach.", 5, "/p/beach."},
        {"/my.pictures/beach", 1, "/my.pictures/beach.JPG"}, // a dotted folder is not a dot
        {"beach", 0, "beach"},
        {"beach", 10, "beach"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameWithSaveExtension(c.chosen, c.filter), c.expected)
            << c.chosen.toStdString() << " " << c.filter;
}

TEST(SaveNames, FilterIsTheNinePictureLabelsAndMasks)
{
    const QString f = saveDialogFilter();
    EXPECT_TRUE(
        f.startsWith("JPEG and JPEG2000 (JPG, JP2 and J2K)|*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2|"));
    EXPECT_TRUE(f.endsWith("All Picture Files|*.JPG;*.JPE;*.JPEG;*.J2K;*.JP2;*.TIFF;*.TIF;*.BMP;"
                           "*.ICO;*.ICNS;*.PNG;*.PSD;*.WMF;*.GIF;*.TGA|"));
    EXPECT_EQ(f.count('|'), 18);
}

// Each filter's file, written as the editor writes it, is read back by ImageMagick; a format
// no library here can write is refused by name and leaves no file.
TEST(SaveNames, WrittenFilesAreReadBackByIdentify)
{
    qmtest::DataFolder data;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(30, 140, 220));
    const std::pair<int, const char*> expected[] = {
        {1, "JPEG"}, {2, "TIFF"}, {3, "BMP3"}, {4, "ICO"},
        {5, "PNG"},  {6, "PSD"},  {7, "WMF"},  {8, "JPEG"},
    };
    for (const auto& [filter, magick] : expected) {
        const QString path = nameWithSaveExtension(data.file(QString("f%1").arg(filter)), filter);
        const auto saved = platform::image::encodeFile(picture, path);
        if (!saved.ok()) {
            EXPECT_TRUE(saved.error.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
                << saved.error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path));
            continue;
        }
        QByteArray out;
        ASSERT_EQ(qmtest::runProgram("identify", {"-format", "%m %w %h\n", path}, &out), 0)
            << path.toStdString();
        // A WMF is measured in points, not pixels: only its kind is checked.
        const QByteArray want = QByteArray(magick) + (QByteArray(magick) == "WMF" ? " " : " 40 30");
        EXPECT_TRUE(out.startsWith(want)) << out.constData();
    }
}
