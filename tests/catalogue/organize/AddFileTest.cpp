/*
 * Tests adding files to the table of media items, singly with AddFileToList() and in a batch with
 * addFilesToList(). newItemFor() works out the fields from path, list and time, and
 * AddFileToList() posts them as a row and saves the table before it returns. What reached the disk
 * is read through a second table object on the same file, as the first would answer from memory.
 * The batch gets its clock, picture loader and progress report as functions, so a test can fix the
 * time, count loads or cancel at a chosen file.
 */
#include "catalogue/organize/AddFile.h"

#include "catalogue/tables/MediaTables.h"
#include "platform/image/ImageFile.h"
#include "support/TestSupport.h"

#include "OrganizeTestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace catalogue::organize;
using platform::TClientDataSet;

namespace {

// A fixed time lets LastUpdated be compared exactly.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// The picture is encoded in memory; save() needs an open device, so the byte array is wrapped in a
// buffer.
QByteArray pngBytes(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The rows of the file as another table object reads them (what is on disk).
int rowsOnDisk(const QString& path)
{
    TClientDataSet t;
    // The fields are defined before the file is named and opened, the same order as in the tests
    // below.
    catalogue::defineMediaItemTable(t);
    t.SetFileName(path);
    t.Open();
    return t.RecordCount();
}

} // namespace

TEST(AddFileToList, EachKindGetsItsFieldsAndOnlyPhotosTheirPicture)
{
    struct Case {
        const char* listType;
        const char* recordType;
        const char* type;
        bool storesPicture;
    };
    const Case cases[] = {
        {"Photo", "P", "Photo", true},  {"Video", "V", "Video", false},
        {"Music", "M", "Music", false}, {"Texts", "T", "Text/Document", false},
        {"Unknown", "U", "", false},
    };
    qmtest::DataFolder dir;
    const QString file = dir.file("MediaD.cds");
    TClientDataSet items;
    orgtest::openItems(items, file);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const Case& c : cases) {
        // The apostrophe and the space at the end are deliberate: the path must be stored and
        // found unchanged with both, while the name loses the space. "/home/u/Kids' Photo.dat "
        // gives the name "Kids' Photo.dat".
        const QString path = QStringLiteral("/home/u/Kids' %1.dat ").arg(c.listType);
        // Every kind is handed the same picture, so an empty Image field below shows that the kind
        // decided, not a lack of data.
        AddFileToList(items, newItemFor(path, "Kids' List", c.listType, '/', kNow), picture);
        SCOPED_TRACE(c.listType);
        // The new row is current and was saved before the call returned.
        EXPECT_EQ(items.State(), platform::TDataSetState::dsBrowse);
        EXPECT_GT(items.FieldByName("ID").AsInteger(), 0);
        TClientDataSet disk;
        catalogue::defineMediaItemTable(disk);
        disk.SetFileName(file);
        disk.Open();
        ASSERT_TRUE(disk.Locate("Path", path));
        const QString name = QStringLiteral("Kids' %1.dat").arg(c.listType);
        const std::pair<const char*, QString> expected[] = {
            {"MediaList", "Kids' List"},
            {"RecordType", c.recordType},
            {"Name", name},
            {"Description", name + " Description"},
            {"Path", path},
            {"IconPath", path},
            {"Priority", "07 - Valuable"},
            {"Group", "Family"},
            {"Type", c.type},
            {"SearchWord", name},
            {"SearchWord2", name},
            {"Comments", name + " Comments"},
            {"LastUpdated", catalogue::localeDateTime(kNow)},
        };
        for (const auto& [field, value] : expected)
            EXPECT_EQ(disk.FieldByName(field).AsString(), value) << field;
        // The two date functions write this time differently, so using the wrong one would be
        // noticed.
        EXPECT_NE(disk.FieldByName("LastUpdated").AsString(), catalogue::FlopDate(kNow));
        EXPECT_EQ(disk.FieldByName("Image").IsNull(), !c.storesPicture);
        if (c.storesPicture) {
            EXPECT_EQ(disk.FieldByName("Image").AsImage().size(), QSize(64, 48));
        }
    }
}

