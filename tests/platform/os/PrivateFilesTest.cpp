// Files that may hold plain catalogue data: temporaries readable by their owner only, the
// removal of a killed run's temporaries, and one running copy per folder.

#include "platform/os/AtomicFile.h"
#include "platform/os/FolderLock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using platform::os::AtomicFile;
using platform::os::FolderLock;

namespace {

// If stat fails, the zeroed struct makes this return 0 after the failure has been recorded.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Sets the umask for one scope.
class ScopedUmask {
public:
    // umask() returns the mask it replaces, which is the one the destructor puts back. It is
    // shared by the whole process, so files made by other code in this scope are affected too.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(PrivateFiles, TemporariesAreTheOwnersOnlyAndPrivateFilesStaySo)
{
    qmtest::DataFolder dir;
    ScopedUmask open(0); // the loosest umask
    const QString old = dir.write("old.cds", "old");
    // This is 0604, a mode that a umask of 0 would not produce by itself, so seeing it after the
    // commit shows that it was carried over from the old file.
    ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadOther));
    struct Case {
        const char* name;
        QString path;
        std::optional<mode_t> mode;
        mode_t after;
    };
    const Case cases[] = {
        {"usual, new", dir.file("new.txt"), std::nullopt, 0666},
        {"usual, over a file", old, std::nullopt, 0604},
        {"private, new", dir.file("plain.cds"), 0600, 0600},
        {"private, over a readable file", dir.write("readable.cds", "x"), 0600, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional lets one variable be built by either constructor, and it is destroyed at
        // the end of each pass.
        std::optional<AtomicFile> file;
        if (c.mode)
            file.emplace(c.path, *c.mode);
        else
            file.emplace(c.path);
        AtomicFile& f = *file;
        f.open();
        // The temporary is closed to others in all four cases, even where the finished file ends
        // up as 0666 or 0604; the wider mode may appear only with the commit.
        EXPECT_EQ(modeOf(f.temporaryPath()), mode_t(0600));
        EXPECT_TRUE(platform::os::isAtomicFileTemporary(QFileInfo(f.temporaryPath()).fileName()));
        f.device().write("new");
        f.commit();
        EXPECT_EQ(modeOf(c.path), c.after);
    }
}

TEST(PrivateFiles, OnlyOurTemporariesOfThatFolderAreRemoved)
{
    qmtest::DataFolder dir;
    const QStringList ours = {".MediaD.cds.0a1b2c3d4e5f.tmp",
                              ".MediaD.cds.0a1b2c3d4e5f.tmp-journal", ".Options.cds.12345.tmp"};
    // Near misses: no leading dot, no part between the name and .tmp, or ZZZZ, which is not
    // hexadecimal. The last one has a fitting name but lies in a subfolder, which must not be
    // searched.
    const QStringList theirs = {"MediaD.cds",         "MediaD.cds.enc",  ".hidden",
                                "notes.tmp",          ".MediaD.cds.tmp", ".x.ZZZZ.tmp",
                                "sub/.a.cds.0a1b.tmp"};
    for (const QString& name : ours + theirs)
        dir.write(name, "bytes");
    // The result is empty although three files go, so it does not list what was removed.
    EXPECT_TRUE(platform::os::removeStaleTemporaries(dir.path()).isEmpty());
    for (const QString& name : ours)
        EXPECT_FALSE(QFileInfo::exists(dir.file(name))) << name.toStdString();
    for (const QString& name : theirs)
        EXPECT_TRUE(QFileInfo::exists(dir.file(name))) << name.toStdString();
}

TEST(PrivateFiles, OneLockPerFolderAcrossProcessesAndAfterRelease)
{
    qmtest::DataFolder dir;
    {
        FolderLock first;
        ASSERT_TRUE(first.tryLock(dir.path()));
        // The second lock is refused inside the same process as well, which a lock owned by the
        // process as a whole would not do. The first is released at the end of this scope.
        FolderLock second;
        EXPECT_FALSE(second.tryLock(dir.path()));
        EXPECT_FALSE(second.locked());
    }
    // Another process holds it (util-linux flock), then ends: the lock goes with it.
    QProcess holder;
    // The word "held" is printed only once flock has the lock, so waiting for it rules out a race.
    // cat then keeps the process alive until its input closes.
    holder.start("flock", {dir.file(FolderLock::kFileName), "sh", "-c", "echo held; exec cat"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(holder.readAllStandardOutput().trimmed(), "held");
    FolderLock mine;
    EXPECT_FALSE(mine.tryLock(dir.path()));
    holder.closeWriteChannel(); // cat ends, and flock with it
    ASSERT_TRUE(holder.waitForFinished(10000));
    // The same object can try again after a refusal.
    EXPECT_TRUE(mine.tryLock(dir.path()));
    // No permission bit for group or others may be set on the lock file.
    EXPECT_EQ(modeOf(dir.file(FolderLock::kFileName)) & 077, mode_t(0));
}

} // namespace
