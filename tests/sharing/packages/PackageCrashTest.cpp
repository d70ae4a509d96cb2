// A run killed while it unpacks a received package or merges one into the catalogue: a child
// process runs the real code and is killed at a random moment (and at the table engine's save
// points); then the start's clean-up runs, and the package folder is there whole or not at
// all, the catalogue holds the whole package or none of it, every table passes SQLite's check,
// no temporary is left, and merging again adds nothing twice.

#include "PackageFixture.h"

#include "catalogue/DataFolderSafety.h"
#include "platform/os/FileSetChange.h"
#include "platform/os/Temporaries.h"
#include "sharing/packages/PackageExport.h"
#include "sharing/packages/PackageImport.h"

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sharing::packages;

namespace {

constexpr int kItems = 40, kSlides = 12, kSounds = 2;

QByteArray noisePng(quint32 seed)
{
    QImage img(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            img.setPixel(x, y, seed >> 8);
        }
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

QString sqliteCheck(const QString& path)
{
    QByteArray out;
    qmtest::runProgram("/usr/bin/sqlite3", {path, "PRAGMA integrity_check"}, &out);
    return QString::fromUtf8(out).trimmed();
}

// Every temporary and change record under folder.
QStringList leftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (platform::os::isTemporaryName(it.fileName()) ||
            it.fileName() == QLatin1String(platform::os::kChangeRecordName))
            found << it.filePath();
    }
    return found;
}

struct Killed {
    bool bySignal = false;
    int exitCode = 0;
};

// Runs work in a child; the child writes a byte when it starts the work, the parent then waits
// delayUs (negative: until the child ends by itself) and kills it.
Killed runChild(const std::function<void()>& work, long delayUs, const char* crashAt = nullptr)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (crashAt)
            ::setenv("QM_TABLE_CRASH_AT", crashAt, 1);
        try {
            (void)!::write(fds[1], "g", 1);
            work();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char go = 0;
    EXPECT_EQ(::read(fds[0], &go, 1), 1);
    ::close(fds[0]);
    if (delayUs >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFSIGNALED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class PackageCrash : public PackageFixture {
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        QDir().mkpath(root() + "/ImportFiles");
    }
    QString root() const { return data.path(); }
    QString imports() const { return root() + "/ImportFiles/"; }

    // A package of album "Harbour" and show "Voyage" with pictures of noise, in the import
    // folder as folder and zip; the catalogue keeps album "Home" only.
    PackageFiles makePackage(const QString& name)
    {
        addHeader("Home", "own");
        addItem("Home", "kept");
        addHeader("Harbour", "boats");
        for (int i = 0; i < kItems; ++i) {
            addItem("Harbour", QString("boat%1").arg(i));
            items.Edit();
            items.FieldByName("Image").SetAsBytes(noisePng(quint32(i)));
            items.Post();
        }
        addShow("Voyage", kSlides, kSounds);
        saveAll();
        createPackage(copies, cat, exportFolder(), name,
                      {*albumEntries(cat, "Harbour"), *showEntries(cat, "Voyage")});
        dropPackageRows();
        const QString from = exportFolder() + name + "/";
        QDir().mkpath(imports() + name);
        for (const QString& f : QDir(from).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(from + f,
                                    (f.endsWith(".Zip") ? imports() : imports() + name + "/") + f));
        return PackageFiles::of(imports() + name + "/", name);
    }

    void dropPackageRows()
    {
        for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds}) {
            t->SetFilter(QString());
            for (t->First(); !t->Eof();) {
                const QString owner = t->FindField("MediaList")
                                          ? t->FieldByName("MediaList").AsString()
                                          : t->FieldByName("Name").AsString();
                owner == "Home" ? t->Next() : t->Delete();
            }
        }
        saveAll();
    }

    // The catalogue as its files hold it after the start's clean-up.
    void reload()
    {
        for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds})
            t->LoadFromFile(t->FileName());
    }

    static int count(platform::TClientDataSet& t, const char* field, const QString& value)
    {
        int n = 0;
        t.SetFilter(QString());
        for (t.First(); !t.Eof(); t.Next())
            n += t.FieldByName(field).AsString() == value;
        return n;
    }

    // Rows of the package in each table.
    std::vector<int> packageRows()
    {
        return {count(items, "MediaList", "Harbour"), count(headers, "MediaList", "Harbour"),
                count(showHeaders, "Name", "Voyage"), count(slides, "Name", "Voyage"),
                count(sounds, "Name", "Voyage")};
    }

    // All of the package's rows or none, and "Home" untouched.
    bool expectWholeOrNone()
    {
        const std::vector<int> rows = packageRows(), none(5, 0);
        EXPECT_TRUE(rows == whole || rows == none)
            << rows[0] << " " << rows[1] << " " << rows[2] << " " << rows[3] << " " << rows[4];
        EXPECT_EQ(count(items, "MediaList", "Home"), 1);
        EXPECT_EQ(count(headers, "MediaList", "Home"), 1);
        for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds})
            EXPECT_EQ(sqliteCheck(t->FileName()), "ok") << t->FileName().toStdString();
        return rows == whole;
    }

    std::vector<int> whole; // the package's rows after a merge that ran to its end
};

