/*
 * Runs the Google Photos and Dropbox clients against a local fake server, and checks the Dropbox
 * tree and header helpers on plain values. A server test seeds a FakeCloud, gives the client an
 * in-memory secret store and signs in before its first call. Ids, paths and links returned by one
 * call feed the next, and uploaded content is fetched again to compare. Failures are mostly
 * checked twice, by the result and by the reason in the error text.
 */
#include "FakeCloud.h"

#include "platform/cloud/Dropbox.h"
#include "platform/cloud/GooglePhotos.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace platform::cloud;
using qmtest::FakeCloud;

namespace {

// Signs the service in against the fake server, as a user completing the browser page.
template <class Service> void signIn(Service& s, FakeCloud& cloud)
{
    // The key is set and the opener installed before DoAuth, which uses both. The opener just
    // keeps the address, and returning true reports it as opened.
    s.setKey("test-client", "test-secret");
    QUrl opened;
    s.setOpener([&](const QUrl& u, QString*) {
        opened = u;
        return true;
    });
    // The spy must exist before DoAuth. browse() runs nested event loops in which the signal may
    // already arrive, so the count is checked first and wait() covers only a later arrival.
    QSignalSpy got(&s, &OAuthService::ReceivedAccessToken);
    s.DoAuth();
    cloud.browse(opened);
    ASSERT_TRUE(got.count() == 1 || got.wait(10000)) << s.lastError().toStdString();
}

// The format is fixed to PNG whatever the name says. PNG is lossless, so tests can compare a
// fetched pixel with the exact colour. The file lives in the test's data folder and goes with it.
QString photoFile(const qmtest::DataFolder& data, const QString& name, QColor colour)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = data.file(name);
    img.save(path, "PNG");
    return path;
}

} // namespace

TEST(GooglePhotos, ListsEveryPageOfAlbumsAndPhotos)
{
    qmtest::DataFolder data;
    const QString red = photoFile(data, "red.png", Qt::red);
    QJsonArray albums;
    // Album 2 gets five photos and the others one each. With a page size of 2, the five albums
    // need pages of 2, 2 and 1, and so do the photos of album 2, so both listings have to follow
    // more than one page.
    for (int i = 0; i < 5; ++i) {
        QJsonArray photos;
        for (int j = 0; j < (i == 2 ? 5 : 1); ++j)
            photos.append(QJsonObject{{"filename", QString("p%1.png").arg(j)},
                                      {"description", QString("d%1").arg(j)},
                                      {"file", red}});
        albums.append(QJsonObject{{"title", QString("Album %1").arg(i)}, {"photos", photos}});
    }
    FakeCloud cloud({{"client_id", "test-client"}, {"page_size", 2}, {"albums", albums}});
    qmtest::MemorySecrets secrets;
    GooglePhotos g(cloud.settings(), secrets);
    signIn(g, cloud);

    std::vector<GoogleAlbum> got;
    ASSERT_TRUE(g.GetAlbums(got)) << g.lastError().toStdString();
    // ASSERT rather than EXPECT, as indexing a shorter vector below would be undefined behaviour.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4].title, "Album 4");
    std::vector<GooglePhoto> photos;
    ASSERT_TRUE(g.GetPhotos(got[2].id, photos));
    ASSERT_EQ(photos.size(), 5u);
    EXPECT_EQ(photos[3].filename, "p3.png");
    EXPECT_EQ(photos[3].description, "d3");
    const FetchedPicture pic = g.fetchPhoto(photos[0]);
    ASSERT_TRUE(pic.ok()) << pic.error.toStdString();
    EXPECT_EQ(pic.image.size(), QSize(40, 30));
    EXPECT_EQ(pic.image.pixelColor(1, 1), QColor(Qt::red));
    // The seed names no cover, so this address is the one that came with the album listing.
    const FetchedPicture cover = g.fetchPicture(QUrl(got[0].coverPhotoBaseUrl));
    EXPECT_TRUE(cover.ok());
}

