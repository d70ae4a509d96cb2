/*
 * Takes a package made by the real export, puts it in the import folder, and then lists, merges,
 * unpacks or deletes it. The good package shows what a merge writes and that repeating it adds
 * nothing; spoiled packages and zips show that a refusal leaves catalogue and folders as they
 * were. Since received fills the catalogue to make its package, a test that wants a receiving
 * catalogue without those rows must empty the tables first.
 */
#include "PackageFixture.h"

#include "platform/os/Error.h"
#include "sharing/packages/PackageExport.h"
#include "sharing/packages/PackageImport.h"

#include <QFile>
#include <QFileInfo>

#include <map>

using namespace sharing::packages;
namespace cp = catalogue::copies;

namespace {

// Adds to the fixture a received package and two Python helpers that build what the package
// writers would not: changed rows in a copy file, and zips with odd members.
class PackageImport : public PackageFixture {
protected:
    // A package of album "Beach" (two photos) and show "Trip" (two slides, one sound) made by
    // the writers, then placed in the import folder as a received one.
    PackageFiles received(const QString& name = "PKG9")
    {
        // These rows stay in the catalogue after the package is made. A second call adds a second
        // "Beach" header and two more items, and needs another name, because createPackage refuses
        // one that is taken.
        addHeader("Beach", "sand");
        addItem("Beach", "a");
        addItem("Beach", "b");
        addShow("Trip", 2, 1);
        saveAll();
        createPackage(copies, cat, exportFolder(), name,
                      {*albumEntries(cat, "Beach"), *showEntries(cat, "Trip")});
        const QString from = exportFolder() + name + "/", to = importFolder() + name + "/";
        QDir().mkpath(to);
        for (const QString& f : QDir(from).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(from + f, to + f));
        return PackageFiles::of(to, name);
    }

    // Compares the files byte by byte, so even a save that leaves the same rows but other bytes is
    // noticed.
    void expectCatalogueUnchanged(const QByteArray& items0, const QByteArray& headers0)
    {
        EXPECT_EQ(qmtest::readAll(data.file("MediaD.cds")), items0);
        EXPECT_EQ(qmtest::readAll(data.file("MediaH.cds")), headers0);
    }

