// Local-network sharing speed, each figure beside its anchor measured in the same run:
//  - a 300-photo album's transfer file (300 MB) from send to the receiver's file written, over
//    TLS on 127.0.0.1, against `openssl s_server`/`s_client` carrying the same bytes (target:
//    at least 0.7x its throughput); and the receiver's peak memory above idle for 1 GB (target:
//    within 64 MB);
//  - the show zip of 20 sounds against `zip -q -6` (target: at most 1.2x) and unpacking it
//    against `unzip -o` (target: at most 1.2x);
//  - sending a 12-megapixel photo (decode, PNG encode) against `vips copy photo.jpg photo.png`
//    (target: at most 1.5x).
// Usage: qm_sharing_bench [folder]   (default: a temporary folder; needs about 2.5 GB free)

#include "platform/image/ImageFile.h"
#include "platform/tether/Tether.h"
#include "platform/zip/Zip.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>
#include <cstdio>
#include <functional>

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
    QCryptographicHash h(QCryptographicHash::Sha256);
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

qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

quint16 freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

struct Pair {
    std::unique_ptr<TetherManager> a, b;
};

Pair pairUp(const QString& root)
{
    Pair p;
    for (auto* m : {&p.a, &p.b}) {
        TetherSettings s;
        s.multicast = false;
        s.discoveryPort = freePort();
        s.listenAddress = QHostAddress::LocalHost;
        const QString name = m == &p.a ? "a" : "b";
        s.identityFolder = root + "/" + name + "-id";
        s.spoolFolder = root + "/" + name + "-spool";
        *m = std::make_unique<TetherManager>(s);
        (*m)->Text = "Glimmora";
        (*m)->SetProfileText("Vimbrel8App1:" + name);
        (*m)->SetPairingPassword("bench password");
        (*m)->Start();
    }
    QEventLoop loop;
    int profiles = 0;
    for (auto* m : {p.a.get(), p.b.get()})
        QObject::connect(m, &TetherManager::EndProfilesDiscovery, &loop, [&] {
            if (++profiles == 2)
                loop.quit();
        });
    p.a->PairManager(
        {p.b->Id(), "Glimmora", QHostAddress::LocalHost, p.b->StreamPort(), p.b->Fingerprint()});
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return p;
}

// Sends a file from a to b; the milliseconds until b has it written, and its path.
std::pair<double, QString> sendFile(Pair& p, const QString& path)
{
    QEventLoop loop;
    QString received;
    auto c = QObject::connect(p.b.get(), &TetherManager::ResourceReceived, &loop,
                              [&](const QString&, const QString& file) {
                                  received = file;
                                  loop.quit();
                              });
    const auto start = Clock::now();
    p.a->SendStream(p.a->RemoteProfiles().first(), "FileAAlbum^|^Vimbrel8App1:b", path);
    loop.exec();
    QObject::disconnect(c);
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(), received};
}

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
    server.start("openssl",
                 {"s_server", "-quiet", "-naccept", "1", "-tls1_3", "-accept",
                  QString::number(port), "-cert", dir + "/c.pem", "-key", dir + "/k.pem"});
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
    client.start("openssl", {"s_client", "-quiet", "-tls1_3", "-connect",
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
    QGuiApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(dir);

    // --- album transfer over TLS ---
    const QString album = dir + "/TransferALB.cds";
    writeNoise(album, qint64(300) << 20, 7);
    Pair p = pairUp(dir);
    if (p.a->RemoteProfiles().isEmpty()) {
        std::printf("pairing failed\n");
        return 1;
    }
    auto [ours, got] = sendFile(p, album);
    const bool same = sha(got) == sha(album);
    QFile::remove(got);
    const double anchor = opensslMs(dir, album);
    const bool anchorSame = sha(dir + "/openssl-out") == sha(album);
    std::printf(
        "300 MB album, send to written: ours %.0f ms (%.0f MB/s), openssl s_server/s_client "
        "%.0f ms (%.0f MB/s): %.2fx its throughput (target >= 0.7); same bytes: %s/%s\n",
        ours, 300 / (ours / 1000), anchor, 300 / (anchor / 1000), anchor / ours,
        same ? "yes" : "NO", anchorSame ? "yes" : "NO");
    QFile::remove(dir + "/openssl-out");

    const QString big = dir + "/big.bin";
    writeNoise(big, qint64(1) << 30, 11);
    const qint64 idle = peakKb();
    auto [bigMs, bigGot] = sendFile(p, big);
    const qint64 peak = peakKb();
    std::printf("1 GB transfer in %.0f ms: peak memory %.0f MB above the idle peak (target <= 64, "
                "both copies in this process)\n",
                bigMs, (peak - idle) / 1024.0);
    QFile::remove(bigGot);
    QFile::remove(big);
    QFile::remove(album);

    // --- show zip of 20 sounds ---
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
    std::printf("zip of 20 sounds (80 MB): ours %.0f ms, zip -q -6 %.0f ms: %.2fx (target <= 1.2); "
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
    std::printf("unpacking it: ours %.0f ms, unzip -o %.0f ms: %.2fx (target <= 1.2); same files: "
                "%s\n",
                unzipOurs, unzipAnchor, unzipOurs / unzipAnchor, unzipSame ? "yes" : "NO");

    // --- a 12-megapixel photo ---
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x * 255) / 4000, (y * 255) / 3000, ((x ^ y) * 13) & 255);
    }
    photo.save(dir + "/photo.jpg", "JPG", 90);
    QByteArray png;
    const double photoOurs = timeMs([&] {
        const auto decoded = platform::image::decodeFile(dir + "/photo.jpg");
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        decoded.image.save(&b, "PNG");
    });
    const double photoAnchor = timeMs([&] {
        run("vips", {"copy", dir + "/photo.jpg", dir + "/photo.png"});
    });
    std::printf("12 MP photo to its PNG stream: ours %.0f ms, vips copy %.0f ms: %.2fx (target "
                "<= 1.5); PNG %lld / %lld bytes\n",
                photoOurs, photoAnchor, photoOurs / photoAnchor, qint64(png.size()),
                QFileInfo(dir + "/photo.png").size());
    return 0;
}