TEST(GooglePhotos, UploadCreatesTheItemInTheAlbum)
{
    qmtest::DataFolder data;
    // Started without a seed, so the album is made through the service and its id is used from
    // there on.
    FakeCloud cloud;
    qmtest::MemorySecrets secrets;
    GooglePhotos g(cloud.settings(), secrets);
    signIn(g, cloud);
    GoogleAlbum album;
    ASSERT_TRUE(g.CreateAlbum("RerORA Album", album));
    ASSERT_TRUE(g.UploadPhoto(album.id, photoFile(data, "blue.png", Qt::blue), "Blue one"));
    std::vector<GooglePhoto> photos;
    ASSERT_TRUE(g.GetPhotos(album.id, photos));
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].filename, "blue.png");
    EXPECT_EQ(photos[0].description, "Blue one");
    EXPECT_EQ(g.fetchPhoto(photos[0]).image.pixelColor(0, 0), QColor(Qt::blue));
    // A missing file is a clear error, and nothing is added.
    EXPECT_FALSE(g.UploadPhoto(album.id, data.file("none.png"), "x"));
    // The reason has to name the file, so that the user can tell which one was not read.
    EXPECT_TRUE(g.lastError().contains("none.png"));
    // An album the service does not know: its own reason.
    EXPECT_FALSE(g.UploadPhoto("nope", data.file("blue.png"), "x"));
    EXPECT_TRUE(g.lastError().contains("Invalid album ID")) << g.lastError().toStdString();
}

TEST(GooglePhotos, APictureThatIsNotOneIsAClearError)
{
    qmtest::DataFolder data;
    // The name says JPEG but the bytes are text: the file can be fetched, and it is the decoding
    // that has to fail. The result must then carry a null image.
    const QString junk = data.write("junk.jpg", "not a picture at all");
    QJsonArray photos{QJsonObject{{"filename", "junk.jpg"}, {"file", junk}}};
    FakeCloud cloud({{"client_id", "test-client"},
                     {"albums", QJsonArray{QJsonObject{{"title", "A"}, {"photos", photos}}}}});
    qmtest::MemorySecrets secrets;
    GooglePhotos g(cloud.settings(), secrets);
    signIn(g, cloud);
    std::vector<GoogleAlbum> albums;
    ASSERT_TRUE(g.GetAlbums(albums));
    std::vector<GooglePhoto> items;
    ASSERT_TRUE(g.GetPhotos(albums[0].id, items));
    const FetchedPicture p = g.fetchPhoto(items[0]);
    EXPECT_FALSE(p.ok());
    EXPECT_TRUE(p.image.isNull());
    EXPECT_FALSE(g.fetchPicture(QUrl("http://127.0.0.1/plain")).ok());
}

TEST(Dropbox, TreeOfEveryPageWithFoldersFirst)
{
    FakeCloud cloud({{"client_id", "test-client"},
                     {"page_size", 3},
                     {"dropbox", QJsonArray{QJsonObject{{"path", "/Photos"}, {"folder", true}},
                                            QJsonObject{{"path", "/Photos/Trip"}, {"folder", true}},
                                            QJsonObject{{"path", "/Photos/Trip/b.jpg"}},
                                            QJsonObject{{"path", "/Photos/a.JPEG"}},
                                            QJsonObject{{"path", "/readme.txt"}},
                                            QJsonObject{{"path", "/Zeta"}, {"folder", true}}}}});
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    signIn(d, cloud);
    std::vector<DropboxItem> items;
    ASSERT_TRUE(d.ListAll(items)) << d.lastError().toStdString();
    // Six entries at three to a page, so a listing that stopped after the first page would fail
    // here.
    ASSERT_EQ(items.size(), 6u);
    const DropboxTree t = buildDropboxTree(items);
    ASSERT_EQ(t.roots.size(), 3u);
    // Roots and children are indexes into `nodes`, not items. Zeta is seeded last, yet comes
    // before readme.txt because folders lead at each level; below, Trip precedes a.JPEG for the
    // same reason.
    EXPECT_EQ(t.nodes[t.roots[0]].item.name, "Photos");
    EXPECT_EQ(t.nodes[t.roots[1]].item.name, "Zeta");
    EXPECT_EQ(t.nodes[t.roots[2]].item.name, "readme.txt");
    const auto& photos = t.nodes[t.roots[0]];
    ASSERT_EQ(photos.children.size(), 2u);
    EXPECT_EQ(t.nodes[photos.children[0]].item.name, "Trip");
    EXPECT_EQ(t.nodes[photos.children[1]].item.name, "a.JPEG");
    EXPECT_EQ(t.nodes[t.nodes[photos.children[0]].children.at(0)].item.name, "b.jpg");
    // The seed gives no date, so the expected one is supplied by the fake server.
    EXPECT_EQ(t.nodes[photos.children[1]].item.clientModified.date(), QDate(2024, 3, 5));
    qint64 used = 0, allocated = 0;
    ASSERT_TRUE(d.GetDriveInfo(used, allocated));
    // This is 2 to the power 31, one more than a signed 32-bit integer can hold, so a narrowed
    // value would not match.
    EXPECT_EQ(allocated, 2147483648LL);
}