TEST_F(PackageCrash, AKilledMergeLeavesTheWholePackageOrNoneAndAddsNothingTwice)
{
    const PackageFiles f = makePackage("PKG1");
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 0));
    const auto merge = [&] { mergePackage(copies, cat, f, now); };

    // How long a merge takes here, to spread the kills over it.
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(runChild(merge, -1).exitCode, 0);
    const long span = std::max<long>(2000, long(timer.nsecsElapsed() / 1000));
    reload();
    whole = packageRows();
    ASSERT_EQ(whole[0], kItems);
    ASSERT_EQ(whole[3], kSlides);
    ASSERT_TRUE(expectWholeOrNone());
    dropPackageRows();

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> delay(0, span);
    struct Run {
        long delayUs;
        const char* crashAt;
    };
    std::vector<Run> runs;
    for (const char* point :
         {"changes-after-commit:1", "changes-after-commit:2", "changes-after-commit:3",
          "changes-before-commit:2", "whole-before-rename:1", "changes-row:20"})
        runs.push_back({-1, point});
    for (int i = 0; i < 6; ++i)
        runs.push_back({delay(random), nullptr});
    int cutOff = 0, whole = 0;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.crashAt ? run.crashAt : std::to_string(run.delayUs) + " us");
        const Killed k = runChild(merge, run.delayUs, run.crashAt);
        EXPECT_NE(k.exitCode, 3) << "the merge failed by itself";
        cutOff += k.bySignal;
        catalogue::removeCrashLeftovers(root());
        EXPECT_EQ(leftovers(root()), QStringList());
        reload();
        whole += expectWholeOrNone();
        // Merged again (after a kill or not): the package once, never twice.
        merge();
        reload();
        EXPECT_TRUE(expectWholeOrNone());
        merge();
        reload();
        EXPECT_TRUE(expectWholeOrNone());
        EXPECT_EQ(leftovers(root()), QStringList());
        dropPackageRows();
    }
    EXPECT_GT(cutOff, 0);
    std::cout << cutOff << " of " << runs.size() << " merges killed, " << whole
              << " of them left the whole package\n";
}

TEST_F(PackageCrash, AKilledUnpackLeavesThePackageWholeOrAbsentAndOpenable)
{
    const PackageFiles f = makePackage("PKG2");
    const QString folder = imports() + "PKG2";
    QDir(folder).removeRecursively();
    const auto unpack = [&] { unpackReceivedPackage(imports(), "PKG2"); };

    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(runChild(unpack, -1).exitCode, 0);
    const long span = std::max<long>(2000, long(timer.nsecsElapsed() / 1000));
    ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), 5);

    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    constexpr int kRuns = 10;
    int cutOff = 0;
    // On a loaded machine the parent's sleep before the kill can outlast the unpack: when no kill
    // has landed, the later runs draw their moment from an ever earlier part of the span.
    for (int run = 0; run < kRuns || (cutOff == 0 && run < 2 * kRuns); ++run) {
        QDir(folder).removeRecursively();
        const int shrink = std::max(0, run - kRuns + 1);
        std::uniform_int_distribution<long> delay(0, span >> shrink);
        const long us = delay(random);
        SCOPED_TRACE(std::to_string(us) + " us");
        cutOff += runChild(unpack, us).bySignal;
        // Whole or absent, before the start's clean-up already.
        if (QFileInfo::exists(folder)) {
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 5);
        }
        catalogue::removeCrashLeftovers(root());
        EXPECT_EQ(leftovers(root()), QStringList());
        // Open unpacks what is missing and lists the package.
        unpackReceivedPackage(imports(), "PKG2");
        checkPackage(copies, f);
        const auto albums = LoadAlbumPackageTree(copies, f, [](const QString&) { return false; });
        ASSERT_EQ(albums.entries.size(), 1u);
        EXPECT_EQ(int(albums.entries[0].children.size()), kItems);
        catalogue::copies::release(copies.ClientDataSet7);
        catalogue::copies::release(copies.ClientDataSet8);
        catalogue::copies::release(copies.ClientDataSet9);
        catalogue::copies::release(copies.ClientDataSet10);
        catalogue::copies::release(copies.ClientDataSet11);
    }
    EXPECT_GT(cutOff, 0);
}

} // namespace