    // Runs one statement on a copy file from outside the table engine. The commit is needed:
    // Python opens a transaction before an UPDATE, and the change would be lost at exit without
    // it.
    static int sql(const QString& file, const QString& statement)
    {
        QByteArray out;
        const int rc = qmtest::runProgram(
            "/usr/bin/python3",
            {"-c",
             "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute(sys.argv[2]); "
             "c.commit()",
             file, statement},
            &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return rc;
    }

    // Runs the script's lines with the new zip open as z. Closing z writes the archive's
    // directory, without which the file would not be a readable zip.
    static int makeZip(const QString& zip, const QString& script)
    {
        QByteArray out;
        const int rc = qmtest::runProgram(
            "/usr/bin/python3",
            {"-c",
             "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n" +
                 script + "\nz.close()",
             zip},
            &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return rc;
    }
};

} // namespace

TEST_F(PackageImport, ListingTwiceStopsAtTheAlbumAlreadyPresent)
{
    const PackageFiles f = received();
    QStringList tags;
    // Holds tags by reference, so the names added further down change the answer of the same
    // function in the second round of listings.
    const auto inTree = [&](const QString& n) { return tags.contains(n); };
    Listing albums = LoadAlbumPackageTree(copies, f, inTree);
    ASSERT_EQ(albums.entries.size(), 1u);
    EXPECT_EQ(albums.entries[0].entry.source, f.albHdr);
    ASSERT_EQ(albums.entries[0].children.size(), 2u);
    EXPECT_EQ(albums.entries[0].children[0].tag, "a.jpg");
    EXPECT_EQ(albums.entries[0].children[0].source, f.albDtl);
    Listing shows = LoadShowPackageTree(copies, f, inTree);
    ASSERT_EQ(shows.entries.size(), 1u);
    // Two slides and then the one sound, which is why the sound is looked for at index 2.
    EXPECT_EQ(shows.entries[0].children.size(), 3u);
    EXPECT_EQ(shows.entries[0].children[2].kind, EntryKind::Sound);
    tags << "Beach"
         << "Trip";
    EXPECT_EQ(LoadAlbumPackageTree(copies, f, inTree).alreadyPresent, "Beach");
    EXPECT_EQ(LoadShowPackageTree(copies, f, inTree).alreadyPresent, "Trip");
    // The second listing stops early, and the filters must be cleared on that way out too.
    EXPECT_EQ(copies.ClientDataSet7.Filter(), "");
    EXPECT_EQ(copies.ClientDataSet8.Filter(), "");
}

TEST_F(PackageImport, MergingTwiceUpdatesHeadersSlidesAndItemsInPlace)
{
    const PackageFiles f = received();
    // The receiving catalogue starts empty but for an older copy of the album's header.
    for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds}) {
        // There is no call to Next: Delete takes the current row away and leaves the table on the
        // one that follows, so the loop ends when no row is left.
        for (t->First(); !t->Eof();)
            t->Delete();
    }
    // The header has the package's album name but another description. One header with the text
    // "sand" at the end means that the row was updated, not added beside the old one.
    addHeader("Beach", "old text");
    saveAll();
    const QDateTime now(QDate(2026, 12, 15), QTime(22, 30, 45));
    mergePackage(copies, cat, f, now);
    // The second merge meets its own rows from the first and must find each of them again;
    // otherwise there would be four items, four slides and two sounds.
    mergePackage(copies, cat, f, now);
    EXPECT_EQ(headers.RecordCount(), 1);
    headers.First();
    EXPECT_EQ(headers.FieldByName("MediaListDesc").AsString(), "sand");
    EXPECT_EQ(items.RecordCount(), 2); // the package's two items, once
    for (items.First(); !items.Eof(); items.Next()) {
        EXPECT_EQ(items.FieldByName("Group").AsString(), "Import");
        // Merged items carry the bare file name in both fields, such as "a.jpg", with no folder
        // from the sender's machine.
        EXPECT_EQ(items.FieldByName("Path").AsString(), items.FieldByName("IconPath").AsString());
        EXPECT_FALSE(items.FieldByName("Path").AsString().contains('/'));
        EXPECT_EQ(items.FieldByName("MediaList").AsString(), "Beach");
        EXPECT_EQ(items.FieldByName("LastUpdated").AsString(), catalogue::localeDateTime(now));
        EXPECT_FALSE(items.FieldByName("Image").AsBytes().isEmpty());
    }
    EXPECT_EQ(showHeaders.RecordCount(), 1);
    EXPECT_EQ(slides.RecordCount(), 2);
    EXPECT_EQ(sounds.RecordCount(), 1);
    slides.First();
    // The index on Name and Path puts s0.jpg before s1.jpg, so the first row is known.
    EXPECT_EQ(slides.FieldByName("Path").AsString(), "s0.jpg");
    // Saved: a fresh table reads the merged rows from the file.
    platform::TClientDataSet again;
    catalogue::defineMediaItemTable(again);
    again.SetFileName(data.file("MediaD.cds"));
    again.Open();
    EXPECT_EQ(again.RecordCount(), 2);
}

TEST_F(PackageImport, AMergeThatFailsHalfwayPutsEveryTableAndFileBack)
{
    const PackageFiles f = received();
    for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds})
        for (t->First(); !t->Eof();)
            t->Delete();
    // The receiver's own album must survive both the failed merge and the later good one.
    addHeader("Home", "own");
    addItem("Home", "kept");
    saveAll();
    // The bytes of all five files, kept by file name, for comparison after the failure.
    std::map<QString, QByteArray> before;
    for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds})
        before[t->FileName()] = qmtest::readAll(t->FileName());
    // The sound table, merged last, refuses its row: albums, headers and slides are merged.
    sounds.BeforePost = [](platform::TClientDataSet&) {
        throw platform::Error("the disk is full");
    };
    EXPECT_THROW(mergePackage(copies, cat, f, QDateTime::currentDateTime()), platform::Error);
    // The hook must go before the last merge below, which would otherwise fail in the same way.
    sounds.BeforePost = nullptr;
    for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds})
        EXPECT_TRUE(qmtest::readAll(t->FileName()) == before[t->FileName()])
            << t->FileName().toStdString();
    // The tables in memory have to go back as well as the files: only "Home" with its one item is
    // left, and nothing waits to be saved.
    EXPECT_EQ(items.RecordCount(), 1);
    EXPECT_EQ(headers.RecordCount(), 1);
    EXPECT_EQ(showHeaders.RecordCount(), 0);
    EXPECT_EQ(slides.RecordCount(), 0);
    EXPECT_FALSE(items.Modified());
    // Exactly the five table files, hidden ones counted, so a temporary or a change record left
    // behind would show up. The Export and Import folders are not listed because only files are
    // asked for.
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"MediaD.cds", "MediaH.cds", "SlideShows.cds", "SlideShowsAUD.cds",
                           "SlideShowsHDR.cds"}));
    // Merged afterwards, the package arrives whole.
    mergePackage(copies, cat, f, QDateTime::currentDateTime());
    // The kept item and the package's two make three.
    EXPECT_EQ(items.RecordCount(), 3);
    EXPECT_EQ(sounds.RecordCount(), 1);
}

