#include "TransferFixture.h"

using namespace transfertest;
using namespace sharing::transfer;

namespace {

TEST(Receive, NamesAreDispatchedByTheirPrefixOnly)
{
    const std::vector<std::pair<QString, Received>> cases{
        {"MediaFile1", Received::Ignored},
        {"Media", Received::Ignored},
        {"FileAHoliday^|^Vimbrel8App1:3", Received::File},
        {"FileXstrange", Received::File},
        {"PictureGlimmoraApp1:4|a.jpg", Received::Picture},
        {"Pictur", Received::Ignored},
        {"something else", Received::Ignored},
        {"", Received::Ignored},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(kindOfName(name), kind) << name.toStdString();
}

TEST(Receive, TheQuestionShowsTheRestAsPlainTextOfAtMost150Characters)
{
    const QString q = receiveQuestion("AHoliday<b>\n" + QString(300, 'x'));
    EXPECT_TRUE(q.startsWith("Do You want to Add this Photo Album or Slide Show AHoliday<b> x"));
    EXPECT_TRUE(q.endsWith(" just Sent ?"));
    EXPECT_EQ(q.size(), QString("Do You want to Add this Photo Album or Slide Show ").size() + 150 +
                            QString(" just Sent ?").size());
}

TEST(Receive, AnUnknownKindLetterIsDroppedAndTheLastTransferStays)
{
    Side receiver;
    const QString kept = receiver.folder.write("ImportFiles/TransferALB.cds", "last album");
    const QString sent = receiver.folder.write("x", "payload");
    const Stored s = deliver(receiver, "FileXsomething^|^p", sent);
    EXPECT_FALSE(s.error.isEmpty());
    EXPECT_EQ(qmtest::readAll(kept), "last album");
    EXPECT_FALSE(QFile::exists(receiver.folder.file("spooled")));
}

TEST(Receive, ANewTransferReplacesTheOneKeptByNo)
{
    Side receiver;
    const QString show = receiver.folder.write("ImportFiles/TransferSLS.Zip", "kept after No");
    const QString sent = receiver.folder.write("x", "album bytes");
    const Stored s = deliver(receiver, "FileAHoliday^|^p", sent);
    ASSERT_TRUE(s.error.isEmpty());
    EXPECT_FALSE(QFile::exists(show));
    EXPECT_EQ(qmtest::readAll(s.path), "album bytes");
}

TEST(Receive, AFileThatCannotBeWrittenIsReported)
{
    Side receiver;
    receiver.folder.write("ImportFiles/TransferALB.cds/inside", "a folder in the way");
    const Stored s = deliver(receiver, "FileAHoliday^|^p", receiver.folder.write("x", "bytes"));
    EXPECT_FALSE(s.error.isEmpty());
}

TEST(Receive, KindLetterComesFromTheTransferFileName)
{
    EXPECT_EQ(kindLetterOf("/d/ExportFiles/TransferALB.cds"), QChar('A'));
    EXPECT_EQ(kindLetterOf("/d/ExportFiles/TransferSLS.Zip"), QChar('S'));
}

} // namespace