TEST(AddFileToList, SameFileTwiceGivesTwoItemsAndANameOnlyAfterARealDelimiter)
{
    qmtest::DataFolder dir;
    TClientDataSet items;
    orgtest::openItems(items, dir.file("MediaD.cds"));
    AddFileToList(items, newItemFor("/p/a.jpg", "L", "Photo", '/', kNow));
    const int first = items.FieldByName("ID").AsInteger();
    AddFileToList(items, newItemFor("/p/a.jpg", "L", "Photo", '/', kNow));
    // The path is no key: the second row gets its own ID and the first one stays.
    EXPECT_NE(items.FieldByName("ID").AsInteger(), first);
    EXPECT_EQ(rowsOnDisk(dir.file("MediaD.cds")), 2);
    EXPECT_TRUE(items.FieldByName("Image").IsNull()); // no picture given

    // A delimiter at the very start does not count, so "/a.jpg" has no name, while "/p/a.jpg"
    // above has its second slash to go by. The description is still put together, from an empty
    // name.
    const NewItem noName = newItemFor("/a.jpg", "L", "Photo", '/', kNow);
    EXPECT_EQ(noName.Name, "");
    EXPECT_EQ(noName.Description, " Description");
    EXPECT_EQ(noName.Path, "/a.jpg");
}

TEST(AddFileToList, AFailedSaveLeavesNoHalfRowPending)
{
    qmtest::DataFolder dir;
    const QString folderInTheWay = dir.file("MediaD.cds");
    // A folder in the place of the table's file makes the write fail whatever rights the user has.
    ASSERT_TRUE(QDir().mkpath(folderInTheWay));
    TClientDataSet items;
    catalogue::defineMediaItemTable(items);
    items.SetFileName(folderInTheWay);
    items.CreateDataSet();
    EXPECT_THROW(AddFileToList(items, newItemFor("/p/a.mp3", "L", "Music", '/', kNow)),
                 platform::TableError);
    // The row is no longer being edited, so the table can be used further after the error.
    EXPECT_EQ(items.State(), platform::TDataSetState::dsBrowse);
    EXPECT_EQ(items.RecordCount(), 1); // posted in memory; only the file write failed
}

TEST(AddFilesToList, AnUnreadablePictureIsNamedAndTheRestAreAdded)
{
    qmtest::DataFolder dir;
    const QString a = dir.write("in/a.png", pngBytes(40, 30, 0xff0000ff));
    const QString bad = dir.write("in/bad.jpg", "this is not a picture");
    const QString missing = dir.file("in/missing.png");
    const QString b = dir.write("in/b.png", pngBytes(20, 10, 0xff00ff00));
    TClientDataSet items;
    orgtest::openItems(items, dir.file("MediaD.cds"));

    std::vector<int> progress;
    BatchAddInput in;
    // The two failing files stand in the middle, so the row for b shows that the batch went on
    // after them.
    in.paths = {a, bad, missing, b};
    in.currentList = "Trip";
    in.currentListType = "Photo";
    in.now = [] { return kNow; };
    in.loadPicture = [](const QString& p) { return platform::image::decodeFile(p); };
    // Called once for each file, failed ones included, which is why the counts run from 1 to 4
    // with only two rows added.
    in.progress = [&](int done, int total) {
        progress.push_back(done);
        EXPECT_EQ(total, 4);
        return true;
    };
    const BatchAddResult r = addFilesToList(items, in);
    EXPECT_EQ(r.added, 2);
    EXPECT_FALSE(r.cancelled);
    // Stops here if the size is wrong, since the next lines index into the list.
    ASSERT_EQ(r.failed.size(), 2u);
    EXPECT_EQ(r.failed[0].first, bad);
    EXPECT_EQ(r.failed[1].first, missing);
    EXPECT_FALSE(r.failed[0].second.isEmpty());
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(rowsOnDisk(dir.file("MediaD.cds")), 2);
    ASSERT_TRUE(items.Locate("Path", b));
    EXPECT_EQ(items.FieldByName("Image").AsImage().size(), QSize(20, 10));
    EXPECT_FALSE(items.Locate("Path", bad));
}

TEST(AddFilesToList, CancelStopsAfterTheCurrentFileAndKeepsWhatWasAdded)
{
    qmtest::DataFolder dir;
    TClientDataSet items;
    orgtest::openItems(items, dir.file("MediaD.cds"));
    BatchAddInput in;
    in.paths = {"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"};
    in.currentList = "Songs";
    in.currentListType = "Music";
    in.now = [] { return kNow; };
    int pictureLoads = 0;
    in.loadPicture = [&](const QString&) {
        ++pictureLoads;
        return platform::image::ImageResult{};
    };
    // Answers false at the second file: the first two are added by then and stay, and the last two
    // are not touched.
    in.progress = [](int done, int) { return done < 2; };
    const BatchAddResult r = addFilesToList(items, in);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(pictureLoads, 0); // music is never decoded
    EXPECT_EQ(rowsOnDisk(dir.file("MediaD.cds")), 2);

    in.progress = [](int, int) { return false; }; // cancel on the last file is no cancel
    // With a single file the answer false comes when nothing is left to stop, so the batch counts
    // as complete.
    in.paths = {"/m/5.mp3"};
    EXPECT_FALSE(addFilesToList(items, in).cancelled);
}
