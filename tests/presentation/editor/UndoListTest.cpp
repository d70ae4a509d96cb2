/*
 * Drives the undo history from both ends: the list that numbers the steps and the files that hold
 * their pixels. Each save writes one numbered file and moves the position up by one; an undo
 * removes the newest file and returns the picture of the entry below it. Entry 1 is the opened
 * picture, which undo returns but does not delete. The list tests share a fixture with a folder of
 * its own, while the file tests write and read single files directly and compare pixels, sizes and
 * error texts.
 */
#include "presentation/editor/UndoList.h"
#include "presentation/editor/UndoFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace presentation::editor;

namespace {

// A picture whose every pixel differs from its neighbours, so a wrong row or byte shows.
QImage pattern(int w, int h, int seed, QImage::Format format = QImage::Format_RGB32)
{
    // Painting happens in ARGB32 because setPixel takes a colour there, while in an indexed or
    // mono picture it takes a palette index. The conversion comes last, so one recipe serves each
    // format. The seed counts modulo 256, so seeds 300 and 44 give the same picture, but
    // neighbouring seeds such as 300 and 301 differ.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         qRgba((x * 7 + seed) & 255, (y * 13 + seed * 3) & 255,
                               (x * y + seed) & 255, (x + y * 3 + 40) & 255));
    return img.convertToFormat(format);
}

class UndoListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File names are joined straight onto this path, so it has to end in a slash. The folder
        // must also exist before the first save, as a save into a missing folder fails.
        folder = data.file("Temp") + "/";
        QDir().mkpath(folder);
        list.PICTFOLDER = folder;
    }
    bool has(const QString& name) const { return QFileInfo::exists(folder + name); }

    // Members are destroyed in reverse order, so the folder object outlives the list that keeps
    // its files there.
    qmtest::DataFolder data;
    QString folder;
    UndoList list;
};

} // namespace

TEST_F(UndoListTest, BeachSequenceUndoesToTheExactPictures)
{
    const QImage opened = pattern(64, 48, 1), stroke1 = pattern(64, 48, 2),
                 stroke2 = pattern(64, 48, 3);
    list.VIMBRELNAME = "beach.jpg";
    ASSERT_TRUE(list.SaveUndoStep(opened));
    EXPECT_TRUE(has("beach@1.jpg"));
    ASSERT_TRUE(list.SaveUndoStep(stroke1));
    ASSERT_TRUE(list.SaveUndoStep(stroke2));
    // The position is the index of the newest entry, counted from 1, so three saves give 3 and
    // slot 3 holds the latest name.
    EXPECT_EQ(list.IMAGE_ARRPOS, 3);
    EXPECT_EQ(list.DRWIMAGE_ARR[3], "beach@3.jpg");

    EXPECT_EQ(list.UndoLastStep(), stroke1);
    EXPECT_FALSE(has("beach@3.jpg"));
    EXPECT_EQ(list.UndoLastStep(), opened);
    EXPECT_FALSE(has("beach@2.jpg"));
    EXPECT_EQ(list.IMAGE_ARRPOS, 1);
    // A third undo reloads the opened picture and deletes nothing.
    EXPECT_EQ(list.UndoLastStep(), opened);
    EXPECT_TRUE(has("beach@1.jpg"));
    EXPECT_EQ(list.IMAGE_ARRPOS, 1);
}

TEST_F(UndoListTest, ThreeHundredAndOneEntriesAtMostThenUndoToThreeHundred)
{
    list.VIMBRELNAME = "beach.jpg";
    // Fills the list to its limit with tiny pictures, each entry differing from the one before it,
    // so an undo that lands one entry off is noticed.
    for (int i = 1; i <= kUndoEntries; ++i)
        ASSERT_TRUE(list.SaveUndoStep(pattern(3, 2, i))) << i;
    QString why;
    EXPECT_FALSE(list.SaveUndoStep(pattern(3, 2, 999), &why));
    // A full list refuses the new step and does not push out the oldest: the position stays at
    // 301, no file 302 appears, and the next undo deletes 301 and returns picture 300.
    EXPECT_EQ(list.IMAGE_ARRPOS, kUndoEntries);
    EXPECT_FALSE(has("beach@302.jpg"));
    EXPECT_EQ(list.UndoLastStep(), pattern(3, 2, 300));
    EXPECT_EQ(list.IMAGE_ARRPOS, 300);
    EXPECT_FALSE(has("beach@301.jpg"));
}

