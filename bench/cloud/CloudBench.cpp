// The cloud services against the fake HTTPS server (tests/platform/cloud/fake_cloud.py), each
// figure beside its anchor measured in the same run on the same server:
//  - the Dropbox tree of 10,000 files in 100 folders (every listing page, then the tree)
//    against one `curl` fetching the same pages over one connection (target <= 1.5x);
//  - a 200 MB upload (an upload session, as past 150 MB) against `curl --data-binary @file`
//    to the upload endpoint (target >= 0.8x its throughput), and the memory above idle while
//    it runs (target < 64 MB); the download likewise against `curl -o`. Beside each, a second
//    form of the anchor: `curl -T` streaming the file, and `curl -o` with the file synced
//    after it as ours is;
//  - an album of 300 photos downloaded into the catalogue: the 300th photo against the 10th
//    (target <= 1.5x), and the whole against `curl` fetching the same addresses plus
//    `vips copy` of each into its saved format (target <= 1.5x).
// Both sides' results are compared before the figures print.
// Usage: qm_cloud_bench [tree] [transfer[=rounds]] [album]   (all by default; needs python3,
// openssl, curl and vips on the PATH)

#include "platform/cloud/FakeCloud.h"

#include "catalogue/tables/MediaTables.h"
#include "platform/cloud/Dropbox.h"
#include "platform/cloud/GooglePhotos.h"
#include "platform/table/ClientDataSet.h"
#include "sharing/cloud/AlbumDownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>

using namespace platform::cloud;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

