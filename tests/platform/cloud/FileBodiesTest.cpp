// File uploads and downloads: streamed on a thread of their own with the same TLS rules,
// headers and time-out as every other call, while the caller's events keep running.

#include "FakeCloud.h"

#include "platform/cloud/Dropbox.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform::cloud;
using qmtest::FakeCloud;

namespace {

// The opener only records the address; browse() then plays the user's part with it. An ASSERT in a
// helper returns from the helper alone, so after a failed sign-in the calling test still runs on
// and fails later.
void signIn(Dropbox& d, FakeCloud& cloud)
{
    d.setKey("test-client", {});
    QUrl opened;
    d.setOpener([&](const QUrl& u, QString*) { return opened = u, true; });
    // Watching starts before DoAuth, and the count is looked at before waiting: browse() runs
    // event loops of its own, so the signal may already have arrived, and wait() only notices a
    // new one.
    QSignalSpy got(&d, &OAuthService::ReceivedAccessToken);
    d.DoAuth();
    cloud.browse(opened);
    ASSERT_TRUE(got.count() == 1 || got.wait(10000)) << d.lastError().toStdString();
}

// The same size gives the same bytes, so a test can call this again for the expected content.
// Bytes start 0, 16, 32, 49: for i = 3, 393 >> 3 is 49. The largest size used here, 3 MiB, keeps i
// * 131 near 412 million, within an int.
QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 131) >> 3);
    return b;
}

// A sink that fails once it has taken `room` bytes, as a full disk would.
class FullDevice : public QIODevice {
public:
    // Opened here because a QIODevice refuses writes until it is open.
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }
    qint64 taken = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        // A block that does not fit is refused whole, so `taken` never passes `room_`. With room
        // for 100000 and 98304 taken, a block of 16384 is turned down and the count stays at
        // 98304.
        if (taken + len > room_) {
            setErrorString("No space left on device");
            return -1;
        }
        taken += len;
        return len;
    }

private:
    qint64 room_;
};

// A sink whose first write waits (on the transfer's thread) until the caller's event loop has
// run a timer: the download cannot finish unless the caller keeps handling events meanwhile.
class GatedDevice : public QIODevice {
public:
    GatedDevice() { open(QIODevice::WriteOnly); }
    // Set by the timer on the caller's thread and read on the transfer's thread, hence atomic.
    std::atomic<bool> open_{false};
    std::atomic<bool> waited{false};
    QByteArray data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* d, qint64 len) override
    {
        // At most 2000 waits of 5 ms, about 10 seconds, so a caller that handles no events gives a
        // failed check instead of a hang. Once the gate is open, later writes pass without
        // waiting.
        for (int i = 0; i < 2000 && !open_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waited = waited || open_;
        data.append(d, len);
        return len;
    }
};

} // namespace

TEST(FileBodies, DownloadArrivesWhileTheCallerKeepsHandlingEvents)
{
    qmtest::DataFolder data;
    const QByteArray content = pattern(3 << 20);
    const QString file = data.write("big.bin", content);
    FakeCloud cloud({{"client_id", "test-client"},
                     {"dropbox", QJsonArray{QJsonObject{{"path", "/big.bin"}, {"file", file}}}}});
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    signIn(d, cloud);

    GatedDevice sink;
    // A zero timer fires only when this thread returns to an event loop. None runs between here
    // and downloadTo, so the gate can open only if downloadTo itself keeps events going.
    QTimer::singleShot(0, [&] { sink.open_ = true; });
    bool progressOnCaller = true;
    qint64 last = 0;
    // The request is built by hand because Download() writes to a path, while this test needs its
    // own sink. The access token is read here, so sign-in has to come first.
    QNetworkRequest req =
        d.http().request(QUrl(cloud.base() + "/content/2/files/download"), d.tokens().access);
    req.setRawHeader("Dropbox-API-Arg", R"({"path":"/big.bin"})");
    const HttpResult r = d.http().downloadTo(req, &sink, [&](qint64 done, qint64) {
        // Accumulated with &&, so a single call on another thread leaves it false for good.
        progressOnCaller = progressOnCaller && QThread::currentThread() == qApp->thread();
        EXPECT_GE(done, last);
        last = done;
    });
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(sink.waited.load());
    EXPECT_EQ(sink.data, content);
    EXPECT_TRUE(progressOnCaller);
    EXPECT_EQ(last, content.size());
    EXPECT_EQ(cloud.state()["agent"].toString(), QString::fromLatin1(kUserAgent));
}

