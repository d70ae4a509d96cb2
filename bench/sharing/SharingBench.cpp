// Local-network sharing speed, each figure beside its anchor measured in the same run:
//  - a 300-photo album's transfer file (300 MB) from send to the receiver's file written, over
//    TLS on 127.0.0.1, against `openssl s_server`/`s_client` carrying the same bytes (target:
//    at least 0.7x its throughput); and the receiver's peak memory above idle for 1 GB (target:
//    within 64 MB);
//  - the show zip of 20 sounds against `zip -q -6` (target: at most 1.2x) and unpacking it
//    against `unzip -o` (target: at most 1.2x);
//  - sending a 12-megapixel photo (decode, PNG encode) against `vips copy photo.jpg photo.png`
//    (target: at most 1.5x).
// The receiving copy runs as a process of its own (this program with --receive), as it would on
// another computer; the 1 GB is received by a fresh one, which reports its peak memory.
// Usage: qm_sharing_bench [--only album|memory|zip|photo] [folder]
//        (default: every part in a temporary folder; needs about 2.5 GB free)

#include "platform/image/ImageFile.h"
#include "platform/image/PngWrite.h"
#include "platform/tether/Tether.h"
#include "platform/zip/Zip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>
#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

using namespace platform::tether;

namespace {

using Clock = std::chrono::steady_clock;

double timeMs(const std::function<void()>& f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeNoise(const QString& path, qint64 size, quint32 seed, int compressible = 0)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    quint32 x = seed | 1;
    for (qint64 done = 0; done < size; done += chunk.size()) {
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            chunk[i] = (compressible && (i / 64) % compressible) ? char(i & 7) : char(x);
        }
        f.write(chunk.constData(), std::min<qint64>(chunk.size(), size - done));
    }
}

QByteArray sha(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash h(QCryptographicHash::Md5); // equality only, and quick
    h.addData(&f);
    return h.result();
}

int run(const QString& program, const QStringList& args, const QString& dir = QString())
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    return p.exitCode();
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:").
qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return 0;
}

quint16 freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

std::unique_ptr<TetherManager> startManager(const QString& root, const QString& name)
{
    TetherSettings s;
    s.multicast = false;
    s.discoveryPort = freePort();
    s.listenAddress = QHostAddress::LocalHost;
    s.identityFolder = root + "/" + name + "-id";
    s.spoolFolder = root + "/" + name + "-spool";
    auto m = std::make_unique<TetherManager>(s);
    m->Text = "Glimmora";
    m->SetProfileText("Vimbrel8App1:" + name);
    m->SetPairingPassword("bench password");
    m->Start();
    return m;
}

// User and system time of this process so far, in ms.
qint64 cpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// The system's part of it.
qint64 systemMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_stime.tv_sec * 1000 + u.ru_stime.tv_usec / 1000;
}