TEST_F(PackageImport, HostileMembersAreRefusedAndChangeNothing)
{
    // What is wrong with the package, for the failure message, and the step that spoils it after
    // it was made correctly.
    struct Case {
        const char* what;
        std::function<void(const PackageFiles&)> spoil;
    };
    const std::vector<Case> cases{
        {"path outside",
         [](const PackageFiles& f) {
             sql(f.albDtl, "UPDATE data SET \"Path\"='../../etc/passwd'");
         }},
        {"path with folder",
         [](const PackageFiles& f) { sql(f.slsDtl, "UPDATE data SET \"Path\"='a/b.jpg'"); }},
        {"kind X",
         [](const PackageFiles& f) { sql(f.albHdr, "UPDATE data SET \"MediaType\"='X'"); }},
        {"item kind X",
         [](const PackageFiles& f) { sql(f.albDtl, "UPDATE data SET \"RecordType\"='X'"); }},
        {"10,000 characters",
         [](const PackageFiles& f) {
             // SQLite's printf repeats the character to the given precision, which makes a name of
             // 10,000 times "x".
             sql(f.albDtl, "UPDATE data SET \"Name\"=printf('%.*c', 10000, 'x')");
         }},
        {"not a picture",
         [](const PackageFiles& f) {
             // The field is not empty but holds ten bytes, so a check for a missing picture would
             // not catch it.
             sql(f.albDtl, "UPDATE data SET \"Image\"=x'89504e470d0a1a0a0000'");
         }},
        {"truncated file",
         [](const PackageFiles& f) {
             // An ASSERT inside a spoil step leaves only that function; the loop goes on, with the
             // failure recorded.
             QFile file(f.albDtl);
             ASSERT_TRUE(file.resize(file.size() / 2));
         }},
        {"symlinked member",
         [this](const PackageFiles& f) {
             // The file behind the link is the package's own good member, so its content gives no
             // reason to refuse it; the link itself must be the reason.
             const QString elsewhere = data.file("elsewhere.cds");
             ASSERT_TRUE(QFile::rename(f.slsAud, elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, f.slsAud));
         }},
        {"a folder as member",
         [](const PackageFiles& f) {
             QFile::remove(f.slsHdr);
             QDir().mkpath(f.slsHdr);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round makes a new package, PKG1, PKG2 and so on, and adds two items to the
        // catalogue: two rows in the first round, four in the second. The files and the row count
        // are therefore taken afresh in each round, before the package is spoiled.
        const PackageFiles f = received(QString("PKG%1").arg(++n));
        for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds})
            t->SaveToFile();
        const QByteArray items0 = qmtest::readAll(data.file("MediaD.cds"));
        const QByteArray headers0 = qmtest::readAll(data.file("MediaH.cds"));
        const int itemRows = items.RecordCount();
        c.spoil(f);
        EXPECT_THROW(mergePackage(copies, cat, f, QDateTime::currentDateTime()), platform::Error);
        expectCatalogueUnchanged(items0, headers0);
        EXPECT_EQ(items.RecordCount(), itemRows);
    }
}