TEST(FileBodies, AFailedWriteEndsTheDownloadWithTheReason)
{
    qmtest::DataFolder data;
    const QString file = data.write("big.bin", pattern(2 << 20));
    FakeCloud cloud({{"client_id", "test-client"},
                     {"dropbox", QJsonArray{QJsonObject{{"path", "/big.bin"}, {"file", file}}}}});
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    signIn(d, cloud);

    // Far less than the 2 MiB file, so the write fails partway through the transfer.
    FullDevice sink(100000);
    QNetworkRequest req =
        d.http().request(QUrl(cloud.base() + "/content/2/files/download"), d.tokens().access);
    req.setRawHeader("Dropbox-API-Arg", R"({"path":"/big.bin"})");
    const HttpResult r = d.http().downloadTo(req, &sink, {});
    EXPECT_FALSE(r.ok());
    // The text after the colon is the sink's own error string, so the device's reason has to reach
    // the caller.
    EXPECT_TRUE(r.error.contains("Cannot write the downloaded file: No space left on device"))
        << r.error.toStdString();
    EXPECT_LE(sink.taken, 100000);
    // The next download on the same service goes through.
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    const HttpResult again = d.http().downloadTo(req, &whole, {});
    ASSERT_TRUE(again.ok()) << again.error.toStdString();
    EXPECT_EQ(whole.data(), pattern(2 << 20));
}

TEST(FileBodies, AnUploadSourceShorterThanAnnouncedIsAClearErrorAndStoresNothing)
{
    FakeCloud cloud({{"client_id", "test-client"}});
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    signIn(d, cloud);

    QByteArray bytes = pattern(1000);
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QNetworkRequest req =
        d.http().request(QUrl(cloud.base() + "/content/2/files/upload"), d.tokens().access);
    req.setRawHeader("Dropbox-API-Arg", R"({"path":"/short.bin","mode":"add","autorename":true})");
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    // The source holds 1000 bytes but 5000 are announced, so it runs dry with 4000 still owed.
    const HttpResult r = d.http().postStream(req, &source, {}, 5000);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("Cannot read the file to upload")) << r.error.toStdString();
    EXPECT_FALSE(cloud.state()["dropbox"].toObject().contains("/short.bin"));
}

TEST(FileBodies, RefusedCertificateOrSilentServerFailsAndKeepsTheOldFile)
{
    qmtest::DataFolder data;
    const QString target = data.write("photo.jpg", "old");
    struct Case {
        const char* what;
        bool silent;
    };
    for (const Case c : {Case{"certificate for another name", false}, Case{"silent", true}}) {
        SCOPED_TRACE(c.what);
        FakeCloud other({}, "other");
        QTcpServer silent; // takes the connection and never answers
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        CloudSettings s = other.settings();
        // One second in place of the 30 from settings(), so the silent round ends soon.
        s.timeoutMs = 1000;
        if (c.silent)
            s.dropbox.content = QUrl(QString("https://127.0.0.1:%1/2/").arg(silent.serverPort()));
        qmtest::MemorySecrets secrets;
        Dropbox d(s, secrets);
        EXPECT_FALSE(d.Download("/photo.jpg", target, {}));
        EXPECT_TRUE(d.lastError().contains("could not be reached")) << d.lastError().toStdString();
        EXPECT_EQ(qmtest::readAll(target), "old");
        // Hidden files are counted too, so a leftover temporary with a leading dot would also
        // show. The folder serves both rounds, and photo.jpg must stay its only file.
        EXPECT_EQ(QDir(data.path()).entryList(QDir::Hidden | QDir::Files).size(), 1);
    }
}

TEST(FileBodies, SessionChunksAreStreamedAndTheLastGoesWithTheFinish)
{
    qmtest::DataFolder data;
    FakeCloud cloud({{"client_id", "test-client"}});
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    signIn(d, cloud);
    d.sessionThreshold = 1000;
    // Chunk sizes that divide the file, leave a rest, or take it whole in the start call.
    for (const qint64 chunk : {500, 700, 4000}) {
        SCOPED_TRACE(chunk);
        // For 2000 bytes, 500 gives four equal chunks, 700 gives 700, 700 and 600, and 4000 covers
        // the file at once. Each size is above the threshold of 1000 in `content`, so the session
        // path is taken every time.
        d.chunkSize = chunk;
        const QByteArray content = pattern(2000);
        // The chunk size is part of the name, so each round stores a new path, while back.bin is
        // reused and replaced from the second round on.
        const QString file = data.write(QString("s%1.bin").arg(chunk), content);
        DropboxItem item;
        ASSERT_TRUE(d.Upload("", file, {}, item)) << d.lastError().toStdString();
        EXPECT_EQ(item.size, 2000);
        const QString back = data.file("back.bin");
        ASSERT_TRUE(d.Download(item.pathDisplay, back, {})) << d.lastError().toStdString();
        EXPECT_EQ(qmtest::readAll(back), content);
    }
}
