#include "TransferFixture.h"

using namespace transfertest;
using namespace sharing::transfer;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

QStringList column(TClientDataSet& t, const char* field)
{
    QStringList out;
    t.SetFilter(QString());
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName(field).AsString();
    return out;
}

TEST(AlbumTransfer, TwoPhotosAndAVideoArriveAsTwoFamilyItemsAndOneHeaderEvenTwice)
{
    Side sender, receiver;
    const QString album = "Anne's beach";
    sender.addItem(album, "P", "one.jpg", "first", "/home/u/photos/ one.jpg");
    sender.addItem(album, "V", "clip.mp4", "video", "/home/u/clip.mp4");
    sender.addItem(album, "P", "two.jpg", "second", "/home/u/photos/two.jpg");
    sender.addItem("Other", "P", "three.jpg", "other", "/home/u/three.jpg");

    const QString file =
        buildAlbumTransfer(sender.items, sender.copies, sender.exportFolder(), album);
    EXPECT_EQ(kindLetterOf(file), QChar('A'));
    const QString name = fileResourceName('A', album, "Vimbrel8App1:42");
    EXPECT_EQ(name, "FileAAnne's beach^|^Vimbrel8App1:42");
    for (int round = 0; round < 2; ++round) {
        const Stored s = deliver(receiver, name, file);
        ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        EXPECT_EQ(s.rest, "AAnne's beach^|^Vimbrel8App1:42");
        const AlbumMerge m = MergeReceivedAlbum(receiver.items, receiver.headers, receiver.copies,
                                                receiver.receiveFolder(), kNow);
        EXPECT_EQ(m.album, album);
        EXPECT_EQ(m.items, 2);
    }
    EXPECT_EQ(column(receiver.items, "Name"), QStringList({"one.jpg", "two.jpg"}));
    EXPECT_EQ(column(receiver.items, "Group"), QStringList({"Family", "Family"}));
    EXPECT_EQ(column(receiver.items, "Path"), QStringList({receiver.receiveFolder() + "one.jpg",
                                                           receiver.receiveFolder() + "two.jpg"}));
    EXPECT_EQ(column(receiver.items, "MediaList"), QStringList({album, album}));
    EXPECT_EQ(column(receiver.headers, "MediaType"), QStringList{"P"});
    EXPECT_EQ(column(receiver.headers, "MediaListDesc"), QStringList{"second"});
    receiver.items.First();
    EXPECT_FALSE(receiver.items.FieldByName("Image").AsImage().isNull());
    // The sender's view stays on the album's photos; the copy table's filter is empty.
    EXPECT_EQ(sender.items.RecordCount(), 2);
    EXPECT_EQ(sender.copies.ClientDataSet7.Filter(), "");
}

TEST(AlbumTransfer, TheUsersOwnSameNamedItemStaysAndTheReceivedOneIsAppended)
{
    Side sender, receiver;
    sender.addItem("Trip", "P", "a.jpg", "theirs", "/x/a.jpg");
    receiver.addItem("Trip", "P", "a.jpg", "mine", "/home/me/a.jpg");
    const QString file =
        buildAlbumTransfer(sender.items, sender.copies, sender.exportFolder(), "Trip");
    deliver(receiver, fileResourceName('A', "Trip", "p"), file);
    MergeReceivedAlbum(receiver.items, receiver.headers, receiver.copies, receiver.receiveFolder(),
                       kNow);
    EXPECT_EQ(column(receiver.items, "Description"), QStringList({"mine", "theirs"}));
    EXPECT_EQ(column(receiver.items, "Path")[0], "/home/me/a.jpg");
}

TEST(AlbumTransfer, AnEmptyAlbumWritesNothing)
{
    Side sender, receiver;
    sender.addItem("Clips", "V", "v.mp4", "", "/v.mp4");
    const QString file =
        buildAlbumTransfer(sender.items, sender.copies, sender.exportFolder(), "Clips");
    deliver(receiver, fileResourceName('A', "Clips", "p"), file);
    const auto before = receiver.catalogueBytes();
    EXPECT_EQ(MergeReceivedAlbum(receiver.items, receiver.headers, receiver.copies,
                                 receiver.receiveFolder(), kNow)
                  .items,
              0);
    EXPECT_EQ(receiver.catalogueBytes(), before);
    EXPECT_EQ(receiver.headers.RecordCount(), 0);
}

TEST(AlbumTransfer, HostileCopiesAreRefusedAndTheCatalogueStaysByteIdentical)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Path ../x", "UPDATE data SET \"Path\" = '../x' WHERE rowid = 2"},
        {"Path /abs", "UPDATE data SET \"Path\" = '/etc/passwd'"},
        {"Path sub/a", "UPDATE data SET \"Path\" = 'sub/a.jpg'"},
        {"a video row", "UPDATE data SET \"RecordType\" = 'V' WHERE rowid = 2"},
        {"two albums", "UPDATE data SET \"LinkName\" = 'Other' WHERE rowid = 2"},
        {"10,000 characters",
         "UPDATE data SET \"Comments\" = 'c', \"Name\" = printf('%.*c', 10000, 'n')"},
        {"not a picture", "UPDATE data SET \"Image\" = x'89504e470d0a1a0a0000'"},
    };
    for (const auto& [what, statement] : cases) {
        Side sender, receiver;
        sender.addItem("Trip", "P", "a.jpg", "", "/x/a.jpg");
        sender.addItem("Trip", "P", "b.jpg", "", "/x/b.jpg");
        const QString file =
            buildAlbumTransfer(sender.items, sender.copies, sender.exportFolder(), "Trip");
        QByteArray out;
        ASSERT_EQ(qmtest::runProgram("sqlite3", {file, statement}, &out), 0) << out.data();
        deliver(receiver, fileResourceName('A', "Trip", "p"), file);
        const auto before = receiver.catalogueBytes();
        EXPECT_THROW(MergeReceivedAlbum(receiver.items, receiver.headers, receiver.copies,
                                        receiver.receiveFolder(), kNow),
                     platform::Error)
            << what;
        EXPECT_EQ(receiver.catalogueBytes(), before) << what;
        EXPECT_EQ(receiver.items.RecordCount(), 0) << what;
        EXPECT_FALSE(receiver.copies.ClientDataSet7.Active()) << what;
    }
}

} // namespace
