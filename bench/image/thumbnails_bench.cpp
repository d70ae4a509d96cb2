// Thumbnails (fit within 128 x 128) of photos of 12 to 24 megapixels: our loader against
// `vipsthumbnail --size 128` over the same files, in three sets (baseline JPEG, progressive
// JPEG, lossy WebP). vipsthumbnail runs four ways: one process per file, one process over all
// files, `xargs -P<cores>` batches of one process per core (each with vips' own thread count
// and with one thread, the same thread count as the loader; the faster counts), and one
// process on one core (VIPS_CONCURRENCY=1 under taskset), against our loader with one thread on
// the same core. Before timing, both sides' thumbnail sizes are compared file by file, and every
// timed run of either side must make one thumbnail per photo. Our runs happen in a child
// process, so the photo generation does not count in the peak resident memory. Beside the times
// come each side's processor time and, for the loader, how long its threads were ready to run
// but waited for a core: on a loaded machine that wait, not the loader, sets the wall time.
//
// Targets: baseline JPEG at most 0.5x vipsthumbnail's batches; every set at most 1.5x the
// faster of vipsthumbnail's all-in-one and batch runs, one core at most 1.5x one core, peak
// resident memory at most 200 MB.
//
// Before timing a JPEG set, every photo's thumbnail as the loader decodes it (leaving unread the
// scans a 1/8 decode does not need, passing quickly over the codes of a baseline file's unused
// coefficients) is compared byte for byte with libjpeg's decode of all its scans.
//
//   bench_thumbnails [photo-folder [set]]  (default: $TMPDIR/qm-bench-thumbs, made once; every
//                                          set, or only the one named: jpeg, progressive, webp)
//   bench_thumbnails --child <folder> <threads, 0: one per core> [decode budget in MB]
//   bench_thumbnails --compare <folder>   (prints "<photos> <identical> <with scans left out>
//                                          <baseline files passed over quickly>")

#include "platform/image/ImageFile.h"
#include "platform/image/JpegDecode.h"
#include "platform/image/ThumbnailLoader.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int kRuns = 5;
const QSize kBox(128, 128);

struct PhotoSet {
    const char* name;
    int count;
    const char* format;
    bool progressive;
    double batchTarget; // the loader against vipsthumbnail's batches; 0: none of its own
};

constexpr double kTarget = 1.5;
const PhotoSet kSets[] = {
    {"jpeg", 50, "jpeg", false, 0.5},
    {"progressive", 16, "jpeg", true, 0},
    {"webp", 16, "webp", false, 0},
};

QString suffixOf(const PhotoSet& set)
{
    return QString::fromLatin1(set.format) == "webp" ? "webp" : "jpg";
}

// A photo-like picture: smooth light with sensor-like noise, so the file holds real detail.
QImage makePhoto(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 2463534242u + quint32(seed) * 7919u;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int sky = y * 200 / size.height();
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state & 31) - 16;
            const int band = (x * 255 / size.width() + seed * 30) % 256;
            line[x] =
                qRgb(qBound(0, band / 2 + sky / 3 + n, 255), qBound(0, 180 - sky / 2 + n, 255),
                     qBound(0, 255 - band / 3 - sky / 4 + n, 255));
        }
    }
    return image;
}

QStringList ensurePhotos(const QString& folder, const PhotoSet& set)
{
    QDir().mkpath(folder);
    QThreadPool pool;
    pool.setMaxThreadCount(3); // the machine is shared
    QStringList paths;
    for (int i = 0; i < set.count; ++i) {
        const QString path = QStringLiteral("%1/photo%2.%3")
                                 .arg(folder)
                                 .arg(i, 2, 10, QChar('0'))
                                 .arg(suffixOf(set));
        paths << path;
        if (QFile::exists(path))
            continue;
        pool.start([path, i, set] {
            // 12 MP (4000 x 3000) and 24 MP (6000 x 4000), some portrait.
            QSize size = i % 2 ? QSize(6000, 4000) : QSize(4000, 3000);
            if (i % 5 == 0)
                size.transpose();
            QImageWriter writer(path + ".part", set.format);
            writer.setQuality(set.format == QByteArray("webp") ? 80 : 90);
            writer.setProgressiveScanWrite(set.progressive);
            if (writer.write(makePhoto(size, i)))
                QFile::rename(path + ".part", path);
        });
    }
    pool.waitForDone();
    return paths;
}

