// Usage: qm_app_bench [--drop-caches] [--big-start-folder] [work folder]      (under xvfb-run)
// 1. Start-up of a fresh `quillmere` process to its first painted window, empty catalogue,
//    against a fresh bare Qt program showing one QMainWindow (qm_bare_window, same Qt), runs
//    taken in turn: target a median ratio of at most 2x, and at most 60 MB resident. Also
//    timed: that bare window loading every library the program loads (qm_bare_window_libs).
// 2. Start-up to the first painted window with 1,000 photo items (pictures 1024 pixels wide)
//    and encryption on, against a fresh `openssl enc -d` of the same MediaD.cds.enc (1.5x +
//    300 ms allowed). Cold: the work folder's files are evicted from the page cache before each
//    process of either side (--drop-caches, as root: the whole cache is dropped instead, libraries
//    included); warm: straight after another run.
// 3. Exit of that process with encryption on, against `openssl enc` of the same file.
// 4. BldTileList1 on a folder of 10,000 files until its last tile is in, against a bare
//    QDirIterator listing of it (target: 3x), in this process.
// With --big-start-folder, only this instead: a fresh start to the first painted window with a
//    start folder (Options tab) of 100,000 files, against the same start with an empty start
//    folder, in turn: the window must not wait for the folder (target: a median ratio of at
//    most 1.2x).
//
// Both programs tell their first painted window and their resident memory through the bench
// hook (QM_BENCH_FIRST_SHOWN, src/app/BenchHook.h), which then closes the window as a user would.

#include "app/OptionsTab.h"
#include "app/SelectTab.h"
#include "app/VimbrelM.h"
#include "app/Windows.h"
#include "catalogue/tables/MediaTables.h"
#include "encryption/AESObj.h"
#include "encryption/CatalogueKey.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

double secondsOf(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e9;
}

QByteArray photoLikePng()
{
    // Smooth areas with noise, about as hard to compress as a photo.
    QImage img(1024, 768, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 1024, 768);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(1, QColor(220, 180, 90));
    p.fillRect(img.rect(), g);
    p.end();
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int n = int(rng->bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                           qBound(0, qBlue(c) + n, 255));
        }
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG", 80);
    return png;
}

void makeCatalogue(const QString& dir)
{
    const QByteArray png = photoLikePng();
    platform::TClientDataSet t;
    catalogue::defineMediaItemTable(t);
    t.SetFileName(dir + "/MediaD.cds");
    t.CreateDataSet();
    for (int i = 0; i < 1000; ++i) {
        t.Append();
        t.FieldByName("MediaList").SetAsString("Photo Album 1");
        t.FieldByName("RecordType").SetAsString("P");
        t.FieldByName("Name").SetAsString(QStringLiteral("photo%1.jpg").arg(i));
        t.FieldByName("Path").SetAsString(QStringLiteral("/photos/photo%1.jpg").arg(i));
        t.FieldByName("Image").SetAsBytes(png);
        t.Post();
    }
    t.Close();
}

QString hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex());
}

double opensslSeconds(const QStringList& args)
{
    return secondsOf([&] {
        QProcess p;
        p.start("openssl", args);
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            std::fprintf(stderr, "openssl failed: %s\n", p.readAllStandardError().constData());
    });
}

// Writes the files out and takes their pages out of the page cache, so that the next reader
// finds them on disk; the rest of the machine's cache is left alone.
bool evict(const QStringList& files)
{
    bool all = true;
    for (const QString& f : files) {
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        all = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 && all;
        ::close(fd);
    }
    return all;
}

// Every file in the work folder (the catalogue, its options and the anchors' files).
QStringList filesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Only with --drop-caches: writes dirty pages out and drops the whole page cache, so that the
// libraries are read from disk too.
bool dropPageCache()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return ok;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

struct FreshRun {
    double shown = -1;      // seconds from the process start to its first painted window
    double exit = -1;       // seconds from then until the process ended
    double residentMB = -1; // resident memory when the window was painted
    int libraries = -1;     // shared libraries mapped then
};