TEST_F(PackageImport, AReceivedZipIsUnpackedWholeOrNotAtAll)
{
    const PackageFiles made = received("PKG7");
    // A good zip: the package's own.
    ASSERT_TRUE(QFile::copy(exportFolder() + "PKG7/PKG7.Zip", importFolder() + "PKG8.Zip"));
    EXPECT_FALSE(unpackReceivedPackage(importFolder(), "PKG7")); // the folder is there already
    // The member names carry the package's own name, so a zip renamed is refused whole.
    EXPECT_THROW(unpackReceivedPackage(importFolder(), "PKG8"), platform::Error);
    EXPECT_FALSE(QFileInfo::exists(importFolder() + "PKG8"));
    QFile::remove(importFolder() + "PKG7.Zip");
    // The folder must go first, since unpacking returns false and does nothing when it is there.
    QDir(importFolder() + "PKG7").removeRecursively();
    ASSERT_TRUE(QFile::copy(exportFolder() + "PKG7/PKG7.Zip", importFolder() + "PKG7.Zip"));
    EXPECT_TRUE(unpackReceivedPackage(importFolder(), "PKG7"));
    // The five members only; the folder made by received also held the zip itself.
    EXPECT_EQ(QDir(importFolder() + "PKG7").entryList(QDir::Files).size(), 5);
    // PKG8 is listed although it has only a zip and its unpacking was refused.
    EXPECT_EQ(packageNames(importFolder(), true), (QStringList{"PKG7", "PKG8"}));

    struct Case {
        const char* name;
        const char* script;
    };
    // In turn: a name that climbs out of the folder, the same member twice, a symbolic link (zip
    // keeps the Unix mode in the upper 16 bits of external_attr, and 0o120000 marks a link), a
    // member of 600 << 20 = 629145600 zero bytes that packs very small, and a foreign file beside
    // a well-named one. The last one shows that one bad member refuses the whole zip.
    for (const Case c :
         {Case{"PKGa", "z.writestr('../a', 'x')"},
          Case{"PKGb", "z.writestr('PKGb_ALBHDR.cds', 'x'); z.writestr('PKGb_ALBHDR.cds', 'y')"},
          Case{"PKGc", "i=zipfile.ZipInfo('PKGc_ALBHDR.cds'); i.external_attr=(0o120777<<16); "
                       "z.writestr(i, '/etc/passwd')"},
          Case{"PKGd", "z.writestr('PKGd_ALBDTL.cds', b'\\0' * (600 << 20))"},
          Case{"PKGe", "z.writestr('PKGe_SLSHDR.cds', 'x'); z.writestr('other.txt', 'x')"}}) {
        SCOPED_TRACE(c.name);
        const QString zip = importFolder() + c.name + ".Zip";
        ASSERT_EQ(makeZip(zip, c.script), 0);
        EXPECT_THROW(unpackReceivedPackage(importFolder(), c.name), platform::Error);
        EXPECT_FALSE(QFileInfo::exists(importFolder() + c.name));
    }
    // Where "../a" would land if it were unpacked relative to the import folder.
    EXPECT_FALSE(QFileInfo::exists(data.file("a")));
    (void)made;
}

TEST_F(PackageImport, DeleteRemovesOnlyThePackageFilesAndAnEmptyFolder)
{
    const PackageFiles f = received("PKG5");
    // Listing opens the copy tables on the package's files, so deletePackage has to close them as
    // well as remove the files.
    LoadAlbumPackageTree(copies, f, [](const QString&) { return false; });
    EXPECT_EQ(copies.ClientDataSet7.FileName(), f.albDtl);
    deletePackage(copies, importFolder(), "PKG5");
    EXPECT_FALSE(QFileInfo::exists(importFolder() + "PKG5"));
    EXPECT_FALSE(copies.ClientDataSet7.Active());
    // The export copy with a file of the user's beside it: the folder stays, with that file.
    data.write("Export/PKG5/notes.txt", "mine");
    // The same package name in another folder: only the folder passed in is touched, and a folder
    // that is not empty stays.
    deletePackage(copies, exportFolder(), "PKG5");
    EXPECT_EQ(QDir(exportFolder() + "PKG5").entryList(QDir::Files), QStringList{"notes.txt"});
    // As a package name, ".." would mean the folder above the export folder.
    EXPECT_THROW(deletePackage(copies, exportFolder(), ".."), platform::Error);
}
