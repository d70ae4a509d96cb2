/*
 * Checks that downloading an album saves its photo files, records them in the item table and adds
 * one header row for the album. Each test makes a fresh data folder with empty tables and an input
 * whose fetch hands out plain coloured pictures instead of using the network. It then runs
 * downloadAlbumItems and reads the saved table file back through a second table object, so the row
 * counts show what reached the disk and not just what is in memory.
 */
#include "sharing/cloud/AlbumDownload.h"

#include "catalogue/tables/MediaTables.h"
#include "platform/image/ImageFile.h"
#include "platform/table/ClientDataSet.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace sharing::cloud;
using platform::TClientDataSet;

namespace {

// Fixed, so that the stored dates can be compared exactly.
const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// Both tables are defined, created and saved empty here, so their files are on disk before a
// download starts. The data folder must outlive this object's use.
struct Tables {
    explicit Tables(const qmtest::DataFolder& data)
    {
        catalogue::defineMediaItemTable(items);
        items.SetFileName(data.file("MediaD.cds"));
        items.CreateDataSet();
        items.SaveToFile();
        catalogue::defineMediaHeaderTable(headers);
        headers.SetFileName(data.file("MediaH.cds"));
        headers.CreateDataSet();
        headers.SaveToFile();
    }
    TClientDataSet items, headers;
};

// Names and colours pair up by index, and colours needs at least as many entries as names because
// the fetch indexes it unchecked. An invalid colour makes that photo's fetch fail.
AlbumDownloadInput album(const qmtest::DataFolder& data, const QStringList& names,
                         std::vector<QColor> colours)
{
    AlbumDownloadInput in;
    in.albumTitle = "Holiday";
    in.folder = data.path() + "/dl/";
    in.group = "Friends";
    in.now = kNow;
    for (const QString& n : names)
        in.photos.push_back({n, n + " text"});
    // Captures colours by value, since the fetch runs after this function has returned.
    in.fetch = [colours](int i) {
        platform::cloud::FetchedPicture p;
        if (!colours[i].isValid()) {
            p.error = "The service answered HTTP 404.";
            return p;
        }
        // Larger than the 1024 x 512 copy expected in the table, so the size tells the file's
        // picture from the stored one.
        p.image = QImage(2048, 1024, QImage::Format_RGB32);
        p.image.fill(colours[i]);
        return p;
    };
    return in;
}

// Rows of the item file as another table object reads them.
std::vector<std::pair<QString, QString>> itemsOnDisk(const QString& path)
{
    TClientDataSet t;
    catalogue::defineMediaItemTable(t);
    t.SetFileName(path);
    t.Open();
    std::vector<std::pair<QString, QString>> rows;
    for (t.First(); !t.Eof(); t.Next())
        rows.emplace_back(t.FieldByName("Path").AsString(), t.FieldByName("Group").AsString());
    return rows;
}

} // namespace