TEST(Dropbox, TreeOfAListingInAnyOrder)
{
    // Fills only the fields this test relies on. "/A/x.png" becomes the lower-case path "/a/x.png"
    // with the name "x.png", while the name "A" keeps its capital.
    auto item = [](const QString& path, bool folder) {
        DropboxItem i;
        i.pathLower = path.toLower();
        i.name = path.section('/', -1);
        i.isFolder = folder;
        return i;
    };
    // Children before their folder, and an entry whose folder is not listed.
    const DropboxTree t =
        buildDropboxTree({item("/A/x.png", false), item("/A", true), item("/Gone/y.png", false)});
    // x.png is placed under A although it is listed first. y.png has no listed folder, so it
    // becomes a root instead of being dropped.
    ASSERT_EQ(t.roots.size(), 2u);
    EXPECT_EQ(t.nodes[t.roots[0]].item.name, "A");
    EXPECT_EQ(t.nodes[t.roots[0]].children.size(), 1u);
    EXPECT_EQ(t.nodes[t.roots[1]].item.name, "y.png");
}

TEST(Dropbox, UploadDownloadLinkAndFolder)
{
    qmtest::DataFolder data;
    FakeCloud cloud({{"client_id", "test-client"},
                     {"dropbox", QJsonArray{QJsonObject{{"path", "/Photos"}, {"folder", true}}}}});
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    signIn(d, cloud);

    const QString green = photoFile(data, "green.png", Qt::green);
    DropboxItem up;
    ASSERT_TRUE(d.Upload("/Photos", green, {}, up)) << d.lastError().toStdString();
    EXPECT_EQ(up.pathDisplay, "/Photos/green.png");
    // Mode "add" with autorename: a second upload of the same name keeps the first.
    ASSERT_TRUE(d.Upload("/Photos", green, {}, up));
    EXPECT_EQ(up.pathDisplay, "/Photos/green (1).png");

    // Past the session threshold the file goes up in chunks.
    d.sessionThreshold = 1000;
    // 2500 bytes is past the threshold and goes up as 700, 700, 700 and 400. That is why at least
    // four progress steps are expected below, the last of them at the full 2500.
    d.chunkSize = 700;
    QByteArray big(2500, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    const QString bigFile = data.write("big.bin", big);
    std::vector<qint64> steps;
    ASSERT_TRUE(d.Upload(
        "", bigFile, [&](qint64 done, qint64) { steps.push_back(done); }, up))
        << d.lastError().toStdString();
    EXPECT_EQ(up.size, 2500);
    EXPECT_EQ(steps.back(), 2500);
    EXPECT_GE(steps.size(), 4u);

    const QString back = data.file("back.bin");
    // The upload above was given an empty folder, which means the top level, so the file is found
    // at /big.bin.
    ASSERT_TRUE(d.Download("/big.bin", back, {}));
    EXPECT_EQ(qmtest::readAll(back), big);

    // A failed download leaves the old file as it was and no temporary beside it.
    EXPECT_FALSE(d.Download("/missing.bin", back, {}));
    EXPECT_TRUE(d.lastError().contains("not_found")) << d.lastError().toStdString();
    EXPECT_EQ(qmtest::readAll(back), big);
    // Filtered by name because the folder also holds this test's own files. The Hidden flag brings
    // in names with a leading dot.
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Hidden | QDir::Files).filter(".tmp").size(), 0);

    QUrl link;
    ASSERT_TRUE(d.TemporaryLink("/Photos/green.png", link));
    // Green here shows that the first upload is still intact after the second one of the same
    // name.
    const FetchedPicture pic = d.fetchPicture(link);
    ASSERT_TRUE(pic.ok()) << pic.error.toStdString();
    EXPECT_EQ(pic.image.pixelColor(0, 0), QColor(Qt::green));

    DropboxItem folder;
    ASSERT_TRUE(d.CreateFolder("/Photos", QString::fromUtf8("Été"), folder));
    EXPECT_TRUE(folder.isFolder);
    EXPECT_EQ(folder.pathDisplay, QString::fromUtf8("/Photos/Été"));
    // Unlike the repeated upload, creating a folder that already exists is not renamed but
    // refused.
    EXPECT_FALSE(d.CreateFolder("/Photos", QString::fromUtf8("Été"), folder));
    EXPECT_TRUE(d.lastError().contains("conflict"));
}

TEST(Dropbox, ApiArgHeaderIsAscii)
{
    const QByteArray arg = dropboxApiArg({{"path", QString::fromUtf8("/Été/ü.jpg")}});
    EXPECT_EQ(arg, R"({"path":"/\u00c9t\u00e9/\u00fc.jpg"})");
}