TEST_F(UndoListTest, ClearingDeletesItsOwnFilesAndTheNextPictureStartsAtOne)
{
    list.VIMBRELNAME = "beach.jpg";
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(list.SaveUndoStep(pattern(5, 5, i)));
    // This file lies in the same folder but was not saved by the list. A clear that emptied the
    // whole folder would delete it too.
    const QString foreign = data.write("Temp/notes.txt", "someone else's");
    list.ClearUndoFiles();
    EXPECT_EQ(list.IMAGE_ARRPOS, 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"notes.txt"});
    EXPECT_TRUE(QFileInfo::exists(foreign));

    list.VIMBRELNAME = "dunes.png";
    ASSERT_TRUE(list.SaveUndoStep(pattern(5, 5, 9)));
    // Clearing put the position back to 0, so the numbering restarts at 1 under the new picture's
    // name.
    EXPECT_EQ(list.IMAGE_ARRPOS, 1);
    EXPECT_EQ(list.DRWIMAGE_ARR[1], "dunes@1.png");
}

TEST_F(UndoListTest, AFailedWriteKeepsNoEntry)
{
    list.VIMBRELNAME = "beach.jpg";
    ASSERT_TRUE(list.SaveUndoStep(pattern(8, 8, 1)));
    ASSERT_TRUE(QDir().mkpath(folder + "beach@2.jpg")); // a folder where the file goes
    QString why;
    // The failed step must leave no trace in the list. If the position had moved to 2, the next
    // undo would count from an entry that has no file behind it.
    EXPECT_FALSE(list.SaveUndoStep(pattern(8, 8, 2), &why));
    EXPECT_TRUE(why.contains("beach@2.jpg")) << why.toStdString();
    EXPECT_EQ(list.IMAGE_ARRPOS, 1);
    EXPECT_TRUE(list.DRWIMAGE_ARR[2].isEmpty());
    // Undo still finds the opened picture.
    EXPECT_EQ(list.UndoLastStep(), pattern(8, 8, 1));

    // No undo folder at all: nothing is recorded either.
    UndoList gone(data.file("missing") + "/");
    gone.VIMBRELNAME = "a.png";
    EXPECT_FALSE(gone.SaveUndoStep(pattern(8, 8, 1)));
    EXPECT_EQ(gone.IMAGE_ARRPOS, 0);
    EXPECT_TRUE(gone.UndoLastStep().isNull()); // an empty list undoes nothing
}

TEST_F(UndoListTest, TheOpeningEntryIsWrittenAlongsideAndDroppedWhenItFails)
{
    list.VIMBRELNAME = "beach.jpg";
    list.SaveOpeningStep(pattern(300, 200, 1));
    // The opening entry takes position 1 at once, before its write is known to have succeeded. A
    // failure therefore only comes to light at a later call, as the second half of this test
    // shows.
    EXPECT_EQ(list.IMAGE_ARRPOS, 1);
    ASSERT_TRUE(list.SaveUndoStep(pattern(300, 200, 2))); // waits for entry 1 first
    EXPECT_EQ(list.IMAGE_ARRPOS, 2);
    EXPECT_EQ(list.UndoLastStep(), pattern(300, 200, 1));
    list.ClearUndoFiles();

    ASSERT_TRUE(QDir().mkpath(folder + "dunes@1.png")); // a folder where the file goes
    list.VIMBRELNAME = "dunes.png";
    list.SaveOpeningStep(pattern(30, 20, 3));
    // Settling reports the failed write and takes the entry back, so position and name are as if
    // the picture had never been added.
    EXPECT_FALSE(list.Settle());
    EXPECT_EQ(list.IMAGE_ARRPOS, 0);
    EXPECT_TRUE(list.DRWIMAGE_ARR[1].isEmpty());
    EXPECT_TRUE(list.UndoLastStep().isNull());
    EXPECT_TRUE(list.Settle()); // nothing pending any more
}

TEST_F(UndoListTest, AnUnreadableEntryIsAClearError)
{
    list.VIMBRELNAME = "beach.jpg";
    ASSERT_TRUE(list.SaveUndoStep(pattern(8, 8, 1)));
    ASSERT_TRUE(list.SaveUndoStep(pattern(8, 8, 2)));
    // Spoils the older of the two entries, because that is the one the undo from position 2 has to
    // load.
    data.write("Temp/beach@1.jpg", "not an undo file");
    // A try block is used so that the message can be checked for the file name. FAIL leaves the
    // test by returning, so the handler below does not catch it.
    try {
        list.UndoLastStep();
        FAIL() << "expected an error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString(e.what()).contains("beach@1.jpg")) << e.what();
    }
}