TEST(AlbumDownload, WritesEveryValueAndASecondRunUpdatesTheSameItems)
{
    qmtest::DataFolder data;
    QDir().mkpath(data.path() + "/dl");
    Tables t(data);
    // The names cover a duplicate, a missing extension and a path that climbs out of the folder.
    // They end up as a.jpg, a (2).jpg, noext.jpg and b.png, all inside dl.
    const AlbumDownloadInput in = album(data, {"a.jpg", "a.jpg", "noext", "../b.png"},
                                        {Qt::red, Qt::green, Qt::blue, Qt::gray});
    const AlbumDownloadResult first = downloadAlbumItems(t.items, in);
    EXPECT_EQ(first.saved, 4);
    EXPECT_TRUE(first.failed.empty());
    auto rows = itemsOnDisk(data.file("MediaD.cds"));
    ASSERT_EQ(rows.size(), 4u);

    // Locate also moves the table to the found row, which the field reads below depend on.
    ASSERT_TRUE(t.items.Locate("MediaList;RecordType;Path",
                               QVariantList{"Holiday", "P", in.folder + "a (2).jpg"}));
    const auto f = [&](const char* name) { return t.items.FieldByName(name).AsString(); };
    EXPECT_EQ(f("Name"), "Holiday");
    EXPECT_EQ(f("Description"), "Holiday Description");
    EXPECT_EQ(f("IconPath"), in.folder + "a (2).jpg");
    EXPECT_EQ(f("Priority"), "07 - Valuable");
    EXPECT_EQ(f("Group"), "Friends");
    EXPECT_EQ(f("Type"), "Photo");
    EXPECT_EQ(f("SearchWord"), "Holiday");
    EXPECT_EQ(f("SearchWord2"), "");
    EXPECT_EQ(f("LastUpdated"), catalogue::FlopDate(kNow));
    // The stored picture is the reduced copy; the file keeps the full size.
    EXPECT_EQ(t.items.FieldByName("Image").AsImage().size(), QSize(1024, 512));
    EXPECT_EQ(platform::image::decodeFile(in.folder + "a (2).jpg").image.size(), QSize(2048, 1024));
    EXPECT_TRUE(QFileInfo::exists(in.folder + "noext.jpg"));
    EXPECT_TRUE(QFileInfo::exists(in.folder + "b.png"));

    // Only the group differs, so four rows all showing Work prove that the rows were updated, not
    // added again.
    AlbumDownloadInput again = in;
    again.group = "Work";
    EXPECT_EQ(downloadAlbumItems(t.items, again).saved, 4);
    rows = itemsOnDisk(data.file("MediaD.cds"));
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& [path, group] : rows)
        EXPECT_EQ(group, "Work") << path.toStdString();

    EXPECT_TRUE(addAlbumHeader(t.headers, "Holiday", kNow));
    EXPECT_FALSE(addAlbumHeader(t.headers, "Holiday", kNow));
    TClientDataSet h;
    catalogue::defineMediaHeaderTable(h);
    h.SetFileName(data.file("MediaH.cds"));
    h.Open();
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h.FieldByName("MediaListDesc").AsString(), "Holiday Description");
    EXPECT_EQ(h.FieldByName("DateCreated").AsDateTime(), kNow);
}

// The second photo fails on saving and the third on fetching, so two of four are saved and the
// failures keep the photos' order.
TEST(AlbumDownload, AFailedPhotoIsNamedAndTheRestGoOn)
{
    qmtest::DataFolder data;
    QDir().mkpath(data.path() + "/dl");
    // A folder where the second photo's file goes: its save fails.
    QDir().mkpath(data.path() + "/dl/two.jpg");
    Tables t(data);
    const AlbumDownloadInput in = album(data, {"one.jpg", "two.jpg", "three.jpg", "four.jpg"},
                                        {Qt::red, Qt::green, QColor(), Qt::blue});
    const AlbumDownloadResult r = downloadAlbumItems(t.items, in);
    EXPECT_EQ(r.saved, 2);
    ASSERT_EQ(r.failed.size(), 2u);
    EXPECT_EQ(r.failed[0].first, "two.jpg");
    EXPECT_EQ(r.failed[1].first, "three.jpg");
    EXPECT_TRUE(r.failed[1].second.contains("404"));
    EXPECT_EQ(itemsOnDisk(data.file("MediaD.cds")).size(), 2u);
    EXPECT_TRUE(QFileInfo(data.path() + "/dl/two.jpg").isDir());
}

TEST(AlbumDownload, TheItemTablesFilterDoesNotHideTheAlbumsItems)
{
    qmtest::DataFolder data;
    QDir().mkpath(data.path() + "/dl");
    Tables t(data);
    const AlbumDownloadInput in = album(data, {"a.jpg"}, {Qt::red});
    downloadAlbumItems(t.items, in);
    // This filter hides the Holiday row. If the second download missed it, a duplicate would be
    // added and the count would be 2.
    t.items.SetFilter(platform::FilterText("MediaList", "Another list"));
    t.items.SetFiltered(true);
    downloadAlbumItems(t.items, in);
    EXPECT_TRUE(t.items.Filtered());
    EXPECT_EQ(itemsOnDisk(data.file("MediaD.cds")).size(), 1u);
}