qint64 peakRssKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Nanoseconds this process's threads have run and have waited, ready, for a core
// (/proc/self/task/*/schedstat); the pool's threads are still alive when it is read.
std::pair<qint64, qint64> runAndWaitNs()
{
    qint64 run = 0, wait = 0;
    const QDir tasks("/proc/self/task");
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + "/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> f = stat.readAll().trimmed().split(' ');
        run += f.value(0).toLongLong();
        wait += f.value(1).toLongLong();
    }
    return {run, wait};
}

// Processor time (user + system) of the children waited for so far, in ms.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Child: thumbnails every picture of the folder through the loader (with its own decode budget
// when budgetMb > 0, to see what another budget would do). Prints "<ms> <peak kB> <budget peak
// bytes> <failures> <ms waited for a core>", then "<file name> <width> <height>" lines.
int runLoader(const QString& folder, int threads, int budgetMb)
{
    using platform::image::DecodeBudget;
    platform::image::ThumbnailLoader loader(
        nullptr, platform::image::ThumbnailLoader::kDefaultCacheBytes,
        budgetMb > 0 ? std::make_shared<DecodeBudget>(qint64(budgetMb) << 20)
                     : DecodeBudget::processWide());
    if (threads > 0)
        loader.setMaxThreads(threads);
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    std::map<QString, QSize> sizes;
    int failed = 0;
    QObject::connect(&loader, &platform::image::ThumbnailLoader::thumbnailReady,
                     [&sizes](const QString& path, QSize, const QImage& image) {
                         sizes[QFileInfo(path).fileName()] = image.size();
                     });
    QObject::connect(&loader, &platform::image::ThumbnailLoader::thumbnailFailed,
                     [&sizes, &failed](const QString& path, QSize, const QString& error) {
                         sizes[QFileInfo(path).fileName()] = QSize();
                         ++failed;
                         std::fprintf(stderr, "%s\n", qPrintable(error));
                     });
    const qint64 waitedBefore = runAndWaitNs().second;
    QElapsedTimer timer;
    timer.start();
    for (const QString& name : names)
        loader.request(folder + "/" + name, kBox);
    while (sizes.size() < size_t(names.size()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 ms = timer.elapsed();
    const qint64 waitedMs = (runAndWaitNs().second - waitedBefore) / 1000000;
    std::printf("%lld %lld %lld %d %lld\n", static_cast<long long>(ms),
                static_cast<long long>(peakRssKb()),
                static_cast<long long>(loader.budget().peakBytes()), failed,
                static_cast<long long>(waitedMs));
    for (const auto& [name, size] : sizes)
        std::printf("%s %d %d\n", qPrintable(name), size.width(), size.height());
    return failed == 0 ? 0 : 1;
}

// Every pixel the same (Qt compares them byte for byte), colour profile included.
bool sameBytes(const QImage& a, const QImage& b)
{
    return !a.isNull() && a == b && a.colorSpace() == b.colorSpace();
}

// Child: each JPEG of the folder decoded to its thumbnail size reading only the scans needed
// and reading them all, three photos at a time.
int compareScans(const QString& folder)
{
    using platform::image::jpeg::Scans;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    std::atomic<int> identical = 0, skipped = 0, quick = 0;
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    for (const QString& name : names) {
        pool.start([&identical, &skipped, &quick, path = folder + "/" + name] {
            const QSize target = platform::image::fitWithin(QImageReader(path).size(), kBox);
            const auto decode = [&](Scans scans) {
                QFile file(path);
                return file.open(QIODevice::ReadOnly)
                           ? platform::image::jpeg::decode(file, target, scans)
                           : platform::image::jpeg::Decoded();
            };
            const auto needed = decode(Scans::Needed);
            const auto all = decode(Scans::All);
            if (sameBytes(needed.image, all.image))
                ++identical;
            else
                std::fprintf(stderr, "%s: not the same picture\n", qPrintable(path));
            skipped += needed.skippedScans ? 1 : 0;
            quick += needed.quickBaseline ? 1 : 0;
        });
    }
    pool.waitForDone();
    std::printf("%lld %d %d %d\n", static_cast<long long>(names.size()), identical.load(),
                skipped.load(), quick.load());
    return identical.load() == names.size() ? 0 : 1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msOf(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    if (!run())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

bool finished(QProcess& p, const char* what)
{
    if (!p.waitForFinished(1200000) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", what, p.readAllStandardError().constData());
        return false;
    }
    return true;
}

struct LoaderRun {
    double ms = -1;
    qint64 peakKb = 0;
    qint64 budgetPeak = 0;
    double cpuMs = 0;    // processor time of the child, start-up included
    double waitedMs = 0; // its threads ready to run but waiting for a core
    std::map<QString, QSize> sizes;
};

// Our loader in a child process; cpu >= 0 pins it to that core with taskset.
LoaderRun runChild(const QString& self, const QString& folder, int threads, int cpu)
{
    const double cpuBefore = childrenCpuMs();
    QProcess child;
    QStringList args{"--child", folder, QString::number(threads)};
    if (cpu >= 0)
        child.start("taskset", QStringList{"-c", QString::number(cpu), self} + args);
    else
        child.start(self, args);
    LoaderRun run;
    if (!finished(child, "loader"))
        return run;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> figures = lines.value(0).split(' ');
    run.ms = figures.value(0).toDouble();
    run.peakKb = figures.value(1).toLongLong();
    run.budgetPeak = figures.value(2).toLongLong();
    run.waitedMs = figures.value(4).toDouble();
    run.cpuMs = childrenCpuMs() - cpuBefore;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        run.sizes[QString::fromUtf8(f.value(0))] = QSize(f.value(1).toInt(), f.value(2).toInt());
    }
    return run;
}

QStringList vipsArgs(const QString& outDir)
{
    return {"--size", "128", "-o", outDir + "/%s.jpg"};
}

bool vipsPerFile(const QStringList& paths, const QString& out)
{
    for (const QString& p : paths) {
        QProcess v;
        v.start("vipsthumbnail", vipsArgs(out) << p);
        if (!finished(v, "vipsthumbnail"))
            return false;
    }
    return true;
}

// cpu >= 0: one thread of vips on that core.
bool vipsOneProcess(const QStringList& paths, const QString& out, int cpu)
{
    QProcess v;
    if (cpu >= 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIPS_CONCURRENCY", "1");
        v.setProcessEnvironment(env);
        v.start("taskset",
                QStringList{"-c", QString::number(cpu), "vipsthumbnail"} + vipsArgs(out) + paths);
    } else {
        v.start("vipsthumbnail", vipsArgs(out) + paths);
    }
    return finished(v, "vipsthumbnail");
}

// vipsThreads > 0: each batch process runs that many threads.
bool vipsXargs(const QStringList& paths, const QString& out, int cores, int vipsThreads)
{
    const int batch = int((paths.size() + cores - 1) / cores);
    QProcess x;
    if (vipsThreads > 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VIPS_CONCURRENCY", QString::number(vipsThreads));
        x.setProcessEnvironment(env);
    }
    x.start("xargs", QStringList{"-P", QString::number(cores), "-n", QString::number(batch),
                                 "vipsthumbnail"} +
                         vipsArgs(out));
    x.write(paths.join('\n').toUtf8() + "\n");
    x.closeWriteChannel();
    return finished(x, "xargs vipsthumbnail");
}

// Both sides made a thumbnail of the same size for every file.
bool sameSizes(const LoaderRun& ours, const QStringList& paths, const QString& vipsOut)
{
    bool same = true;
    for (const QString& p : paths) {
        const QString name = QFileInfo(p).fileName();
        const QSize vips =
            QImageReader(vipsOut + "/" + QFileInfo(p).completeBaseName() + ".jpg").size();
        const auto it = ours.sizes.find(name);
        const QSize mine = it == ours.sizes.end() ? QSize() : it->second;
        if (mine != vips || !mine.isValid()) {
            std::fprintf(stderr, "%s: ours %dx%d, vipsthumbnail %dx%d\n", qPrintable(name),
                         mine.width(), mine.height(), vips.width(), vips.height());
            same = false;
        }
    }
    return same;
}

// Every thumbnail the loader's JPEG decode makes is byte for byte the decode of all the scans.
bool sameAsAllScans(const QString& self, const QString& folder)
{
    QProcess child;
    child.start(self, {"--compare", folder});
    if (!finished(child, "comparison"))
        return false;
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
    std::printf("byte for byte the decode of every scan: %s of %s photos (%s read only the scans "
                "a 1/8 decode needs, %s baseline ones passed over their unused codes)\n",
                f.value(1).constData(), f.value(0).constData(), f.value(2).constData(),
                f.value(3).constData());
    return f.value(0) == f.value(1);
}

struct Outcome {
    bool fastEnough = true;
    bool smallEnough = true;
};

double loadAverage()
{
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// Every photo got a thumbnail in this run.
bool madeAll(const LoaderRun& run, const QStringList& paths)
{
    return run.ms >= 0 && run.sizes.size() == size_t(paths.size()) &&
           std::all_of(run.sizes.begin(), run.sizes.end(),
                       [](const auto& entry) { return entry.second.isValid(); });
}

bool madeAll(const QString& vipsOut, const QStringList& paths)
{
    const qsizetype made = QDir(vipsOut).entryList(QStringList{"*.jpg"}, QDir::Files).size();
    if (made != paths.size())
        std::fprintf(stderr, "vipsthumbnail made %lld of %lld thumbnails\n",
                     static_cast<long long>(made), static_cast<long long>(paths.size()));
    return made == paths.size();
}

// Wall and processor times (ms) of each way, one entry per run.
struct Timings {
    std::vector<double> ours, ourCpu, ourWait, ourCore;
    std::vector<double> perFile, oneProcess, oneProcessCpu, xargs, xargsCpu, xargsOne, xargsOneCpu,
        vipsCore;
    qint64 peakKb = 0, budgetPeak = 0;
    bool complete = true;
};

Timings timeBothSides(const QString& self, const QString& folder, const QStringList& paths,
                      int cores, int cpu)
{
    Timings t;
    const auto timed = [&](std::vector<double>& into, std::vector<double>* cpuInto,
                           const std::function<bool(QString)>& f) {
        QTemporaryDir out;
        const double cpuBefore = childrenCpuMs();
        const double ms = msOf([&] { return f(out.path()); });
        t.complete = t.complete && ms >= 0 && madeAll(out.path(), paths);
        into.push_back(ms);
        if (cpuInto)
            cpuInto->push_back(childrenCpuMs() - cpuBefore);
    };
    for (int run = 0; run < kRuns && t.complete; ++run) {
        const LoaderRun all = runChild(self, folder, 0, -1);
        const LoaderRun one = runChild(self, folder, 1, cpu);
        t.complete = madeAll(all, paths) && madeAll(one, paths);
        t.ours.push_back(all.ms);
        t.ourCpu.push_back(all.cpuMs);
        t.ourWait.push_back(all.waitedMs);
        t.ourCore.push_back(one.ms);
        t.peakKb = std::max(t.peakKb, all.peakKb);
        t.budgetPeak = std::max(t.budgetPeak, all.budgetPeak);
        timed(t.perFile, nullptr, [&](const QString& o) { return vipsPerFile(paths, o); });
        timed(t.oneProcess, &t.oneProcessCpu,
              [&](const QString& o) { return vipsOneProcess(paths, o, -1); });
        timed(t.xargs, &t.xargsCpu,
              [&](const QString& o) { return vipsXargs(paths, o, cores, 0); });
        timed(t.xargsOne, &t.xargsOneCpu,
              [&](const QString& o) { return vipsXargs(paths, o, cores, 1); });
        timed(t.vipsCore, nullptr, [&](const QString& o) { return vipsOneProcess(paths, o, cpu); });
    }
    return t;
}

void printTimes(const Timings& t, int cores)
{
    const double ours = median(t.ours);
    std::printf("loader, %2d threads:                %8.0f ms  (processor %.0f ms, waited for a "
                "core %.0f ms)\n",
                QThread::idealThreadCount(), ours, median(t.ourCpu), median(t.ourWait));
    std::printf("vipsthumbnail, one process per file: %8.0f ms  (loader %.2fx)\n",
                median(t.perFile), ours / median(t.perFile));
    std::printf(
        "vipsthumbnail, one process, all:     %8.0f ms  (loader %.2fx; processor %.0f ms)\n",
        median(t.oneProcess), ours / median(t.oneProcess), median(t.oneProcessCpu));
    std::printf(
        "xargs -P%d vipsthumbnail batches:    %8.0f ms  (loader %.2fx; processor %.0f ms)\n", cores,
        median(t.xargs), ours / median(t.xargs), median(t.xargsCpu));
    std::printf(
        "the same, one vips thread each:      %8.0f ms  (loader %.2fx; processor %.0f ms)\n",
        median(t.xargsOne), ours / median(t.xargsOne), median(t.xargsOneCpu));
    std::printf("one core: loader, one thread:        %8.0f ms\n", median(t.ourCore));
    std::printf("one core: vipsthumbnail, 1 thread:   %8.0f ms  (loader %.2fx)\n",
                median(t.vipsCore), median(t.ourCore) / median(t.vipsCore));
}

Outcome benchSet(const QString& self, const QString& folder, const PhotoSet& set, int cores,
                 int cpu)
{
    Outcome outcome;
    const QStringList paths = ensurePhotos(folder, set);
    const double loadBefore = loadAverage();
    std::printf("\n== %s: %d photos of 12-24 MP in %s\n", set.name, set.count, qPrintable(folder));

    {
        QTemporaryDir out;
        const LoaderRun check = runChild(self, folder, 0, -1);
        if (check.ms < 0 || !vipsOneProcess(paths, out.path(), -1) ||
            !sameSizes(check, paths, out.path())) {
            std::printf("thumbnail sizes differ: not timed\n");
            outcome.fastEnough = false;
            return outcome;
        }
        std::printf("both sides give the same thumbnail sizes (e.g. %s: %dx%d)\n",
                    qPrintable(check.sizes.begin()->first), check.sizes.begin()->second.width(),
                    check.sizes.begin()->second.height());
    }
    if (QByteArray(set.format) == "jpeg" && !sameAsAllScans(self, folder)) {
        std::printf("the loader's pictures differ from the decode of every scan: not timed\n");
        outcome.fastEnough = false;
        return outcome;
    }

    const Timings t = timeBothSides(self, folder, paths, cores, cpu);
    if (!t.complete) {
        std::printf("a timed run did not make every thumbnail: no figures\n");
        return {false, false};
    }
    const double ours = median(t.ours);
    const double batches = std::min(median(t.xargs), median(t.xargsOne));
    const double best = std::min(median(t.oneProcess), batches);
    const double ratio = ours / best, batchRatio = ours / batches;
    const double coreRatio = median(t.ourCore) / median(t.vipsCore);
    const double peakMb = t.peakKb / 1024.0;
    const bool batchOk = set.batchTarget <= 0 || batchRatio <= set.batchTarget;
    outcome.fastEnough = ratio <= kTarget && coreRatio <= kTarget && batchOk;
    outcome.smallEnough = peakMb <= 200;
    printTimes(t, cores);
    if (set.batchTarget > 0)
        std::printf("loader vs faster vips batches (target <= %.1fx): %.2fx %s\n", set.batchTarget,
                    batchRatio, batchOk ? "ok" : "MISSED");
    std::printf("loader vs faster vips (target <= %.1fx): %.2fx %s; one core: %.2fx %s\n", kTarget,
                ratio, ratio <= kTarget ? "ok" : "MISSED", coreRatio,
                coreRatio <= kTarget ? "ok" : "MISSED");
    std::printf("loader peak RSS: %.1f MB (target <= 200) %s; decode budget peak %.1f MB of %.0f\n",
                peakMb, outcome.smallEnough ? "ok" : "MISSED", t.budgetPeak / 1048576.0,
                platform::image::DecodeBudget::kDefaultBytes / 1048576.0);
    std::printf("load average (1 min) before / after this set: %.2f / %.2f\n", loadBefore,
                loadAverage());
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "--child")
        return runLoader(args[2], args[3].toInt(), args.value(4).toInt());
    if (args.size() >= 3 && args[1] == "--compare")
        return compareScans(args[2]);

    const QString root = args.size() > 1 ? args[1] : QDir::tempPath() + "/qm-bench-thumbs";
    const int cores = QThread::idealThreadCount();
    const int cpu = cores - 1; // the core both one-core runs are pinned to
    std::printf("photos under %s (generated once); %d cores, one-core runs on core %d; "
                "median of %d runs\n",
                qPrintable(root), cores, cpu, kRuns);
    bool ok = true;
    const QString only = args.value(2);
    for (const PhotoSet& set : kSets) {
        if (!only.isEmpty() && only != QLatin1String(set.name))
            continue;
        const Outcome o =
            benchSet(app.applicationFilePath(), root + "/" + set.name, set, cores, cpu);
        ok = ok && o.fastEnough && o.smallEnough;
    }
    return ok ? 0 : 1;
}