// Starts program in dir, as a user would, with the bench hook on.
FreshRun runFresh(const QString& program, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QM_BENCH_FIRST_SHOWN", "1");
    p.setProcessEnvironment(env);
    FreshRun run;
    QElapsedTimer t;
    t.start();
    p.start(program);
    QByteArray out;
    while (!out.contains("first window painted")) {
        if (!p.waitForReadyRead(300000)) {
            std::fprintf(stderr, "%s showed no window: %s\n", qPrintable(program),
                         p.readAllStandardError().constData());
            p.kill();
            p.waitForFinished();
            return run;
        }
        out += p.readAllStandardOutput();
    }
    run.shown = t.nsecsElapsed() / 1e9;
    const int at = out.indexOf("resident ");
    if (at >= 0)
        run.residentMB = out.mid(at + 9).split(' ').value(0).toDouble() * 1024 / 1e6;
    const int libs = out.indexOf(" libraries");
    if (libs >= 0)
        run.libraries = out.left(libs).split(' ').constLast().toInt();
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s did not end cleanly\n", qPrintable(program));
        return run;
    }
    run.exit = t.nsecsElapsed() / 1e9 - run.shown;
    return run;
}

// The real program over the encrypted catalogue in dir.
FreshRun runProgram(const QString& dir)
{
    QFile::remove(dir + "/MediaD.cds"); // the start decrypts the .enc
    return runFresh(QStringLiteral(QM_PROGRAM), dir);
}

// Fresh starts to the first painted window, empty catalogue, against the bare Qt window, in
// turn; prints the median ratio beside the 2x target and the program's memory beside 60 MB, and
// the same bare window loading the program's libraries, which is what they alone cost.
bool benchEmptyStart(const QString& dir)
{
    const QString empty = dir + "/empty";
    QDir().mkpath(empty);
    runFresh(QStringLiteral(QM_PROGRAM), empty); // the first start writes the options
    struct Side {
        QString program;
        std::vector<double> shown, ratio, residentMB, libraries;
    } bare{QStringLiteral(QM_BARE_WINDOW), {}, {}, {}, {}},
        libs{QStringLiteral(QM_BARE_WINDOW_LIBS), {}, {}, {}, {}},
        ours{QStringLiteral(QM_PROGRAM), {}, {}, {}, {}};
    for (int run = 0; run < 9; ++run) {
        double anchor = 0;
        for (Side* side : {&bare, &libs, &ours}) {
            const FreshRun r = runFresh(side->program, side == &ours ? empty : dir);
            if (r.exit < 0)
                return false;
            if (side == &bare)
                anchor = r.shown;
            side->shown.push_back(r.shown);
            side->ratio.push_back(r.shown / anchor);
            side->residentMB.push_back(r.residentMB);
            side->libraries.push_back(r.libraries);
        }
    }
    const double ratio = median(ours.ratio), mb = median(ours.residentMB);
    std::printf("fresh start to first paint, empty  %8.3f s   bare QMainWindow %8.3f s   "
                "ratio %.2fx (target 2x)   %s\n",
                median(ours.shown), median(bare.shown), ratio, ratio <= 2.0 ? "ok" : "OVER");
    std::printf("resident at first paint, empty     %8.1f MB  bare QMainWindow %8.1f MB  "
                "(target 60 MB)       %s\n",
                mb, median(bare.residentMB), mb <= 60 ? "ok" : "OVER");
    std::printf("libraries mapped at first paint    %8.0f     bare QMainWindow %8.0f\n",
                median(ours.libraries), median(bare.libraries));
    std::printf("  the bare window with the program's libraries: %.3f s (%.2fx), %.1f MB\n",
                median(libs.shown), median(libs.ratio), median(libs.residentMB));
    return true;
}

// Rows of the MediaD table in a plain table file.
int rowsOf(const QString& path)
{
    platform::TClientDataSet t;
    catalogue::defineMediaItemTable(t);
    t.SetFileName(path);
    t.Open();
    const int rows = t.RecordCount();
    t.Close();
    return rows;
}

void report(const char* what, double ours, double anchor, double slackSeconds, double factor)
{
    const double limit = anchor * factor + slackSeconds;
    std::printf("%-34s %8.3f s   anchor %8.3f s   limit %8.3f s   %s\n", what, ours, anchor, limit,
                ours <= limit ? "ok" : "OVER");
}

