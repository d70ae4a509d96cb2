// The one naming rule for temporaries, the sweep of a folder tree by that rule, temporary
// folders put in place whole, and several files changed as one across a kill.

#include "platform/os/Temporaries.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/FileSetChange.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::os;

namespace {

// Runs the naming rule for temporaries, the sweeps, TemporaryFolder and FileSetChange against real
// folders and judges them by what is on disk afterwards. The first test fixes which names count as
// temporary; the sweep tests plant such names beside look-alikes and check what goes and what
// stays. The FileSetChange tests share a fixture that writes old contents, makes the change object
// and then writes new contents. That order matters: the object has to exist before the files
// change, because it brings the old bytes back unless commit ran.
TEST(Temporaries, OneRuleNamesEveryTemporaryAndNothingElse)
{
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".MediaD.cds.0a1b2c3d4e5f.tmp", true},
        {".MediaD.cds.0a1b2c3d4e5f.tmp-journal", true}, // SQLite's, beside a table written
        {".PKG1.Zip.0a1b2c3d4e5f.tmp.Ab12Cd", true},    // libzip's, beside an archive written
        {".Options.cds.12345.tmp", true},               // earlier versions: a process id
        {".MediaD.cds.restore.tmp", true},              // earlier versions' restore
        {".unpack-Ab12Cd", true},
        {".received-Xy12Zw", true},
        {".show-Qw12Er", true},
        {"MediaD.cds", false},
        {"photo.0a1b2c3d4e5f.tmp", false}, // not hidden
        {".notes.tmp", false},
        {".beach.backup.tmp", false},
        {".x.ZZZZ.tmp", false},
        {".a.0a1b.tmpx", false},
        {".a.0a1b.tmp.toolong7", false},
        {".unpack-old", false},
        {".received", false},
        {".quillmere-undo", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isTemporaryName(c.name), c.temporary) << c.name;
    const QString made = QFileInfo(temporaryPathFor("/data/MediaD.cds")).fileName();
    EXPECT_TRUE(isTemporaryName(made)) << made.toStdString();
    EXPECT_TRUE(made.startsWith(".MediaD.cds."));
    // Two calls for one target differ, so two saves of the same file do not write into one
    // temporary.
    EXPECT_NE(temporaryPathFor("/data/MediaD.cds"), temporaryPathFor("/data/MediaD.cds"));
}

TEST(Temporaries, TheSweepGoesDownTheTreeButNotThroughLinks)
{
    qmtest::DataFolder dir, outside;
    const QString hex = ".0a1b2c3d4e5f.tmp";
    // "inner/file" matches no rule by its own name; it has to go because the folder above it is a
    // temporary.
    const QStringList gone = {"a/.x.jpg" + hex, "a/b/.y.cds" + hex + "-journal",
                              "a/.stage" + hex + "/inner/file", "only/.unpack-Ab12Cd/m.cds"};
    const QStringList kept = {"a/x.jpg", "a/b/.notes.tmp", "link-target/.z.jpg" + hex};
    // The third kept name lies under link-target, which must still be free when the link is made
    // below. Its bytes are therefore written in the outside folder and seen through the link.
    for (const QString& name : gone + kept.mid(0, 2))
        dir.write(name, "bytes");
    outside.write(".z.jpg" + hex, "bytes");
    ASSERT_TRUE(QFile::link(outside.path(), dir.file("link-target")));
    // Empty before the sweep, whereas "only" becomes empty through it; the checks at the end tell
    // the two apart.
    QDir().mkpath(dir.file("empty"));

    // The list comes back empty although files were removed, so it does not name what was swept.
    EXPECT_EQ(removeStaleTemporariesBelow(dir.path()), QStringList());
    for (const QString& name : gone)
        EXPECT_FALSE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("only"))); // held temporaries only
    EXPECT_TRUE(QFileInfo::exists(dir.file("empty"))); // the user's own, empty already
    EXPECT_TRUE(QFileInfo::exists(outside.file(".z.jpg" + hex)));
}

// The data folder's sweep may run while this process is at work there: what this process
// named (and the journal or zip SQLite and libzip make beside it) stays; what a killed run left
// goes, whatever its kind.
TEST(Temporaries, TheFolderSweepTakesAKilledRunsTemporariesNeverThisProcesss)
{
    qmtest::DataFolder dir;
    const QString hex = ".0a1b2c3d4e5f.tmp";
    // Made before any MadeNamesKept exists, so it is not remembered. Moving this line below the
    // next would turn the check on it round.
    const QString before = QFileInfo(temporaryPathFor(dir.file("MediaH.cds"))).fileName();
    // Held by pointer so that its life can end in the middle of the test, while the names it
    // remembered are still at hand to ask about.
    auto keeper = std::make_unique<MadeNamesKept>();
    const QString ours = QFileInfo(temporaryPathFor(dir.file("MediaD.cds"))).fileName();
    const QString oursZip = QFileInfo(temporaryPathFor(dir.file("PKG.Zip"))).fileName();
    const QString oursFolder = QFileInfo(temporaryPathFor(dir.file("PKG1"))).fileName();
    // A folder of this process that holds no file, just another folder: the sweep must not take it
    // for something left over.
    ASSERT_TRUE(QDir().mkpath(dir.file(oursFolder + "/inner")));
    const QStringList kept = {ours, ours + "-journal", oursZip + ".Ab12Cd", "MediaD.cds",
                              ".notes.tmp"};
    // The same kinds as the kept names, with a name part this process did not make. The last is an
    // ordinary file inside a temporary folder, and the folder itself must go too.
    const QStringList gone = {".MediaD.cds" + hex, ".MediaD.cds" + hex + "-journal",
                              ".MediaD.cds.restore.tmp", ".PKG.Zip" + hex + ".Xy12Zw",
                              ".show-Qw12Er/TransferSLS.cds"};
    for (const QString& name : kept + gone)
        dir.write(name, "bytes");

    EXPECT_EQ(removeStaleTemporaries(dir.path()), QStringList());
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    for (const QString& name : gone)
        EXPECT_FALSE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file(".show-Qw12Er")));
    EXPECT_TRUE(QFileInfo(dir.file(oursFolder + "/inner")).isDir());
    EXPECT_TRUE(isMadeByThisProcess(ours + "-journal"));
    EXPECT_FALSE(isMadeByThisProcess(".MediaD.cds" + hex));
    // Only names made while one is kept are remembered, and only while it is.
    EXPECT_FALSE(isMadeByThisProcess(before));
    // Forgets the names made so far and stops the remembering: the next two checks cover an old
    // name and a new one.
    keeper.reset();
    EXPECT_FALSE(isMadeByThisProcess(ours));
    EXPECT_FALSE(isMadeByThisProcess(QFileInfo(temporaryPathFor(dir.file("x"))).fileName()));
}

