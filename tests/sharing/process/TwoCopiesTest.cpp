// Two copies of the program, each a process of its own on its own data folder, finding each
// other on 127.0.0.1, pairing by one network password (kept in the test's own keyring), then
// sending a photo and an album; the receiver's files are checked after it ended.

#include "catalogue/tables/MediaTables.h"
#include "platform/image/ImageFile.h"
#include "platform/table/ClientDataSet.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::TClientDataSet;

quint16 freeUdpPort()
{
    // Binding to port 0 lets the system pick an unused port. The socket closes on return, which
    // releases the port for the copy that is started with this number.
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// One copy, driven through the test program's commands (see PeerCopy.cpp).
class Copy {
public:
    // Starts the process and blocks until it prints "started", which it does once its window is
    // shown and its input is being read. Commands may be sent only after that. If no such line
    // comes within 60 seconds, started() stays false and the test stops there.
    Copy(const QString& folder, quint16 port, quint16 otherPort)
    {
        // The environment and working directory must be set before start(), because the process
        // receives them when it is created.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QM_TETHER_MULTICAST", "0");
        env.insert("QM_TETHER_PORT", QString::number(port));
        env.insert("QM_TETHER_TARGETS", "127.0.0.1:" + QString::number(otherPort));
        env.insert("QM_TETHER_LISTEN", "127.0.0.1");
        env.insert("QM_TETHER_TIMEOUT_MS", "600");
        // Each copy gets a configuration folder of its own, so the two do not share settings with
        // each other or with the user running the test.
        env.insert("XDG_CONFIG_HOME", folder + "/.config");
        // The keyring's session has no display (no window may ask for a keyring password).
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(folder);
        // Error output goes straight to the test's own, so a warning is not mistaken for the
        // answer to a command.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(QM_PEER_COPY), {});
        started_ = line(60000) == "started";
    }
    ~Copy()
    {
        // A failed ASSERT leaves the test before quit(), with the copy still running. The test
        // declares its folders before the copies, so each process is ended before its folder
        // object is destroyed.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    bool started() const { return started_; }

    // Each command gets one line back, so questions and answers stay in step. An empty string
    // means that no line came in time.
    QString ask(const QString& command, int ms = 20000)
    {
        process_.write(command.toUtf8() + '\n');
        return line(ms);
    }
    // Asks until the answer passes, for at most ms.
    QString askUntil(const QString& command, const std::function<bool(const QString&)>& passes,
                     int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        QString answer = ask(command);
        // The first question is asked whatever ms is, and the limit is looked at between
        // questions. The last answer is returned even if it did not pass, so callers test it
        // again.
        while (!passes(answer) && !t.hasExpired(ms)) {
            QThread::msleep(50);
            answer = ask(command);
        }
        return answer;
    }
    // Closes the main window as a user would; the exit code.
    int quit()
    {
        ask("quit");
        if (!process_.waitForFinished(30000))
            return -1;
        // A timeout and a crash both give -1, which no caller can take for success; exitCode() has
        // a meaning only after a normal exit.
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QString line(int ms)
    {
        QElapsedTimer t;
        t.start();
        // Data can arrive in pieces, so one successful wait does not promise a whole line. The
        // time left is kept at 1 or more because a negative wait such as -1 means no limit in Qt:
        // with ms 20000 and 20001 elapsed, the difference would be -1.
        while (!process_.canReadLine() && !t.hasExpired(ms))
            if (!process_.waitForReadyRead(int(std::max<qint64>(1, ms - t.elapsed()))))
                break;
        return process_.canReadLine() ? QString::fromUtf8(process_.readLine()).trimmed()
                                      : QString();
    }

    QProcess process_;
    bool started_ = false;
};

QString photo(const QString& path, QColor from, QColor to)
{
    QImage img(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // t runs from 0 at the top left to 558/560 at the bottom right. For the harbour photo,
            // red goes from 20 to int(20 + 0.996 * 220) = 239.
            const double t = double(x + y) / (img.width() + img.height());
            // Blue ignores both colours and comes from the position, for example 400 & 255 = 144
            // at (20, 20), which gives the picture fine detail.
            img.setPixel(x, y,
                         qRgb(int(from.red() + t * (to.red() - from.red())),
                              int(from.green() + t * (to.green() - from.green())),
                              int((x * y) & 255)));
        }
    // ASSERT_TRUE cannot be used here, as it returns without a value and this function returns a
    // string.
    EXPECT_TRUE(img.save(path, "JPG", 90));
    return path;
}

// The sender's catalogue: album "Trip" of two photos, written before the copy starts.
void writeAlbum(const qmtest::DataFolder& folder, const QStringList& photos)
{
    TClientDataSet headers;
    catalogue::defineMediaHeaderTable(headers);
    headers.SetFileName(folder.file("MediaH.cds"));
    // The field definitions and file name are set before the empty table is created; rows are then
    // appended, posted and finally written with SaveToFile.
    headers.CreateDataSet();
    headers.Append();
    headers.FieldByName("MediaType").SetAsString("P");
    headers.FieldByName("MediaList").SetAsString("Trip");
    headers.FieldByName("MediaListDesc").SetAsString("By the sea");
    headers.FieldByName("DateCreated").SetAsDateTime(QDateTime(QDate(2026, 7, 1), QTime(9, 0)));
    headers.Post();
    headers.SaveToFile();
    TClientDataSet items;
    catalogue::defineMediaItemTable(items);
    items.SetFileName(folder.file("MediaD.cds"));
    items.CreateDataSet();
    for (const QString& p : photos) {
        items.Append();
        // The item belongs to the album through this text, which equals the header's MediaList.
        items.FieldByName("MediaList").SetAsString("Trip");
        items.FieldByName("RecordType").SetAsString("P");
        items.FieldByName("Name").SetAsString(QFileInfo(p).fileName());
        items.FieldByName("Path").SetAsString(p);
        items.FieldByName("Image").SetAsImage(QImage(p));
        items.Post();
    }
    items.SaveToFile();
}

TEST(TwoCopies, PairedByOnePasswordTheyExchangeAPhotoAndAnAlbumIsAddedAtTheReceiver)
{
    qmtest::DataFolder senderFolder, receiverFolder, outside;
    const QString sent =
        photo(outside.file("harbour.jpg"), QColor(20, 60, 160), QColor(240, 200, 90));
    const QStringList album{photo(senderFolder.file("one.jpg"), Qt::red, Qt::yellow),
                            photo(senderFolder.file("two.jpg"), Qt::green, Qt::blue)};
    writeAlbum(senderFolder, album);

    // The two ports are passed crosswise below, so each copy's target is the port the other one
    // was given.
    const quint16 senderPort = freeUdpPort(), receiverPort = freeUdpPort();
    Copy sender(senderFolder.path(), senderPort, receiverPort);
    Copy receiver(receiverFolder.path(), receiverPort, senderPort);
    ASSERT_TRUE(sender.started());
    ASSERT_TRUE(receiver.started());
    for (Copy* c : {&sender, &receiver}) {
        // The command ends at the first space, so the password is "one password for both", spaces
        // included.
        ASSERT_EQ(c->ask("password one password for both"), "ok");
        ASSERT_EQ(c->ask("connect"), "ok");
    }
    // The space after the 1 matters: without it, "peers 10 ..." would pass too.
    const auto onePeer = [](const QString& a) { return a.startsWith("peers 1 "); };
    ASSERT_TRUE(onePeer(sender.askUntil("peers", onePeer)));
    ASSERT_TRUE(onePeer(receiver.askUntil("peers", onePeer)));

    // A photo: what the receiver shows is the picture the sender opened.
    ASSERT_EQ(sender.ask("photo " + sent), "ok");
    // "ok" says that the button was clicked, not that the picture arrived, which is why the
    // receiver is polled next.
    ASSERT_EQ(sender.ask("send-photo"), "ok");
    const QString shown = receiverFolder.file("shown.png");
    const QString saved =
        receiver.askUntil("received " + shown, [](const QString& a) { return a != "none"; });
    // An empty answer after a timeout also differs from "none" and ends the polling, so the exact
    // text is checked here.
    ASSERT_EQ(saved, "saved 320x240");
    // The JPG lost detail when it was saved, so the sent file is decoded again for comparison. The
    // receiver saves as PNG, which loses nothing, and the formats are made equal because QImage's
    // comparison includes them.
    const QImage expected = platform::image::decodeFile(sent).image;
    EXPECT_EQ(QImage(shown).convertToFormat(expected.format()), expected);

    // An album, in album mode on both, added at the receiver after its question.
    for (Copy* c : {&sender, &receiver})
        ASSERT_EQ(c->ask("albums"), "ok");
    ASSERT_TRUE(onePeer(sender.askUntil("peers", onePeer)));
    ASSERT_TRUE(onePeer(receiver.askUntil("peers", onePeer)));
    // The answer is queued before the album is sent, since the scripted dialog needs it at the
    // moment the question appears.
    ASSERT_EQ(receiver.ask("yes"), "ok");
    ASSERT_EQ(sender.ask("send-album Trip"), "ok");
    const QString asked =
        receiver.askUntil("asked", [](const QString& a) { return !a.startsWith("asked 0"); });
    // Exactly one question must have come up, naming the album and a profile of the album mode's
    // kind.
    EXPECT_TRUE(asked.startsWith("asked 1 ") && asked.contains("ATrip^|^Vimbrel8App1:"))
        << asked.toStdString();
    EXPECT_EQ(receiver.ask("notices").toStdString(), "notices 0");
    EXPECT_EQ(sender.ask("notices").toStdString(), "notices 0");
    EXPECT_EQ(sender.quit(), 0);
    EXPECT_EQ(receiver.quit(), 0);

    TClientDataSet items;
    catalogue::defineMediaItemTable(items);
    items.SetFileName(receiverFolder.file("MediaD.cds"));
    items.Open();
    QStringList names;
    for (items.First(); !items.Eof(); items.Next()) {
        EXPECT_EQ(items.FieldByName("MediaList").AsString(), "Trip");
        EXPECT_FALSE(items.FieldByName("Image").AsImage().isNull());
        names << items.FieldByName("Name").AsString();
    }
    // Only the set of names matters here, not the order in which the rows were stored.
    names.sort();
    EXPECT_EQ(names, QStringList({"one.jpg", "two.jpg"}));
    TClientDataSet headers;
    catalogue::defineMediaHeaderTable(headers);
    headers.SetFileName(receiverFolder.file("MediaH.cds"));
    headers.Open();
    // This must hold before the next line reads the current row.
    ASSERT_EQ(headers.RecordCount(), 1);
    EXPECT_EQ(headers.FieldByName("MediaList").AsString(), "Trip");
    EXPECT_TRUE(QFileInfo::exists(receiverFolder.file("ImportFiles/TransferALB.cds")));
}

} // namespace
