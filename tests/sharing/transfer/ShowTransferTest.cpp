#include "TransferFixture.h"

#include "platform/zip/Zip.h"

using namespace transfertest;
using namespace sharing::transfer;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

ShowMerge receiveShow(Side& receiver, const QString& zip, const QString& show)
{
    const Stored s = deliver(receiver, fileResourceName('S', show, "Vimbrel8App1:3"), zip);
    EXPECT_TRUE(s.error.isEmpty());
    return MergeReceivedShow(s.rest, receiver.slides, receiver.sounds, receiver.showHeaders,
                             receiver.copies, receiver.receiveFolder(), kNow);
}

TEST(ShowTransfer, ThreeSlidesWithoutSoundsMakeANewShowWithItsHeaderValues)
{
    Side sender, receiver;
    for (const char* p : {"/p/a.jpg", "/p/b.jpg", "/p/ c.jpg"})
        sender.addSlide("Summer", p);
    const QString zip = buildShowTransfer(sender.slides, sender.sounds, sender.copies,
                                          sender.exportFolder(), "Summer");
    EXPECT_EQ(kindLetterOf(zip), QChar('S'));
    EXPECT_EQ(platform::zip::checkedEntryNames(zip),
              QStringList({"TransferSLS.cds", "TransferSLS.Txt"}));
    EXPECT_EQ(qmtest::readAll(sender.exportFolder() + "TransferSLS.Txt"), "");

    const ShowMerge m = receiveShow(receiver, zip, "Summer");
    EXPECT_EQ(m.slides, 3);
    EXPECT_EQ(m.sounds, 0);
    EXPECT_TRUE(m.newHeader);
    EXPECT_EQ(receiver.slides.RecordCount(), 3);
    receiver.slides.Last();
    EXPECT_EQ(receiver.slides.FieldByName("Path").AsString(), receiver.receiveFolder() + "c.jpg");
    EXPECT_EQ(receiver.slides.FieldByName("TranEffect").AsString(), "Fade");
    TClientDataSet& h = receiver.showHeaders;
    ASSERT_EQ(h.RecordCount(), 1);
    h.First();
    EXPECT_EQ(h.FieldByName("Name").AsString(), "Summer");
    EXPECT_EQ(h.FieldByName("Description").AsString(), "SSummer^|^Vimbrel8App1:3");
    EXPECT_EQ(h.FieldByName("PcntScreen").AsInteger(), 50);
    EXPECT_EQ(h.FieldByName("BackColor").AsLargeInt(), 0xFF7FFFD4LL);
    EXPECT_EQ(h.FieldByName("InnFrmClr").AsLargeInt(), 0xFFFFE4C4LL);
    EXPECT_EQ(h.FieldByName("OutFrmClr").AsLargeInt(), 0xFFF0FBFFLL);
    EXPECT_TRUE(h.FieldByName("InnFrmSiz").IsNull());
    EXPECT_EQ(h.FieldByName("GeomDisp").AsInteger(), 2);
    EXPECT_TRUE(h.FieldByName("StrtchPhoto").AsBoolean());
    EXPECT_EQ(h.FieldByName("DateCreated").AsString(), catalogue::FlopDate(kNow));
    EXPECT_EQ(receiver.sounds.RecordCount(), 0);
}

TEST(ShowTransfer, AnExistingShowKeepsItsHeaderAndASecondMergeUpdatesItsRows)
{
    Side sender, receiver;
    sender.addSlide("Summer", "/p/a.jpg");
    receiver.showHeaders.Append();
    receiver.showHeaders.FieldByName("Name").SetAsString("Summer");
    receiver.showHeaders.FieldByName("Description").SetAsString("my own");
    receiver.showHeaders.Post();
    const QString zip = buildShowTransfer(sender.slides, sender.sounds, sender.copies,
                                          sender.exportFolder(), "Summer");
    EXPECT_FALSE(receiveShow(receiver, zip, "Summer").newHeader);
    receiveShow(receiver, zip, "Summer");
    EXPECT_EQ(receiver.slides.RecordCount(), 1);
    receiver.showHeaders.First();
    EXPECT_EQ(receiver.showHeaders.FieldByName("Description").AsString(), "my own");
}