qint64 rssKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000) || !p.waitForFinished(600000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool signIn(OAuthService& s, qmtest::FakeCloud& cloud)
{
    s.setKey("test-client", {});
    QUrl opened;
    s.setOpener([&](const QUrl& u, QString*) { return opened = u, true; });
    QEventLoop loop;
    QObject::connect(&s, &OAuthService::ReceivedAccessToken, &loop, &QEventLoop::quit);
    QObject::connect(&s, &OAuthService::signInFailed, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    s.DoAuth();
    cloud.browse(opened);
    if (s.tokens().access.isEmpty())
        loop.exec();
    return !s.tokens().access.isEmpty();
}

QByteArray sha(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray();
}

QStringList curlBase(const qmtest::FakeCloud& cloud, const QString& token)
{
    return {"-s",       "-S",           "--fail", "--http1.1",
            "--cacert", cloud.caFile(), "-H",     "Authorization: Bearer " + token};
}

void treeBench(const QString& dir)
{
    qmtest::FakeCloud cloud(
        {{"client_id", "test-client"}, {"page_size", 2000}, {"dropbox_generate", 10000}});
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    if (!signIn(d, cloud))
        return (void)std::printf("tree: sign-in failed\n");

    // Ours: every page, then the tree.
    std::vector<double> ours;
    std::size_t nodes = 0;
    for (int r = 0; r < 5; ++r) {
        const auto t0 = Clock::now();
        std::vector<DropboxItem> items;
        if (!d.ListAll(items))
            return (void)std::printf("tree: %s\n", qPrintable(d.lastError()));
        nodes = buildDropboxTree(std::move(items)).nodes.size();
        ours.push_back(msSince(t0));
    }
    // curl: the same pages (cursors are "<listing>:<offset>") over one connection.
    const QString base = cloud.base() + "/2/files/";
    QStringList args = curlBase(cloud, d.tokens().access);
    args << "-H"
         << "Content-Type: application/json"
         << "--data"
         << R"({"path":"","recursive":true,"include_deleted":false,"limit":2000})"
         << "-o" << dir + "/page0.json" << base + "list_folder";
    // The listing's name is the one the server gives the next listing: read it from a page.
    std::vector<double> theirs;
    std::size_t entries = 0;
    for (int r = 0; r < 5; ++r) {
        QStringList a = args;
        QByteArray first;
        QFile::remove(dir + "/page0.json");
        const auto t0 = Clock::now();
        run("curl", a);
        QFile f0(dir + "/page0.json");
        f0.open(QIODevice::ReadOnly);
        const QJsonObject p0 = QJsonDocument::fromJson(f0.readAll()).object();
        const QString listing = p0["cursor"].toString().section(':', 0, 0);
        QStringList more = curlBase(cloud, d.tokens().access);
        more << "-H"
             << "Content-Type: application/json";
        for (int off = 2000, i = 1; off < 10100; off += 2000, ++i) {
            if (i > 1)
                more << "--next"
                     << "--http1.1"
                     << "--cacert" << cloud.caFile() << "-H"
                     << "Authorization: Bearer " + d.tokens().access << "-H"
                     << "Content-Type: application/json";
            more << "--data" << QString(R"({"cursor":"%1:%2"})").arg(listing).arg(off) << "-o"
                 << dir + QString("/page%1.json").arg(i) << base + "list_folder/continue";
        }
        run("curl", more);
        theirs.push_back(msSince(t0));
        entries = p0["entries"].toArray().size();
        for (int i = 1; i <= 5; ++i) {
            QFile f(dir + QString("/page%1.json").arg(i));
            if (f.open(QIODevice::ReadOnly))
                entries +=
                    QJsonDocument::fromJson(f.readAll()).object()["entries"].toArray().size();
        }
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    std::printf("Dropbox tree: %zu nodes (curl pages: %zu entries)\n", nodes, entries);
    std::printf("  ours %.0f ms, curl %.0f ms (medians of 5): %.2fx (target <= 1.5x)\n", ours[2],
                theirs[2], ours[2] / theirs[2]);
}

// The highest resident size while it runs, read on a thread of its own so the transfer's own
// callbacks stay as they are in the program.
class PeakMemory {
public:
    PeakMemory() : idle_(rssKb()), peak_(idle_)
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                qint64 now = rssKb();
                if (now > peak_)
                    peak_ = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PeakMemory() { stop(); }
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;
    // MB above the resident size when it started.
    qint64 stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return (peak_ - idle_) / 1024;
    }

private:
    qint64 idle_;
    std::atomic<qint64> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Times in ms of each round: ours, the named anchor and a second form of it.
struct Figures {
    std::vector<double> ours, curl, other;
    std::vector<qint64> memory;
    bool same = true;

    static std::pair<double, double> range(const std::vector<double>& v)
    {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return {*lo, *hi};
    }
    // Lowest, median and highest of the rounds' ratios.
    static std::tuple<double, double, double> ratio(const std::vector<double>& anchor,
                                                    const std::vector<double>& ours)
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < ours.size(); ++i)
            r.push_back(anchor[i] / ours[i]);
        std::sort(r.begin(), r.end());
        return {r.front(), r[r.size() / 2], r.back()};
    }
    void print(const char* what, const char* anchor, const char* second, double mb) const
    {
        const auto [olo, ohi] = range(ours);
        const auto [clo, chi] = range(curl);
        const auto [xlo, xhi] = range(other);
        const auto [rlo, rmid, rhi] = ratio(curl, ours);
        const auto [slo, smid, shi] = ratio(other, ours);
        const auto mhi = std::max_element(memory.begin(), memory.end());
        std::printf("%s of 200 MB (%s, %zu rounds): ours %.0f-%.0f MB/s, memory above idle up to "
                    "%lld MB (target < 64)\n",
                    what, same ? "identical" : "DIFFERENT", ours.size(), mb * 1000 / ohi,
                    mb * 1000 / olo, static_cast<long long>(*mhi));
        std::printf("  %s %.0f-%.0f MB/s: %.2f-%.2fx, median %.2fx (target >= 0.8x)\n", anchor,
                    mb * 1000 / chi, mb * 1000 / clo, rlo, rhi, rmid);
        std::printf("  %s %.0f-%.0f MB/s: %.2f-%.2fx, median %.2fx\n", second, mb * 1000 / xhi,
                    mb * 1000 / xlo, slo, shi, smid);
    }
};

void transferBench(const QString& dir, int rounds)
{
    qmtest::FakeCloud cloud({{"client_id", "test-client"}});
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    if (!signIn(d, cloud))
        return (void)std::printf("transfer: sign-in failed\n");
    const QString big = dir + "/big.bin";
    {
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        quint32 x = 2463534242u;
        for (int b = 0; b < 200; ++b) {
            for (int i = 0; i < block.size(); i += 4) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                std::memcpy(block.data() + i, &x, 4);
            }
            f.write(block);
        }
    }
    const QByteArray bigSum = sha(big);
    const double mb = 200.0;
    qint64 progressCalls = 0;
    const auto progress = [&](qint64, qint64) { ++progressCalls; };
    Figures up, down;
    for (int round = 0; round < rounds; ++round) {
        // Each side stores its own copy under a name of its own (a link to the same file).
        const QString oursName = QString("ours%1.bin").arg(round);
        const QString upload = dir + "/" + oursName;
        QFile::remove(upload);
        QFile::link(big, upload);
        PeakMemory upMemory;
        DropboxItem item;
        auto t0 = Clock::now();
        if (!d.Upload("", upload, progress, item))
            return (void)std::printf("upload: %s\n", qPrintable(d.lastError()));
        up.ours.push_back(msSince(t0));
        up.memory.push_back(upMemory.stop());

        const QString curlName = QString("curl%1.bin").arg(round);
        QStringList args = curlBase(cloud, d.tokens().access);
        args << "-H"
             << "Content-Type: application/octet-stream"
             << "-H"
             << QString(R"(Dropbox-API-Arg: {"path":"/%1","mode":"add","autorename":true})")
                    .arg(curlName)
             << "--data-binary"
             << "@" + big << "-o"
             << "/dev/null" << cloud.base() + "/content/2/files/upload";
        t0 = Clock::now();
        run("curl", args);
        up.curl.push_back(msSince(t0));
        // curl reads all of a --data-binary file into memory first; -T streams it.
        const QString streamedName = QString("streamed%1.bin").arg(round);
        args = curlBase(cloud, d.tokens().access);
        args << "-H"
             << "Content-Type: application/octet-stream"
             << "-H"
             << QString(R"(Dropbox-API-Arg: {"path":"/%1","mode":"add","autorename":true})")
                    .arg(streamedName)
             << "-X"
             << "POST"
             << "-T" << big << "-o"
             << "/dev/null" << cloud.base() + "/content/2/files/upload";
        t0 = Clock::now();
        run("curl", args);
        up.other.push_back(msSince(t0));
        const QJsonObject files = cloud.state()["dropbox"].toObject();
        up.same = up.same && item.pathDisplay == "/" + oursName && files.contains("/" + oursName) &&
                  files.contains("/" + curlName) && files.contains("/" + streamedName);

        // Each download is checked and removed at once: the disk holds one at a time.
        PeakMemory downMemory;
        t0 = Clock::now();
        if (!d.Download("/" + oursName, dir + "/ours.bin", progress))
            return (void)std::printf("download: %s\n", qPrintable(d.lastError()));
        down.ours.push_back(msSince(t0));
        down.memory.push_back(downMemory.stop());
        down.same = down.same && bigSum == sha(dir + "/ours.bin");
        QFile::remove(dir + "/ours.bin");
        args = curlBase(cloud, d.tokens().access);
        args << "-X"
             << "POST"
             << "-H" << QString(R"(Dropbox-API-Arg: {"path":"/%1"})").arg(curlName) << "-o"
             << dir + "/curl.bin" << cloud.base() + "/content/2/files/download";
        t0 = Clock::now();
        run("curl", args);
        down.curl.push_back(msSince(t0));
        down.same = down.same && bigSum == sha(dir + "/curl.bin");
        // Ours syncs the file before renaming it into place; curl -o leaves it to the kernel.
        QFile::remove(dir + "/curl.bin");
        t0 = Clock::now();
        run("curl", args);
        run("sync", {dir + "/curl.bin"});
        down.other.push_back(msSince(t0));
        down.same = down.same && bigSum == sha(dir + "/curl.bin");
        QFile::remove(dir + "/curl.bin");
        QFile::remove(upload);
    }
    up.print("Upload", "curl --data-binary", "curl -T (streamed)", mb);
    down.print("Download", "curl -o", "curl -o, then sync of the file", mb);
    std::printf("  (progress reported %lld times)\n", static_cast<long long>(progressCalls));
}

