// Archives from outside, made by Python's zipfile the way an attacker would: every refusal
// leaves the folder exactly as it was.

#include "platform/zip/Zip.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>

#include <gtest/gtest.h>

using platform::zip::extractAll;
using platform::zip::ReadLimits;
using platform::zip::ZipError;

namespace {

// Python script that builds one archive per case name and writes it to the given path. Each
// archive starts with the harmless entry ok.txt, so an extraction that stopped halfway would leave
// that file behind for the snapshots to show. A case name without a branch yields ok.txt alone.
// The size cases are patched after closing, since zipfile writes true sizes: the uncompressed size
// sits 22 bytes into a local header and 24 into a central one, and both searches step past the
// headers of ok.txt. The raw literal hands Python its backslashes unchanged.
const char* kMaker = R"PY(
import sys, zipfile, warnings
warnings.simplefilter('ignore')
case, out = sys.argv[1], sys.argv[2]
f = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)
f.writestr('ok.txt', 'fine')
if case == 'good':
    f.writestr('a', 'new a')
elif case == 'parent':
    f.writestr('../a', 'x')
elif case == 'absolute':
    f.writestr('/abs', 'x')
elif case == 'subfolder':
    f.writestr('sub/a', 'x')
elif case == 'backslash':
    f.writestr('sub\\a', 'x')
elif case == 'folder':
    f.writestr('d/', '')
elif case == 'folderbit':
    i = zipfile.ZipInfo('d'); i.external_attr = 0x10; f.writestr(i, '')
elif case == 'duplicate':
    f.writestr('a', '1'); f.writestr('a', '2')
elif case == 'symlink':
    i = zipfile.ZipInfo('a'); i.create_system = 3; i.external_attr = 0o120777 << 16
    f.writestr(i, '/etc/passwd')
elif case == 'notallowed':
    f.writestr('TransferSLS.Zip', 'x')
elif case == 'bomb':
    f.writestr('big', b'\0' * (8 << 20))
elif case == 'many':
    for n in range(60): f.writestr('f%d' % n, 'x')
elif case in ('liar', 'truncated'):
    f.writestr('big', b'\0' * (8 << 20))
elif case == 'overflow':
    f.writestr('big', b'\0' * (64 << 20))
elif case == 'rtl':
    f.writestr('bidi-\u202egnp.exe', 'x')
elif case == 'wordjoiner':
    f.writestr('a\u2060.jpg', 'x')
elif case == 'blanks':
    f.writestr('   ', 'x')
f.close()
data = bytearray(open(out, 'rb').read())
if case in ('liar', 'overflow'):
    # Announce fewer bytes than the second entry holds, in its local and its central header.
    size = 10 if case == 'liar' else 100
    local = data.index(b'PK\x03\x04', 10)
    data[local + 22:local + 26] = size.to_bytes(4, 'little')
    central = data.index(b'PK\x01\x02')
    central = data.index(b'PK\x01\x02', central + 4)
    data[central + 24:central + 28] = size.to_bytes(4, 'little')
if case == 'truncated':
    data = data[:len(data) // 2]
open(out, 'wb').write(bytes(data))
)PY";

// Runs the script for one case and returns the archive's path. The archive lies beside the receive
// folder, not inside it, so it never appears in that folder's snapshot.
QString makeZip(const qmtest::DataFolder& dir, const QString& kase)
{
    const QString out = dir.file("in-" + kase + ".Zip");
    QByteArray log;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed
    // script the path is still returned, and the script's output is in the failure message.
    EXPECT_EQ(qmtest::runProgram("python3", {"-c", kMaker, kase, out}, &log), 0) << log.data();
    return out;
}

// Every file under folder (hidden ones too) with its bytes; folders as "<folder>".
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and system entries are listed so that a leftover temporary file with a leading dot,
    // or a dangling link, would count as a change.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Paths relative to the folder let a snapshot be compared with literal names. The map
        // sorts its keys, so the order in which the disk lists files has no effect.
        files[QDir(folder).relativeFilePath(info.filePath())] =
            info.isDir() ? QByteArray("<folder>") : qmtest::readAll(info.filePath());
    }
    return files;
}

// Caps small enough for the script's archives to break: "many" has 61 entries with ok.txt against
// 50 allowed, and "bomb" holds 8 MiB in one entry against 1 MiB.
ReadLimits limits()
{
    ReadLimits l;
    l.maxEntries = 50;
    l.maxEntryBytes = 1 << 20;
    l.maxTotalBytes = 2 << 20;
    // The comparison is exact and case-sensitive, so this one spelling is refused and other names
    // pass this check.
    l.allowed = [](const QString& name) { return name != "TransferSLS.Zip"; };
    return l;
}

TEST(ZipReader, HostileArchivesAreRefusedWholeAndTheFolderStaysAsItWas)
{
    const char* cases[] = {"parent",     "absolute",  "subfolder",  "backslash",
                           "folder",     "folderbit", "duplicate",  "symlink",
                           "notallowed", "bomb",      "many",       "liar",
                           "truncated",  "rtl",       "wordjoiner", "blanks"};
    for (const char* kase : cases) {
        // A new folder for each case, so nothing one archive leaves behind can affect the next.
        qmtest::DataFolder dir;
        dir.write("receive/a", "old a");
        dir.write("receive/keep.mp3", "earlier show");
        const QString zipPath = makeZip(dir, kase);
        const auto before = snapshot(dir.file("receive"));
        EXPECT_THROW(extractAll(zipPath, dir.file("receive"), limits()), ZipError) << kase;
        EXPECT_EQ(snapshot(dir.file("receive")), before) << kase;
        // "parent" names its entry ../a, which from receive would land here, outside the folder
        // the snapshots cover.
        EXPECT_FALSE(QFileInfo::exists(dir.file("a"))) << kase;
    }
}

