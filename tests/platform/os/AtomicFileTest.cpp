// platform::os::AtomicFile: the destination is the old file or the whole new one, never a
// part, and a failure leaves nothing behind.

#include "platform/os/AtomicFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::os::AtomicFile;
using platform::os::FileError;
using platform::os::writeFileAtomically;

namespace {

// Without QDir::Hidden, names that begin with a dot would be missing and a leftover temporary
// could go unnoticed. The list comes sorted by name, so it can be compared with a fixed one.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AtomicFile, CreatesAndReplacesWithoutLeftovers)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("table.cds");
    writeFileAtomically(path, "first");
    EXPECT_EQ(qmtest::readAll(path), "first");
    // The sizes go 5, 29, 1: the last, shorter text would show a tail of the old one if the file
    // were overwritten in place without being cut.
    writeFileAtomically(path, "second, longer than the first");
    EXPECT_EQ(qmtest::readAll(path), "second, longer than the first");
    writeFileAtomically(path, "3");
    EXPECT_EQ(qmtest::readAll(path), "3");
    EXPECT_EQ(entries(dir.path()), QStringList{"table.cds"});
}

TEST(AtomicFile, DestinationStaysAsItWasUntilCommit)
{
    qmtest::DataFolder dir;
    const QString path = dir.write("table.cds", "old");
    {
        AtomicFile file(path);
        file.open();
        file.device().write("new content");
        // Flushing hands the bytes to the system, so the old content seen next is not just the
        // effect of a buffer that has yet to be written.
        file.device().flush();
        EXPECT_EQ(qmtest::readAll(path), "old");
        // A rename replaces a file in one step only within one file system, hence a temporary
        // beside its destination.
        EXPECT_TRUE(QFileInfo(file.temporaryPath()).absolutePath() ==
                    QFileInfo(path).absolutePath());
        // The destination and the temporary.
        EXPECT_EQ(entries(dir.path()).size(), 2);
    } // dropped without commit
    EXPECT_EQ(qmtest::readAll(path), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{"table.cds"});
}

TEST(AtomicFile, FailuresNameTheDestinationAndTheReason)
{
    qmtest::DataFolder dir;
    dir.write("file", "x");
    // The folder is given something inside it, so the checks at the end can tell that it was left
    // alone and not replaced.
    QDir(dir.path()).mkpath("folder/inside");
    struct Case {
        const char* name;
        QString destination;
        QString reason;
    };
    const Case cases[] = {
        {"a folder where the file should go", dir.file("folder"), "Is a directory"},
        {"missing folder", dir.file("missing/t.cds"), "No such file or directory"},
        {"a file where the folder should be", dir.file("file/t.cds"), "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writeFileAtomically(c.destination, "data");
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            // The whole message is compared, so it must name the path the caller gave, not that of
            // a temporary, and end with the system's reason.
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      "Cannot create file \"" + c.destination + "\". " + c.reason);
        }
    }
    // Checked once after all the cases: a temporary left by any of them would appear here as an
    // extra entry.
    EXPECT_EQ(entries(dir.path()), (QStringList{"file", "folder"}));
    EXPECT_EQ(entries(dir.file("folder")), QStringList{"inside"});
    EXPECT_EQ(qmtest::readAll(dir.file("file")), "x");
}

TEST(AtomicFile, LinkIsKeptAndItsTargetReplaced)
{
    qmtest::DataFolder dir;
    const QString target = dir.write("real.cds", "old");
    const QString link = dir.file("link.cds");
    ASSERT_TRUE(QFile::link(target, link));
    // Renaming a new file over the link's own path would turn the link into a plain file and leave
    // the target old, so both are checked afterwards.
    writeFileAtomically(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(qmtest::readAll(target), "new");
}

TEST(AtomicFile, ReplacementKeepsThePermissions)
{
    qmtest::DataFolder dir;
    const QString path = dir.write("private.cds", "old");
    // 0600 is narrower than what a new file gets under a common umask, such as 0644 with 022, so
    // finding it again shows that it came from the old file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    writeFileAtomically(path, "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A given mode holds from the temporary file's creation on, whatever the umask or the mode of
// the file it replaces.
TEST(AtomicFile, GivenModeHoldsFromCreationWhateverTheUmask)
{
    struct Case {
        mode_t umask;
        int oldMode; // -1: no old file
    };
    // The umask can only take bits away, and 0277 takes the owner's write bit too: 0600 would
    // become 0400, so passing the mode at creation is not enough there. The cases with 0644 and
    // 0666 check that a wider old mode does not win over the given one.
    const Case cases[] = {{0, -1}, {0022, 0644}, {0277, -1}, {0, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "umask " << c.umask << ", old mode " << c.oldMode);
        qmtest::DataFolder dir;
        const QString path = dir.file("secret");
        if (c.oldMode >= 0) {
            dir.write("secret", "old");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.oldMode)), 0);
        }
        // The umask belongs to the whole process, so it is put back straight after open(), before
        // an assertion can leave the test.
        const mode_t saved = ::umask(c.umask);
        AtomicFile file(path, 0600);
        file.open();
        ::umask(saved);
        struct stat st {};
        // Looked at before any content is written, because a temporary that is narrowed later
        // would be readable by others for a while.
        ASSERT_EQ(::stat(QFile::encodeName(file.temporaryPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "temporary file";
        file.device().write("new");
        file.commit();
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(qmtest::readAll(path), "new");
    }
}

// The failure must be raised, and it must not leave an empty file at the destination.
TEST(AtomicFile, CommitWithoutOpenRaises)
{
    qmtest::DataFolder dir;
    AtomicFile file(dir.file("never"));
    EXPECT_THROW(file.commit(), FileError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("never")));
}

} // namespace