void albumBench(const QString& dir)
{
    // A photo-like 1600 x 1200 JPEG served 300 times.
    QImage img(1600, 1200, QImage::Format_RGB32);
    quint32 x = 2463534242u;
    for (int y = 0; y < img.height(); ++y)
        for (int i = 0; i < img.width(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const int g = int(x & 15);
            img.setPixel(i, y,
                         qRgb((i * 255 / img.width() + g) & 255, (y * 255 / img.height() + g) & 255,
                              128 + g));
        }
    const QString photo = dir + "/photo.jpg";
    img.save(photo, "JPG", 90);
    QJsonArray photos;
    for (int i = 0; i < 300; ++i)
        photos.append(QJsonObject{{"filename", QString("p%1.jpg").arg(i)}, {"file", photo}});
    qmtest::FakeCloud cloud(
        {{"client_id", "test-client"},
         {"albums", QJsonArray{QJsonObject{{"title", "Big"}, {"photos", photos}}}}});
    qmtest::MemorySecrets secrets;
    GooglePhotos g(cloud.settings(), secrets);
    if (!signIn(g, cloud))
        return (void)std::printf("album: sign-in failed\n");
    std::vector<GoogleAlbum> albums;
    std::vector<GooglePhoto> items;
    if (!g.GetAlbums(albums) || !g.GetPhotos(albums[0].id, items))
        return (void)std::printf("album: %s\n", qPrintable(g.lastError()));

    QDir().mkpath(dir + "/ours");
    platform::TClientDataSet table;
    catalogue::defineMediaItemTable(table);
    table.SetFileName(dir + "/MediaD.cds");
    table.CreateDataSet();
    table.SaveToFile();
    sharing::cloud::AlbumDownloadInput in;
    in.albumTitle = "Big";
    in.folder = dir + "/ours/";
    in.group = "Family";
    in.now = QDateTime::currentDateTime();
    for (const auto& p : items)
        in.photos.push_back({p.filename, p.description});
    std::vector<Clock::time_point> starts;
    in.fetch = [&](int i) {
        starts.push_back(Clock::now());
        return g.fetchPhoto(items[i]);
    };
    const auto t0 = Clock::now();
    const auto result = sharing::cloud::downloadAlbumItems(table, in);
    const auto end = Clock::now();
    starts.push_back(end);
    const double whole = msSince(t0);
    auto cost = [&](int from, int to) { // median cost of photos from..to-1
        std::vector<double> v;
        for (int i = from; i < to; ++i)
            v.push_back(
                std::chrono::duration<double, std::milli>(starts[i + 1] - starts[i]).count());
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    // Anchor: curl fetching the same addresses over one connection, then vips copy of each.
    QDir().mkpath(dir + "/curl");
    QFile cfg(dir + "/curl.cfg");
    cfg.open(QIODevice::WriteOnly);
    for (int i = 0; i < int(items.size()); ++i)
        cfg.write(QString("url = \"%1=d\"\noutput = \"%2/curl/in%3.jpg\"\n")
                      .arg(items[i].baseUrl, dir)
                      .arg(i)
                      .toUtf8());
    cfg.close();
    const auto a0 = Clock::now();
    run("curl",
        {"-s", "-S", "--fail", "--http1.1", "--cacert", cloud.caFile(), "-K", dir + "/curl.cfg"});
    for (int i = 0; i < int(items.size()); ++i)
        run("vips", {"copy", QString("%1/curl/in%2.jpg").arg(dir).arg(i),
                     QString("%1/curl/p%2.jpg").arg(dir).arg(i)});
    const double anchor = msSince(a0);
    const int theirs = QDir(dir + "/curl").entryList({"p*.jpg"}, QDir::Files).size();

    std::printf("Album of 300 photos (ours saved %d, %d rows; curl + vips made %d files)\n",
                result.saved, table.RecordCount(), theirs);
    std::printf("  photos 5-14 %.1f ms each, photos 290-299 %.1f ms each: %.2fx (target <= 1.5x)\n",
                cost(5, 15), cost(290, 300), cost(290, 300) / cost(5, 15));
    std::printf("  whole: ours %.0f ms, curl + vips copy %.0f ms: %.2fx (target <= 1.5x)\n", whole,
                anchor, whole / anchor);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The fake server and its certificates live in the source tree.
    if (qEnvironmentVariableIsEmpty("QM_SOURCE_DIR"))
        qputenv("QM_SOURCE_DIR", QM_SOURCE_TREE);
    // Sections to run (all by default): tree, transfer[=rounds], album.
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {"tree", "transfer", "album"};
    QTemporaryDir dir;
    for (const QString& part : parts) {
        if (part == "tree")
            treeBench(dir.path());
        else if (part.section('=', 0, 0) == "transfer")
            transferBench(dir.path(),
                          part.contains('=') ? std::max(1, part.section('=', 1).toInt()) : 3);
        else if (part == "album")
            albumBench(dir.path());
        else
            std::fprintf(stderr, "unknown section %s\n", qPrintable(part));
    }
    return 0;
}