TEST(ShowTransfer, SoundsOfOneNameGetTheirOwnEntriesAndEachShowKeepsItsOwnFiles)
{
    Side sender, receiver;
    const QString a = sender.folder.write("music/a/song.mp3", "song A");
    const QString b = sender.folder.write("music/b/song.mp3", "song B");
    sender.addSlide("One", "/p/1.jpg");
    sender.addSound("One", a);
    sender.addSound("One", "");
    sender.addSound("One", b);
    QString zip = buildShowTransfer(sender.slides, sender.sounds, sender.copies,
                                    sender.exportFolder(), "One");
    EXPECT_EQ(platform::zip::checkedEntryNames(zip),
              QStringList({"TransferSLS.cds", "song.mp3", "song (2).mp3", "TransferSLS.Txt"}));
    EXPECT_EQ(qmtest::readAll(sender.exportFolder() + "TransferSLS.Txt"),
              "song.mp3\n\nsong (2).mp3\n");
    EXPECT_EQ(receiveShow(receiver, zip, "One").sounds, 2);

    // A later show with its own "song.mp3" does not replace the first show's file.
    const QString c = sender.folder.write("music/c/song.mp3", "song C");
    sender.addSlide("Two", "/p/2.jpg");
    sender.addSound("Two", c);
    zip = buildShowTransfer(sender.slides, sender.sounds, sender.copies, sender.exportFolder(),
                            "Two");
    receiveShow(receiver, zip, "Two");

    QMap<QString, QByteArray> soundFiles;
    receiver.sounds.SetFilter(QString());
    for (receiver.sounds.First(); !receiver.sounds.Eof(); receiver.sounds.Next())
        soundFiles[receiver.sounds.FieldByName("Name").AsString() + ":" +
                   QFileInfo(receiver.sounds.FieldByName("Path").AsString()).fileName()] =
            qmtest::readAll(receiver.sounds.FieldByName("Path").AsString());
    const QMap<QString, QByteArray> expected{
        {"One:song.mp3", "song A"}, {"One:song (2).mp3", "song B"}, {"Two:song.mp3", "song C"}};
    EXPECT_EQ(soundFiles, expected);
}

TEST(ShowTransfer, AMissingSoundFileStopsTheSendBeforeAnyZipExists)
{
    Side sender;
    sender.addSlide("One", "/p/1.jpg");
    sender.addSound("One", sender.folder.file("music/gone.mp3"));
    EXPECT_THROW(buildShowTransfer(sender.slides, sender.sounds, sender.copies,
                                   sender.exportFolder(), "One"),
                 platform::Error);
    EXPECT_FALSE(QFile::exists(sender.exportFolder() + "TransferSLS.Zip"));
}

const char* kHostileShow = R"PY(
import sys, zipfile, warnings
warnings.simplefilter('ignore')
case, good, out = sys.argv[1], sys.argv[2], sys.argv[3]
src = zipfile.ZipFile(good)
f = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)
for i in src.infolist():
    f.writestr(i.filename, src.read(i.filename))
if case == 'parent': f.writestr('../a', 'x')
if case == 'absolute': f.writestr('/abs', 'x')
if case == 'subfolder': f.writestr('sub/a', 'x')
if case == 'zip': f.writestr('TransferSLS.Zip', 'x')
if case == 'unlisted': f.writestr('extra.mp3', 'x')
if case == 'duplicate': f.writestr('TransferSLS.Txt', 'song.mp3\n')
if case == 'symlink':
    i = zipfile.ZipInfo('link.mp3'); i.create_system = 3; i.external_attr = 0o120777 << 16
    f.writestr(i, '/etc/passwd')
if case == 'bomb': f.writestr('bomb.mp3', b'\0' * (1 << 20))
f.close()
)PY";

TEST(ShowTransfer, HostileShowZipsAreRefusedAndChangeNothing)
{
    Side sender;
    sender.addSlide("One", "/p/1.jpg");
    const QString good = buildShowTransfer(sender.slides, sender.sounds, sender.copies,
                                           sender.exportFolder(), "One");
    for (const char* kase :
         {"parent", "absolute", "subfolder", "zip", "unlisted", "duplicate", "symlink"}) {
        Side receiver;
        const QString bad = receiver.folder.file("bad.Zip");
        QByteArray out;
        ASSERT_EQ(qmtest::runProgram("python3", {"-c", kHostileShow, kase, good, bad}, &out), 0)
            << out.data();
        const Stored s = deliver(receiver, fileResourceName('S', "One", "p"), bad);
        const auto before = receiver.catalogueBytes();
        EXPECT_THROW(MergeReceivedShow(s.rest, receiver.slides, receiver.sounds,
                                       receiver.showHeaders, receiver.copies,
                                       receiver.receiveFolder(), kNow),
                     platform::Error)
            << kase;
        EXPECT_EQ(receiver.catalogueBytes(), before) << kase;
        EXPECT_EQ(receiver.slides.RecordCount(), 0) << kase;
        EXPECT_FALSE(QFileInfo::exists(receiver.receiveFolder() + "Shows")) << kase;
        EXPECT_FALSE(QFileInfo::exists(receiver.folder.file("a"))) << kase;
    }
}

} // namespace