// An entry that inflates past the size it declares is cut off there and the archive is reported
// as damaged, whatever room the caps would still give it.
TEST(ZipReader, AnEntryLargerThanItDeclaresIsDamaged)
{
    qmtest::DataFolder dir;
    dir.write("receive/a", "old a");
    const QString zipPath = makeZip(dir, "overflow");
    const auto before = snapshot(dir.file("receive"));
    try {
        // Called without limits(), so its 1 MiB cap per entry plays no part in refusing this 64
        // MiB one.
        extractAll(zipPath, dir.file("receive"));
        ADD_FAILURE() << "the archive was accepted";
    } catch (const ZipError& e) {
        EXPECT_TRUE(QString(e.what()).contains("damaged")) << e.what();
        // 100 is the size the script writes into both headers for "overflow", so the message must
        // quote the declared size, not the real one.
        EXPECT_TRUE(QString(e.what()).contains("100 bytes")) << e.what();
    }
    EXPECT_EQ(snapshot(dir.file("receive")), before);
}

// Names that would show as something else, or as nothing, say why they are refused.
TEST(ZipReader, ANameWithAFormatCharacterIsRefusedWithItsReason)
{
    qmtest::DataFolder dir;
    // An empty file is enough to make the receive folder exist; extractAll refuses a destination
    // that is missing.
    dir.write("receive/.keep", "");
    try {
        extractAll(makeZip(dir, "rtl"), dir.file("receive"));
        ADD_FAILURE() << "the archive was accepted";
    } catch (const ZipError& e) {
        // The script puts U+202E, the right-to-left override, into this entry's name, and the
        // message must give its code point.
        EXPECT_TRUE(QString(e.what()).contains("U+202E")) << e.what();
    }
}

TEST(ZipReader, AGoodArchiveReplacesFilesOfTheSameNameAndLeavesNothingElse)
{
    qmtest::DataFolder dir;
    dir.write("receive/a", "old a");
    dir.write("receive/keep.mp3", "earlier show");
    const QString zipPath = makeZip(dir, "good");
    // The returned names follow the archive's order, not the alphabet: ok.txt was written before
    // a.
    EXPECT_EQ(extractAll(zipPath, dir.file("receive"), limits()), QStringList({"ok.txt", "a"}));
    const QMap<QString, QByteArray> expected{
        {"a", "new a"}, {"keep.mp3", "earlier show"}, {"ok.txt", "fine"}};
    // Comparing the whole map also catches extras: a temporary file or a backup of the old a would
    // be one key too many.
    EXPECT_EQ(snapshot(dir.file("receive")), expected);
}

TEST(ZipReader, AFolderInTheWayOfAnEntryRefusesTheWholeArchive)
{
    qmtest::DataFolder dir;
    // Makes a a folder. The clash comes with the archive's second entry, so ok.txt must not have
    // reached the folder by then.
    dir.write("receive/a/inside", "x");
    const QString zipPath = makeZip(dir, "good");
    const auto before = snapshot(dir.file("receive"));
    EXPECT_THROW(extractAll(zipPath, dir.file("receive"), limits()), ZipError);
    EXPECT_EQ(snapshot(dir.file("receive")), before);
}

TEST(ZipReader, WhatTheWriterWritesTheReaderReads)
{
    qmtest::DataFolder dir;
    dir.write("receive/.keep", "");
    const QString src = dir.write("song.mp3", QByteArray(300000, 's'));
    platform::zip::ZipWriter w(dir.file("t.Zip"));
    w.addFile(src);
    w.addBytes("list.txt", "song.mp3\n");
    w.commit();
    // Names can be listed without extracting, and come in the order they were added.
    EXPECT_EQ(platform::zip::checkedEntryNames(dir.file("t.Zip")),
              QStringList({"song.mp3", "list.txt"}));
    EXPECT_EQ(extractAll(dir.file("t.Zip"), dir.file("receive")),
              QStringList({"song.mp3", "list.txt"}));
    EXPECT_EQ(qmtest::readAll(dir.file("receive/song.mp3")), QByteArray(300000, 's'));
}

TEST(ZipReader, AMissingArchiveOrFolderIsAClearError)
{
    qmtest::DataFolder dir;
    // Creates a folder whose name looks like an archive, for the second refusal below.
    dir.write("folder.Zip/x", "");
    EXPECT_THROW(extractAll(dir.file("none.Zip"), dir.path()), ZipError);
    EXPECT_THROW(extractAll(dir.file("folder.Zip"), dir.path()), ZipError);
    const QString zipPath = makeZip(dir, "good");
    // The archive is good here, so the missing destination alone causes the error: extractAll does
    // not create it.
    EXPECT_THROW(extractAll(zipPath, dir.file("no-such-folder")), ZipError);
}

} // namespace
