// The writer checked by other zip programs: Python's zipfile and unzip read what it writes.

#include "platform/zip/Zip.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using platform::zip::ZipError;
using platform::zip::ZipWriter;

namespace {

// "name method size" per entry, as Python's zipfile reads the archive.
QString describe(const QString& archive)
{
    // Output is captured for two uses: as the description and, when Python fails, as the failure
    // message. Trimming removes the newline after the last entry, so an archive without entries
    // gives an empty string.
    QByteArray out;
    const int rc = qmtest::runProgram("python3",
                                      {"-c",
                                       "import sys, zipfile\n"
                                       "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                       "    print(i.filename, i.compress_type, i.file_size)\n",
                                       archive},
                                      &out);
    EXPECT_EQ(rc, 0) << out.constData();
    return QString::fromUtf8(out).trimmed();
}

TEST(ZipWriter, EntriesInOrderWithDeflateAndTheirBytes)
{
    qmtest::DataFolder dir;
    const QByteArray sound(100000, 'x');
    const QString cds = dir.write("export/TransferSLS.cds", "table");
    const QString mp3 = dir.write("music/song one.mp3", sound);
    const QString zipPath = dir.file("export/TransferSLS.Zip");
    ZipWriter w(zipPath);
    // Without a second argument the entry takes the file's own name, without its folder. The same
    // source can go in again under another name, as below.
    w.addFile(cds);
    w.addFile(mp3);
    w.addFile(mp3, "song one (2).mp3");
    w.addBytes("TransferSLS.Txt", "song one.mp3\nsong one (2).mp3\n");
    w.commit();
    // Method 8 is deflate. The sizes are uncompressed: the list has 12 + 1 and 16 + 1 characters
    // in its two lines, which makes 30.
    EXPECT_EQ(describe(zipPath), "TransferSLS.cds 8 5\n"
                                 "song one.mp3 8 100000\n"
                                 "song one (2).mp3 8 100000\n"
                                 "TransferSLS.Txt 8 30");
    QByteArray out;
    // With -p unzip writes the bare bytes of the entry to its output, so they can be compared
    // directly.
    ASSERT_EQ(qmtest::runProgram("unzip", {"-p", zipPath, "song one.mp3"}, &out), 0);
    EXPECT_EQ(out, sound);
    // With -t unzip unpacks every entry in memory and checks its CRC, covering the entries not
    // compared above.
    ASSERT_EQ(qmtest::runProgram("unzip", {"-tq", zipPath}, &out), 0) << out.constData();
}

TEST(ZipWriter, ReplacesAnOldArchiveOnlyAtCommit)
{
    qmtest::DataFolder dir;
    const QString zipPath = dir.write("a.Zip", "old archive");
    {
        // The inner scope destroys this writer before commit, and the old archive must survive
        // that as well as the writing itself.
        ZipWriter w(zipPath);
        w.addBytes("a.txt", "new");
        EXPECT_EQ(qmtest::readAll(zipPath), "old archive");
    } // no commit: dropped
    EXPECT_EQ(qmtest::readAll(zipPath), "old archive");
    ZipWriter w(zipPath);
    w.addBytes("a.txt", "new");
    w.commit();
    EXPECT_EQ(describe(zipPath), "a.txt 8 3");
}

TEST(ZipWriter, AnArchiveWithoutEntriesIsStillAnArchive)
{
    qmtest::DataFolder dir;
    ZipWriter w(dir.file("empty.Zip"));
    w.commit();
    // An empty text alone would prove little; describe also expects Python to open the archive
    // without an error.
    EXPECT_EQ(describe(dir.file("empty.Zip")), "");
}

TEST(ZipWriter, RefusesNamesWithFoldersTwiceAddedNamesAndMissingSources)
{
    qmtest::DataFolder dir;
    const QString src = dir.write("a.txt", "a");
    dir.write("folder/x", "");
    const QString zipPath = dir.write("out.Zip", "old");
    ZipWriter w(zipPath);
    w.addFile(src);
    // The first seven rows use a source that exists, so the name must be the reason; "a.txt" is
    // there because that entry was already added. The last two fail on the source: one is missing,
    // the other is a folder.
    const std::vector<std::pair<QString, QString>> bad{
        {src, "sub/a.txt"},
        {src, "../a.txt"},
        {src, "/abs"},
        {src, "a\\b"},
        {src, ".."},
        {src, "a.txt"},
        {src, "tab\tname"},
        {dir.file("missing.mp3"), ""},
        {dir.file("folder"), ""},
    };
    for (const auto& [source, name] : bad)
        EXPECT_THROW(w.addFile(source, name), ZipError) << name.toStdString();
    // A refused addFile must leave the writer usable and add nothing: after nine refusals the
    // archive holds just the first entry.
    w.commit();
    EXPECT_EQ(describe(zipPath), "a.txt 8 1");
}

TEST(ZipWriter, AFolderAtTheDestinationIsRefused)
{
    qmtest::DataFolder dir;
    dir.write("out.Zip/inside", "");
    // The refusal comes from the constructor, before any entry is added. An ordinary file at the
    // destination is accepted there and replaced at commit.
    EXPECT_THROW(ZipWriter w(dir.file("out.Zip")), ZipError);
}

// A file of this machine may hold a format character (the joiner of an emoji family); an
// archive from outside may not.
TEST(ZipWriter, LocalNamesWithFormatCharactersAreWrittenButNotReadFromOutside)
{
    qmtest::DataFolder dir;
    const QString name =
        QString::fromUtf8("family \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7.jpg");
    ZipWriter w(dir.file("a.Zip"));
    w.addBytes(name, "photo");
    w.commit();
    EXPECT_EQ(describe(dir.file("a.Zip")), name + " 8 5");
    // The check belongs to reading names, so the archive is refused even when nothing is
    // extracted.
    EXPECT_THROW(platform::zip::checkedEntryNames(dir.file("a.Zip")), ZipError);
}

} // namespace