void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The receiving copy, a process of its own as on another computer: says where it listens,
// its resident memory once paired and idle (the peak is reset then), and each stream written
// with the peak since. Ends when its input closes.
int receiverMain(const QString& root)
{
    auto m = startManager(root, "b");
    say("ready " + m->Id().toUtf8() + ' ' + QByteArray::number(m->StreamPort()) + ' ' +
        m->Fingerprint().toHex());
    QObject::connect(m.get(), &TetherManager::EndProfilesDiscovery, [] {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
        refs.close();
        say("idle " + QByteArray::number(statusKb("VmRSS:")) + ' ' + QByteArray::number(cpuMs()) +
            ' ' + QByteArray::number(systemMs()));
    });
    QObject::connect(m.get(), &TetherManager::ResourceReceived,
                     [](const QString&, const QString& file) {
                         say("received " + QByteArray::number(statusKb("VmHWM:")) + ' ' +
                             QByteArray::number(cpuMs()) + ' ' + QByteArray::number(systemMs()) +
                             ' ' + file.toUtf8());
                     });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c;
        if (::read(0, &c, 1) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

// The sending copy in this process, paired with a fresh receiver process.
class Peers {
public:
    Peers(const QString& root, const QString& self)
    {
        QObject::connect(&receiver_, &QProcess::readyReadStandardOutput, [this] {
            while (receiver_.canReadLine())
                lines_ << receiver_.readLine().trimmed();
        });
        receiver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        receiver_.start(self, {"--receive", root});
        const QList<QByteArray> ready = waitLine("ready").split(' ');
        if (ready.size() != 4)
            return;
        a_ = startManager(root, "a");
        bool known = false;
        QObject::connect(a_.get(), &TetherManager::EndProfilesDiscovery, [&] { known = true; });
        a_->PairManager({QString::fromUtf8(ready[1]), "Glimmora", QHostAddress::LocalHost,
                         quint16(ready[2].toUInt()), QByteArray::fromHex(ready[3])});
        const QList<QByteArray> idle = waitLine("idle").split(' ');
        idleKb_ = idle.value(1).toLongLong();
        receiverCpuMs_ = idle.value(2).toLongLong();
        receiverSystemMs_ = idle.value(3).toLongLong();
        // The sender knows the receiver's profile too.
        QElapsedTimer t;
        t.start();
        while (!known && !t.hasExpired(20000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        a_->disconnect();
    }
    ~Peers()
    {
        a_.reset();
        receiver_.closeWriteChannel();
        if (!receiver_.waitForFinished(10000))
            receiver_.kill();
    }
    bool paired() const { return a_ && !a_->RemoteProfiles().isEmpty() && idleKb_ > 0; }
    qint64 idleKb() const { return idleKb_; }

    // Sends a file; the milliseconds until the receiver has it written, its path there and the
    // receiver's peak memory in kB.
    struct Result {
        double ms = 0;
        QString path;
        qint64 peakKb = 0;
        qint64 senderCpuMs = 0, receiverCpuMs = 0; // during the send
        qint64 receiverSystemMs = 0;               // the system's part of the receiver's
    };
    Result send(const QString& path)
    {
        const qint64 cpu = cpuMs();
        const auto start = Clock::now();
        a_->SendStream(a_->RemoteProfiles().first(), "FileAAlbum^|^Vimbrel8App1:b", path);
        const QByteArray line = waitLine("received", 600000);
        Result r;
        r.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        r.senderCpuMs = cpuMs() - cpu;
        const QList<QByteArray> words = line.split(' ');
        r.peakKb = words.value(1).toLongLong();
        r.receiverCpuMs = words.value(2).toLongLong() - receiverCpuMs_;
        r.receiverSystemMs = words.value(3).toLongLong() - receiverSystemMs_;
        r.path = QString::fromUtf8(line.mid(words.value(0).size() + words.value(1).size() +
                                            words.value(2).size() + words.value(3).size() + 4));
        return r;
    }

private:
    QByteArray waitLine(const QByteArray& word, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (!lines_.isEmpty()) {
                const QByteArray line = lines_.takeFirst();
                if (line.startsWith(word + ' '))
                    return line;
            }
            if (receiver_.state() == QProcess::NotRunning || t.hasExpired(timeoutMs))
                return {};
            QEventLoop loop;
            QObject::connect(&receiver_, &QProcess::readyReadStandardOutput, &loop,
                             &QEventLoop::quit);
            QObject::connect(&receiver_, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(int(timeoutMs - t.elapsed()), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    QProcess receiver_;
    QList<QByteArray> lines_;
    std::unique_ptr<TetherManager> a_;
    qint64 idleKb_ = 0;
    qint64 receiverCpuMs_ = 0;
    qint64 receiverSystemMs_ = 0;
};

// The suite our TLS 1.3 links negotiate (Qt on OpenSSL 3); the anchor is held to the same.
const QString kCipher = QStringLiteral("TLS_AES_256_GCM_SHA384");

double opensslMs(const QString& dir, const QString& path)
{
    run("openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
         "-keyout", dir + "/k.pem", "-out", dir + "/c.pem", "-days", "1", "-subj", "/CN=bench"});
    const quint16 port = freePort();
    const QString out = dir + "/openssl-out";
    QProcess server;
    server.setStandardOutputFile(out);
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start("openssl", {"s_server", "-quiet", "-naccept", "1", "-tls1_3", "-ciphersuites",
                             kCipher, "-accept", QString::number(port), "-cert", dir + "/c.pem",
                             "-key", dir + "/k.pem"});
    server.waitForStarted();
    QThread::msleep(500); // listening before the clock starts
    QProcess client;
    client.setStandardInputFile(path);
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setStandardErrorFile(QProcess::nullDevice());
    const qint64 want = QFileInfo(path).size();
    const auto start = Clock::now();
    // s_client keeps its connection after the end of its input: the clock stops when the
    // server has written every byte.
    client.start("openssl", {"s_client", "-quiet", "-tls1_3", "-ciphersuites", kCipher, "-connect",
                             "127.0.0.1:" + QString::number(port)});
    while (QFileInfo(out).size() < want && server.state() != QProcess::NotRunning)
        QThread::msleep(2);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    client.kill();
    server.kill();
    client.waitForFinished();
    server.waitForFinished();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--receive") == 0) {
        QCoreApplication app(argc, argv);
        return receiverMain(QString::fromLocal8Bit(argv[2]));
    }
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString only;
    if (args.size() >= 2 && args[0] == "--only") {
        only = args[1];
        args = args.mid(2);
    }
    const auto wanted = [&](const char* part) { return only.isEmpty() || only == part; };
    QTemporaryDir tmp;
    const QString dir = args.isEmpty() ? tmp.path() : args[0];
    QDir().mkpath(dir);
    const QString self = QCoreApplication::applicationFilePath();

    // --- album transfer over TLS, each side a process of its own ---
    if (wanted("album")) {
        const QString album = dir + "/TransferALB.cds";
        writeNoise(album, qint64(300) << 20, 7);
        Peers peers(dir + "/album", self);
        if (!peers.paired()) {
            std::printf("pairing failed\n");
            return 1;
        }
        ::sync(); // neither side pays for the other's pages still being written back
        const Peers::Result ours = peers.send(album);
        const bool same = sha(ours.path) == sha(album);
        QFile::remove(ours.path);
        ::sync();
        const double anchor = opensslMs(dir, album);
        const bool anchorSame = sha(dir + "/openssl-out") == sha(album);
        std::printf("300 MB album, send to written: ours %.0f ms (%.0f MB/s), openssl "
                    "s_server/s_client %.0f ms (%.0f MB/s): %.2fx its throughput (target >= "
                    "0.7); same bytes: %s/%s\n",
                    ours.ms, 300 / (ours.ms / 1000), anchor, 300 / (anchor / 1000),
                    anchor / ours.ms, same ? "yes" : "NO", anchorSame ? "yes" : "NO");
        std::printf("  processor time of ours: sender %lld ms, receiver %lld ms (%lld ms of it in "
                    "the system)\n",
                    ours.senderCpuMs, ours.receiverCpuMs, ours.receiverSystemMs);
        QFile::remove(dir + "/openssl-out");
        QFile::remove(album);
    }

    // --- 1 GB received by a fresh process ---
    if (wanted("memory")) {
        const QString big = dir + "/big.bin";
        writeNoise(big, qint64(1) << 30, 11);
        Peers peers(dir + "/memory", self);
        if (!peers.paired()) {
            std::printf("pairing failed\n");
            return 1;
        }
        ::sync();
        const Peers::Result r = peers.send(big);
        const bool same = sha(r.path) == sha(big);
        std::printf("1 GB received by a fresh process in %.0f ms: peak memory %.1f MB above "
                    "its idle %.1f MB (target <= 64); same bytes: %s\n",
                    r.ms, (r.peakKb - peers.idleKb()) / 1024.0, peers.idleKb() / 1024.0,
                    same ? "yes" : "NO");
        std::printf("  processor time: sender %lld ms, receiver %lld ms (%lld ms of it in the "
                    "system)\n",
                    r.senderCpuMs, r.receiverCpuMs, r.receiverSystemMs);
        QFile::remove(r.path);
        QFile::remove(big);
    }

    // --- show zip of 20 sounds ---
    if (wanted("zip")) {
        QDir().mkpath(dir + "/sounds");
        QStringList sounds;
        for (int i = 0; i < 20; ++i) {
            sounds << QString("song%1.mp3").arg(i);
            writeNoise(dir + "/sounds/" + sounds.last(), 4 << 20, 100 + i, 4);
        }
        const double zipOurs = timeMs([&] {
            platform::zip::ZipWriter w(dir + "/ours.Zip");
            for (const QString& s : sounds)
                w.addFile(dir + "/sounds/" + s);
            w.commit();
        });
        const double zipAnchor = timeMs([&] {
            run("zip", QStringList{"-q", "-6", dir + "/theirs.zip"} + sounds, dir + "/sounds");
        });
        std::printf(
            "zip of 20 sounds (80 MB): ours %.0f ms, zip -q -6 %.0f ms: %.2fx (target <= 1.2); "
            "sizes %lld / %lld\n",
            zipOurs, zipAnchor, zipOurs / zipAnchor, QFileInfo(dir + "/ours.Zip").size(),
            QFileInfo(dir + "/theirs.zip").size());
        QDir().mkpath(dir + "/out-ours");
        QDir().mkpath(dir + "/out-theirs");
        const double unzipOurs =
            timeMs([&] { platform::zip::extractAll(dir + "/ours.Zip", dir + "/out-ours"); });
        const double unzipAnchor = timeMs([&] {
            run("unzip", {"-o", "-q", dir + "/ours.Zip", "-d", dir + "/out-theirs"});
        });
        bool unzipSame = true;
        for (const QString& s : sounds)
            unzipSame = unzipSame && sha(dir + "/out-ours/" + s) == sha(dir + "/out-theirs/" + s) &&
                        sha(dir + "/out-ours/" + s) == sha(dir + "/sounds/" + s);
        std::printf(
            "unpacking it: ours %.0f ms, unzip -o %.0f ms: %.2fx (target <= 1.2); same files: "
            "%s\n",
            unzipOurs, unzipAnchor, unzipOurs / unzipAnchor, unzipSame ? "yes" : "NO");
    }

    // --- a 12-megapixel photo ---
    if (wanted("photo")) {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb((x * 255) / 4000, (y * 255) / 3000, ((x ^ y) * 13) & 255);
        }
        photo.save(dir + "/photo.jpg", "JPG", 90);
        QByteArray png;
        QImage decoded;
        double decodeMs = 0;
        const double photoOurs = timeMs([&] {
            decodeMs =
                timeMs([&] { decoded = platform::image::decodeFile(dir + "/photo.jpg").image; });
            png = platform::image::png::encode(decoded);
        });
        // What the peer decodes is the picture that was sent.
        const bool samePicture =
            QImage::fromData(png, "PNG").convertToFormat(decoded.format()) == decoded;
        const double photoAnchor = timeMs([&] {
            run("vips", {"copy", dir + "/photo.jpg", dir + "/photo.png"});
        });
        std::printf("12 MP photo to its PNG stream: ours %.0f ms, vips copy %.0f ms: %.2fx (target "
                    "<= 1.5); PNG %lld / %lld bytes; decodes to the same picture: %s\n",
                    photoOurs, photoAnchor, photoOurs / photoAnchor, qint64(png.size()),
                    QFileInfo(dir + "/photo.png").size(), samePicture ? "yes" : "NO");
        std::printf("  of ours: decode %.0f ms, PNG %.0f ms\n", decodeMs, photoOurs - decodeMs);
    }
    return 0;
}