// Takes a TemporaryFolder through its endings: dropped unmoved, refused by a taken target, and
// moved.
TEST(Temporaries, AFolderIsPutInPlaceWholeOrRemoved)
{
    qmtest::DataFolder dir;
    QString path;
    {
        TemporaryFolder stage(dir.file("PKG1"));
        path = stage.path();
        EXPECT_TRUE(isTemporaryName(QFileInfo(path).fileName()));
        // Puts a file inside, so dropping the stage means removing a folder that is not empty.
        // Declared after the stage, the file is closed before the stage is destroyed.
        QFile f(stage.filePath("m.cds"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(QFileInfo::exists(path)); // dropped without moveTo
    // Left empty on purpose: a plain POSIX rename would replace an empty folder without an error.
    QDir().mkpath(dir.file("taken"));
    TemporaryFolder stage(dir.file("PKG1"));
    EXPECT_THROW(stage.moveTo(dir.file("taken")), FileError); // never replaces a folder
    EXPECT_TRUE(QFileInfo(stage.path()).isDir());
    stage.moveTo(dir.file("PKG1"));
    EXPECT_TRUE(QFileInfo(dir.file("PKG1")).isDir());
}

class FileSetChangeTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.file(name); }
    QByteArray bytes(const QString& name) const { return qmtest::readAll(file(name)); }
    // Lists hidden names as well, so a record or copy left behind would fail the comparison. Names
    // from "sub" come last and without their folder, hence "b.cds" after "sub".
    QStringList leftovers() const
    {
        return QDir(dir.path())
                   .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot) +
               QDir(file("sub")).entryList(QDir::Files | QDir::Hidden);
    }
    // Changes a and sub/b, makes c and leaves a journal beside a.
    void change() const
    {
        dir.write("a.cds", "new a");
        dir.write("sub/b.cds", "new b");
        dir.write("c.cds", "new c");
        // Not among the files handed to FileSetChange, yet undoing must remove it too: it would
        // not fit the restored a.cds.
        dir.write("a.cds-journal", "pages of the change");
    }
    qmtest::DataFolder dir;
};

TEST_F(FileSetChangeTest, ACommittedChangeStaysAndLeavesNothingBeside)
{
    dir.write("a.cds", "old a");
    dir.write("sub/b.cds", "old b");
    {
        // c.cds does not exist yet; a listed file may be one that the change creates.
        FileSetChange c(dir.path(), {file("a.cds"), file("sub/b.cds"), file("c.cds")});
        change();
        QFile::remove(file("a.cds-journal"));
        c.commit();
    }
    EXPECT_EQ(bytes("a.cds"), "new a");
    EXPECT_EQ(bytes("sub/b.cds"), "new b");
    EXPECT_EQ(bytes("c.cds"), "new c");
    EXPECT_EQ(leftovers(), (QStringList{"a.cds", "c.cds", "sub", "b.cds"}));
}

TEST_F(FileSetChangeTest, AChangeCutOffIsUndoneInTheRunOrAtTheNextStart)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "failed");
        // Starts each pass from an empty folder, so the second cannot pass on what the first left.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        dir.write("a.cds", "old a");
        dir.write("sub/b.cds", "old b");
        const QStringList files{file("a.cds"), file("sub/b.cds"), file("c.cds")};
        if (killed) {
            // The child leaves through _exit, so no destructor runs and the change stays half
            // done, as after a kill.
            const pid_t pid = ::fork();
            if (pid == 0) {
                new FileSetChange(dir.path(), files); // never destroyed: the process dies
                change();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            // Shows that the new bytes and the record really are on disk; without this the
            // rollback below could pass with nothing to undo.
            ASSERT_TRUE(QFileInfo::exists(file(kChangeRecordName)));
            EXPECT_EQ(bytes("a.cds"), "new a");
            // Gives back the files in the order they were listed, c.cds included, although undoing
            // removes that one.
            EXPECT_EQ(rollBackInterruptedChange(dir.path()), files);
            EXPECT_EQ(rollBackInterruptedChange(dir.path()), QStringList()); // nothing left
        } else {
            FileSetChange c(dir.path(), files);
            change();
        } // destroyed without a commit
        EXPECT_EQ(bytes("a.cds"), "old a");
        EXPECT_EQ(bytes("sub/b.cds"), "old b");
        EXPECT_EQ(leftovers(), (QStringList{"a.cds", "sub", "b.cds"}));
    }
}

} // namespace