// Fresh starts whose start folder (chosen on the Options tab) holds 100,000 files, against
// starts whose start folder is empty; two data folders alike but for that.
bool benchBigStartFolder(const QString& dir)
{
    const QString empty = dir + "/emptystart", big = dir + "/bigstart";
    // The start folder as it is by default: the data folder itself, here holding the files.
    const QString bigData = dir + "/bigdata";
    const QString photos = dir + "/photos100k", none = dir + "/photos0";
    QDir().mkpath(none);
    for (const QString& folder : {photos, bigData}) {
        QDir().mkpath(folder);
        for (int i = 0; i < 100000; ++i) {
            const QByteArray p =
                QFile::encodeName(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i));
            const int fd = ::open(p.constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
        }
    }
    for (const auto& [data, start] :
         {std::pair{empty, none}, std::pair{big, photos}, std::pair{bigData, bigData}}) {
        QDir().mkpath(data);
        QDir::setCurrent(data);
        AppWindows w;
        Vimbrel1->Options().Edit1->setText(start + "/");
        Vimbrel1->SaveOptions();
        Vimbrel1->close();
    }
    QDir::setCurrent(dir);
    const QString program = QStringLiteral(QM_PROGRAM);
    for (const QString& data : {empty, big, bigData}) // warm all
        runFresh(program, data);
    std::vector<double> emptyShown, bigShown, dataShown, ratio, dataRatio, emptyMB, bigMB, dataMB;
    for (int run = 0; run < 9; ++run) {
        const FreshRun e = runFresh(program, empty), b = runFresh(program, big),
                       d = runFresh(program, bigData);
        if (e.exit < 0 || b.exit < 0 || d.exit < 0)
            return false;
        emptyShown.push_back(e.shown);
        bigShown.push_back(b.shown);
        dataShown.push_back(d.shown);
        ratio.push_back(b.shown / e.shown);
        dataRatio.push_back(d.shown / e.shown);
        emptyMB.push_back(e.residentMB);
        bigMB.push_back(b.residentMB);
        dataMB.push_back(d.residentMB);
    }
    const double x = median(ratio), y = median(dataRatio);
    std::printf("fresh start to first paint, start folder of 100,000 files %8.3f s   empty start "
                "folder %8.3f s   ratio %.2fx (target 1.2x)   %s\n",
                median(bigShown), median(emptyShown), x, x <= 1.2 ? "ok" : "OVER");
    std::printf("  the same files in the data folder, the start folder by default %8.3f s   "
                "ratio %.2fx (target 1.2x)   %s\n",
                median(dataShown), y, y <= 1.2 ? "ok" : "OVER");
    std::printf("resident at first paint: %.1f MB with the 100,000 files (%.1f MB in the data "
                "folder), %.1f MB empty\n",
                median(bigMB), median(dataMB), median(emptyMB));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come
    platform::ui::ScopedDialogs quiet;
    QStringList args = QApplication::arguments().mid(1);
    const bool dropAll = args.removeAll(QStringLiteral("--drop-caches")) > 0;
    const bool bigStartFolder = args.removeAll(QStringLiteral("--big-start-folder")) > 0;
    QTemporaryDir tmp(!args.isEmpty() ? args.first() + "/qmbench-XXXXXX"
                                      : QDir::tempPath() + "/qmbench-XXXXXX");
    const QString dir = tmp.path();
    QDir::setCurrent(dir);
    // A throwaway catalogue key in a key file of the bench's own, never the user's key: no
    // Secret Service, and a config folder inside the work folder (the program inherits both).
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + "/config"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");

    if (bigStartFolder)
        return benchBigStartFolder(dir) ? 0 : 2;
    if (!benchEmptyStart(dir))
        return 2;

    // A first run writes the options with encryption on and leaves MediaD.cds.enc.
    makeCatalogue(dir);
    QString key;
    {
        AppWindows w;
        Vimbrel1->Options().CHKENCRPT->setChecked(true);
        Vimbrel1->Options().CHKQKSTOF->setChecked(true);
        Vimbrel1->state.options.QKSTRTNO_FLG = true;
        Vimbrel1->SaveOptions();
        Vimbrel1->close();
        key = hex(Vimbrel1->Keyring().encryptionKey().toLatin1());
    }
    const QString enc = dir + "/MediaD.cds.enc";
    const qint64 size = QFileInfo(enc).size();
    std::printf("MediaD.cds.enc: %.1f MB\n", size / 1e6);

    // The anchors read the same encrypted file with the same key (IV from its first bytes).
    const QString body = dir + "/body.bin", plain = dir + "/plain.bin", again = dir + "/again.bin";
    const auto splitEnc = [&] {
        QFile in(enc);
        in.open(QIODevice::ReadOnly);
        const QByteArray iv = in.read(16);
        QFile out(body);
        out.open(QIODevice::WriteOnly);
        while (!in.atEnd())
            out.write(in.read(1 << 20));
        return iv;
    };
    const QByteArray iv = splitEnc();
    const QStringList decArgs{"enc",   "-d",  "-aes-128-cbc", "-K",   key,  "-iv",
                              hex(iv), "-in", body,           "-out", plain};
    const QStringList encArgs{"enc",   "-aes-128-cbc", "-K",  key,    "-iv",
                              hex(iv), "-in",          plain, "-out", again};
    opensslSeconds(decArgs);
    std::printf("openssl's plain file holds %d items\n", rowsOf(plain));

    // Cold: the files read are evicted from the page cache before each process of either side;
    // --drop-caches drops the whole cache instead (as root), libraries included.
    const auto makeCold = [&] { return dropAll ? dropPageCache() : evict(filesUnder(dir)); };
    const bool cold = makeCold();
    if (!cold)
        std::printf("the page cache cannot be emptied here: every start below is warm\n");
    std::vector<double> coldStart, coldDec, warmStart, warmDec, exitTimes, encTimes;
    for (int run = 0; run < 3; ++run) {
        for (const bool dropping : {true, false}) {
            if (dropping && !cold)
                continue;
            if (dropping)
                makeCold();
            (dropping ? coldDec : warmDec).push_back(opensslSeconds(decArgs));
            if (dropping)
                makeCold();
            const FreshRun r = runProgram(dir);
            if (r.exit < 0)
                return 2;
            (dropping ? coldStart : warmStart).push_back(r.shown);
            exitTimes.push_back(r.exit);
            encTimes.push_back(opensslSeconds(encArgs));
        }
    }
    // The program read every item and wrote them back encrypted (with an IV of its own).
    QStringList checkArgs = decArgs;
    checkArgs[6] = hex(splitEnc());
    opensslSeconds(checkArgs);
    std::printf("after the runs, MediaD.cds.enc holds %d items\n", rowsOf(plain));
    for (const QString& f : {body, plain, again})
        QFile::remove(f);

    if (cold)
        report("fresh start, cold (vs enc -d)", median(coldStart), median(coldDec), 0.3, 1.5);
    report("fresh start, warm (vs enc -d)", median(warmStart), median(warmDec), 0.3, 1.5);
    report("exit, encrypting (vs enc)", median(exitTimes), median(encTimes), 0.3, 1.5);

    std::unique_ptr<AppWindows> w;
    // Tiles of a folder of 10,000 files.
    const QString big = dir + "/big";
    QDir().mkpath(big);
    for (int i = 0; i < 10000; ++i) {
        QFile e(QStringLiteral("%1/file%2.%3")
                    .arg(big)
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .arg(i % 3 == 0   ? "jpg"
                         : i % 3 == 1 ? "txt"
                                      : "mp3"));
        e.open(QIODevice::WriteOnly);
    }
    w = std::make_unique<AppWindows>();
    w->mainWindow()->show();
    QApplication::processEvents();
    // Until every tile is in (the folder is read on a thread), against a bare QDirIterator
    // listing of the folder; bench/ui/bench_tilelist times this at length, on one core.
    const auto bare = [&] {
        int n = 0;
        for (QDirIterator it(big, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot); it.hasNext();)
            n += it.next().isEmpty() ? 0 : 1;
        return n;
    };
    bare();
    const double anchor = secondsOf([&] { bare(); });
    const double tiles = secondsOf([&] {
        Vimbrel1->BldTileList1(big);
        while (Vimbrel1->Select().filling())
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    });
    report("BldTileList1, 10,000 files", tiles, anchor, 0.0, 3.0);
    w.reset();
    return 0;
}