TEST(UndoFileName, BaseAtIndexExtensionCleanedAndCut)
{
    struct Case {
        QString name;
        int index;
        QString expected;
    };
    const Case cases[] = {
        {"beach.jpg", 2, "beach@2.jpg"},
        {"noext", 1, "noext@1"},
        {"a.b.png", 3, "a.b@3.png"},
        {QString("be") + QChar(1) + "ach\n.jpg", 4, "beach@4.jpg"},
        {"", 1, "@1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UndoList::undoFileName(c.name, c.index), c.expected) << c.name.toStdString();

    // The limit is counted in UTF-8 bytes, not characters: the 300 letters alone take 600 bytes.
    // The suffix @301.jpg needs 8, which leaves 247 bytes, or 123 whole letters. Only the base may
    // be cut, since losing the index or extension would make entries collide.
    const QString longName = QString(300, QChar(0x00E9)) + ".jpg"; // two bytes a character
    const QString cut = UndoList::undoFileName(longName, 301);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith("@301.jpg"));
    EXPECT_TRUE(cut.startsWith(QChar(0x00E9)));
}

TEST(UndoFile, EveryPixelFormatComesBackExactly)
{
    qmtest::DataFolder data;
    QImage indexed(33, 17, QImage::Format_Indexed8);
    // In this format setPixel stores an index into the table, so the table, with its
    // half-transparent third colour, has to survive the round trip along with the indices.
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50), qRgba(9, 8, 7, 128)});
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
            indexed.setPixel(x, y, uint((x + y) % 3));
    // The odd widths leave padding at the end of many lines: 37 pixels of RGB888 take 111 bytes in
    // a line of 112. Code that mistakes the line length for the pixel bytes would shift the rows.
    const QImage pictures[] = {
        pattern(37, 19, 1, QImage::Format_RGB32),
        pattern(37, 19, 2, QImage::Format_ARGB32),
        pattern(37, 19, 3, QImage::Format_ARGB32_Premultiplied),
        pattern(37, 19, 4, QImage::Format_RGB888),
        pattern(37, 19, 5, QImage::Format_Grayscale8),
        pattern(37, 19, 6, QImage::Format_RGBA64),
        pattern(37, 19, 7, QImage::Format_Mono),
        indexed,
        pattern(1, 1, 8),
        pattern(3000, 2100, 9), // several bands
    };
    for (const QImage& p : pictures) {
        // The same path is used in each round, so a write must fully replace the file before it,
        // even when the 1 x 1 picture follows larger ones.
        const QString path = data.file("x@1.jpg");
        ASSERT_TRUE(writeUndoFile(p, path).ok());
        // The bound is worked out from the picture alone and must not be lower than the real file
        // size.
        EXPECT_LE(QFileInfo(path).size(), undoFileBound(p));
        const auto back = readUndoFile(path);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        EXPECT_EQ(back.image.format(), p.format());
        EXPECT_EQ(back.image, p) << p.format();
    }
}

TEST(UndoFile, DamagedFilesAreRefusedClearly)
{
    qmtest::DataFolder data;
    const QString good = data.file("good@1.png");
    ASSERT_TRUE(writeUndoFile(pattern(200, 100, 1), good).ok());
    const QByteArray bytes = qmtest::readAll(good);
    // The first two cases start wrongly. The last two keep the genuine first bytes, so checking
    // only the beginning would let them through.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x')},
        {"cut", bytes.left(bytes.size() / 2)},
        {"header only", bytes.left(36)},
    };
    for (const auto& [label, content] : cases) {
        const QString path = data.write(QString("bad-%1@1.png").arg(label), content);
        const auto r = readUndoFile(path);
        EXPECT_FALSE(r.ok()) << label;
        EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
    }
    EXPECT_FALSE(readUndoFile(data.file("none@1.png")).ok());
    // A null picture is refused and must not leave an empty file behind.
    EXPECT_FALSE(writeUndoFile(QImage(), data.file("null@1.png")).ok());
    EXPECT_FALSE(QFileInfo::exists(data.file("null@1.png")));
}

TEST_F(UndoListTest, DroppingNewerEntriesDeletesTheirFilesAndUndoGoesOnFromThere)
{
    list.VIMBRELNAME = "beach.jpg";
    const QImage opened = pattern(8, 6, 1), kept = pattern(8, 6, 2);
    ASSERT_TRUE(list.SaveUndoStep(opened));
    ASSERT_TRUE(list.SaveUndoStep(kept));
    ASSERT_TRUE(list.SaveUndoStep(pattern(8, 6, 3)));
    ASSERT_TRUE(list.SaveUndoStep(pattern(8, 6, 4)));
    // The argument is the last entry to keep: 3 and 4 lose their files and names, and 2 becomes
    // the newest.
    list.DropNewerThan(2);
    EXPECT_EQ(list.IMAGE_ARRPOS, 2);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"beach@1.jpg", "beach@2.jpg"}));
    EXPECT_TRUE(list.DRWIMAGE_ARR[3].isEmpty());
    list.DropNewerThan(5); // nothing newer: nothing changes
    EXPECT_EQ(list.IMAGE_ARRPOS, 2);
    // The freed number 3 is used again, so the undo after it must drop this new picture and return
    // to entry 2.
    ASSERT_TRUE(list.SaveUndoStep(pattern(8, 6, 5)));
    EXPECT_EQ(list.DRWIMAGE_ARR[3], "beach@3.jpg");
    EXPECT_EQ(list.UndoLastStep(), kept);
    EXPECT_EQ(list.UndoLastStep(), opened);
}
