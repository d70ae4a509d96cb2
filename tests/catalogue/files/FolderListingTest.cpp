/*
 * Lists real folders, made afresh for each test, and checks which entries get a tile, in what
 * order, and with which icon and badge. A listing is made either at once by listSelectFolder or in
 * pieces by scanSelectFolder and scanSelectRecords, whose pieces insertPiece merges into one
 * vector. Both ways must give the same result, and the directory listing of QDir serves as the
 * reference for the order. Moving up a folder, the path helpers and the paging of thumbnails are
 * checked against tables of cases without touching the disk.
 */
#include "catalogue/files/FolderListing.h"
#include "catalogue/files/FileKinds.h"
#include "catalogue/files/FolderScan.h"

#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace catalogue;

namespace {

// Keeps the order of the entries, so comparing the result with a list checks the order as well as
// the names.
QStringList captions(const std::vector<SelectEntry>& entries)
{
    QStringList out;
    for (const SelectEntry& e : entries)
        out << e.caption;
    return out;
}

} // namespace

TEST(FolderListing, FoldersWithIconsThenFilesPassingTheFilter)
{
    qmtest::DataFolder dir;
    // "Pictures" and "pictures" must become two folders, so the test needs a file system that
    // tells case apart. Only the capitalised name gets the photo icon.
    for (const char* sub : {"Pictures", "pictures", "Music", "Documents", "Video", "Zeta"})
        QDir().mkpath(dir.file(sub));
    for (const char* f : {"a.MOV", "b.jpg", "C.Jpeg", "notes.txt", "README", ".hidden.jpg"})
        dir.write(f, "x");

    // TOTAL_FILTERS lets even README through, yet .hidden.jpg is missing from the expected files.
    const FolderListing all = listSelectFolder(dir.path(), TOTAL_FILTERS, "/icons/");
    EXPECT_TRUE(all.error.isEmpty());
    ASSERT_EQ(all.folders.size(), 6u);
    for (const SelectEntry& e : all.folders) {
        EXPECT_TRUE(e.folder);
        EXPECT_TRUE(e.badge.isEmpty());
        const QString expected = e.caption == "Pictures"    ? "/icons/Photo.png"
                                 : e.caption == "Music"     ? "/icons/Music.png"
                                 : e.caption == "Documents" ? "/icons/Texts.png"
                                 : e.caption == "Video"     ? "/icons/Video.png"
                                                            : "/icons/Closed.png";
        EXPECT_EQ(e.icon, expected) << e.caption.toStdString();
    }
    EXPECT_EQ(captions(all.files),
              QStringList({"a.MOV", "b.jpg", "C.Jpeg", "notes.txt", "README"}));
    // The indexes follow the order just checked: 0 is a.MOV, 2 is C.Jpeg and 4 is README. A badge
    // is the extension in capitals with its dot, or empty where there is none.
    EXPECT_EQ(all.files[0].badge, ".MOV");
    EXPECT_EQ(all.files[2].badge, ".JPEG");
    EXPECT_EQ(all.files[4].badge, "");
    EXPECT_EQ(all.files[1].path, dir.file("b.jpg"));

    const int videoFilter = 11;
    EXPECT_EQ(captions(listSelectFolder(dir.path(), videoFilter, "/i/").files),
              QStringList({"a.MOV"}));
    EXPECT_EQ(captions(listSelectFolder(dir.path(), 8, "/i/").files),
              QStringList({"b.jpg", "C.Jpeg"}));
}

TEST(FolderListing, PathsOverTheLimitGetNoTile)
{
    qmtest::DataFolder dir;
    // The longest file name that still fits: the limit less the folder's path and one slash.
    const int room = kMaxTilePath - int(dir.path().size()) - 1;
    // Stops the test if the temporary folder's own path is so long that the names below could not
    // be built.
    ASSERT_GT(room, 10);
    // The extension takes four characters: if room were 20, 16 letters and ".jpg" would fill it
    // exactly. The second name has one letter more and goes over the limit by one.
    const QString fits = QString(room - 4, 'a') + ".jpg"; // exactly at the limit
    const QString tooLong = QString(room - 3, 'b') + ".jpg";
    dir.write(fits, "x");
    dir.write(tooLong, "x");
    const FolderListing l = listSelectFolder(dir.path(), TOTAL_FILTERS, "");
    EXPECT_EQ(captions(l.files), QStringList({fits}));
}

TEST(FolderListing, UnreadableFolderGivesAnError)
{
    qmtest::DataFolder dir;
    const QString file = dir.write("plain.txt", "x");
    // A path that does not exist and one that leads to a plain file must both fail, and the
    // message has to name the path.
    for (const QString& f : {dir.file("missing"), file}) {
        const FolderListing l = listSelectFolder(f, TOTAL_FILTERS, "");
        EXPECT_TRUE(l.error.contains(f)) << l.error.toStdString();
        EXPECT_TRUE(l.files.empty());
    }
}

TEST(FolderListing, UpTileWalksTowardsTheRoot)
{
    struct Case {
        const char* parentDir;
        const char* shown;
        const char* expected;
    };
    // The parent folder decides when it is set, and the shown folder counts only when it is empty.
    // The final slash is not a level of its own, so "/data/" goes up to "/". The root stays where
    // it is, and two empty texts also lead there.
    const Case cases[] = {
        {"/home/u/Pictures", "/home/u/Pictures/", "/home/u"},
        {"/home/u", "/home/u/", "/home"},
        {"/home", "/home/", "/"},
        {"/", "/", "/"},
        {"", "/home/u/Quillmere", "/home/u"}, // nothing clicked yet: the shown folder's parent
        {"", "/data/", "/"},
        {"", "", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upFolder(c.parentDir, c.shown).toStdString(), c.expected)
            << c.parentDir << " | " << c.shown;
}

TEST(FolderListing, MyFoldersMapToTheirPlainNames)
{
    // Only the known names are changed: "My Stuff" keeps its prefix.
    EXPECT_EQ(mapMyFolder("/h/My Pictures"), "/h/Pictures");
    EXPECT_EQ(mapMyFolder("/h/My Videos"), "/h/Videos");
    EXPECT_EQ(mapMyFolder("/h/My Stuff"), "/h/My Stuff");
    EXPECT_EQ(folderOfFilePath("/h/a/b.jpg"), "/h/a");
    // A last part without an extension is taken for a folder, so this path comes back whole, while
    // b.jpg above is cut off.
    EXPECT_EQ(folderOfFilePath("/h/a/b"), "/h/a/b");
    EXPECT_EQ(withFinalDelimiter("/h"), "/h/");
    // A slash that is already there is not doubled.
    EXPECT_EQ(withFinalDelimiter("/h/"), "/h/");
}

TEST(ThumbPaging, RangesOfFiftyEntries)
{
    // A range starts at L1 and stops before L2, so {50, 75} holds 25 entries.
    struct Case {
        int total;
        std::vector<ThumbRange> forward; // first range, then after each Forward
    };
    // Up to 74 entries are shown at once, and from 75 on the first range holds fifty. Forward
    // starts fifty further on; if that is at or past the end, it shows the last fifty instead.
    // With 120 entries the start goes 0, 50, 100, and then 150 is too far, which gives {70, 120}.
    // With 30 entries the last fifty begin at 0.
    const Case cases[] = {
        {30, {{0, 30}, {0, 30}}},
        {74, {{0, 74}, {50, 74}}},
        {75, {{0, 50}, {50, 75}, {25, 75}}},
        {100, {{0, 50}, {50, 100}, {50, 100}}}, // never an empty last page
        {120, {{0, 50}, {50, 100}, {100, 120}, {70, 120}}},
        {0, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        ThumbRange r = firstThumbRange(c.total);
        EXPECT_EQ(r, c.forward[0]) << c.total;
        for (size_t i = 1; i < c.forward.size(); ++i) {
            // Each result is the input of the next step, so one wrong range also spoils those
            // after it.
            r = nextThumbRange(r, c.total);
            EXPECT_EQ(r, c.forward[i]) << c.total << " step " << i << ": " << r.L1 << "," << r.L2;
        }
    }
    // Going back moves both ends by fifty, so the short range {100, 120} becomes {50, 70} and
    // keeps its length of 20. A range that starts at 0 stays as it is.
    EXPECT_EQ(priorThumbRange({100, 120}, 120), (ThumbRange{50, 70}));
    EXPECT_EQ(priorThumbRange({0, 50}, 120), (ThumbRange{0, 50}));
    EXPECT_EQ(priorThumbRange({0, 30}, 30), (ThumbRange{0, 30}));
}

TEST(FolderListing, PiecesReadOneEntryAtATimeMakeTheWholeListing)
{
    qmtest::DataFolder dir;
    for (const char* sub : {"Pictures", "beta", "Alpha"})
        QDir().mkpath(dir.file(sub));
    // The names mix case, digits, blanks and punctuation, so that the order they are read in is
    // unlikely to be the sorted one.
    for (const char* f : {"Zeta.JPG", "alpha.jpg", "Beta.png", "_under.txt", "10.mov", "9.mov",
                          "a b.mp3", "a-b.mp3", "README"})
        dir.write(f, "x");
    const FolderListing whole = listSelectFolder(dir.path(), TOTAL_FILTERS, "/i/");

    // Pieces as small as they may be: each entry lands at its row among those read so far.
    std::vector<SelectEntry> built;
    int pieces = 0;
    // The first callback answers whether to stop, here never, and the second receives each piece.
    // A row depends on what was read before: if Zeta.JPG came first and alpha.jpg second,
    // alpha.jpg would get the row in front of it.
    const QString error = scanSelectFolder(
        dir.path(), TOTAL_FILTERS, "/i/", [] { return false; },
        [&](ListedPiece&& piece) {
            ++pieces;
            // Entries and rows belong together by position, so their counts must agree before the
            // piece is moved into insertPiece. The assertion leaves only this callback and not the
            // test.
            ASSERT_EQ(piece.entries.size(), piece.rows.size());
            EXPECT_TRUE(std::is_sorted(piece.rows.begin(), piece.rows.end()));
            insertPiece(built, std::move(piece));
        },
        ScanPacing{1, 0, 0});
    EXPECT_TRUE(error.isEmpty());
    // Three folders and nine files make twelve entries, so six pieces still leave room for pieces
    // of more than one entry.
    EXPECT_GE(pieces, 6); // single entries at first, then growing pieces
    std::vector<SelectEntry> expected = whole.folders;
    expected.insert(expected.end(), whole.files.begin(), whole.files.end());
    // An assertion, because the loop below indexes both vectors by the same number.
    ASSERT_EQ(built.size(), expected.size());
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i].path, expected[i].path);
        EXPECT_EQ(built[i].icon, expected[i].icon);
        EXPECT_EQ(built[i].badge, expected[i].badge);
    }
    // In the directory listing's name order: folders, then files.
    const auto sort = QDir::Name | QDir::IgnoreCase | QDir::LocaleAware;
    // Folders and files are asked for separately because the listing puts all folders first,
    // whatever their names.
    QStringList names = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, sort);
    names += QDir(dir.path()).entryList(QDir::Files, sort);
    EXPECT_EQ(captions(built), names);
}

TEST(FolderListing, AListingCancelledStopsAndHandsOutNothingMore)
{
    qmtest::DataFolder dir;
    for (int i = 0; i < 50; ++i)
        dir.write(QStringLiteral("f%1.txt").arg(i), "x");
    // Both callbacks share this counter: one counts the pieces and the other asks to stop once
    // there are three. It is a plain int read right after the call, so the scan has to be finished
    // when it returns.
    int pieces = 0;
    scanSelectFolder(
        dir.path(), TOTAL_FILTERS, "", [&] { return pieces >= 3; },
        [&](ListedPiece&&) { ++pieces; }, ScanPacing{1, 0, 0});
    // Exactly three, so the question has to be asked again before a fourth piece is handed out;
    // the 50 files would give many more.
    EXPECT_EQ(pieces, 3);
}

// Names are put in the directory listing's order however they compare: a shared start longer
// than eight characters, case alone, digits and punctuation, letters beyond ASCII among ASCII
// ones; read in pieces or at once, the listing is the same.
TEST(FolderListing, NamesInTheDirectoryListingsOrderWhateverTheyShare)
{
    // No two names differ by case alone: the directory listing leaves those in any order.
    const std::vector<std::vector<const char*>> cases{
        {"file12345.jpg", "file1234.jpg", "file12346.jpg", "file123450.jpg", "file1.jpg"},
        {"photograph_b.png", "Photograph_a.png", "PHOTOGRAPH.png", "photographs.png"},
        {"a.jpg", "B.jpg", "ab.jpg", "a b.jpg", "a-b.jpg", "a_b.jpg", "Ab c.jpg"},
        {"été.jpg", "ete.jpg", "etz.jpg", "éa.jpg", "zz.jpg", "Ωmega.jpg", "omega.jpg"},
        {"10.mov", "9.mov", "0009.mov", "~x.mov", "(1).mov", "[1].mov", "1.mov"},
    };
    for (const auto& names : cases) {
        qmtest::DataFolder dir;
        // The folder names share far more than eight characters and then differ in case before
        // they differ in their last letter, so folders go through the same comparisons as files.
        QDir().mkpath(dir.file("sub folder longer than eight a"));
        QDir().mkpath(dir.file("sub folder longer than Eight b"));
        for (const char* n : names)
            dir.write(QString::fromUtf8(n), "x");
        const auto sort = QDir::Name | QDir::IgnoreCase | QDir::LocaleAware;
        QStringList expected = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, sort);
        expected += QDir(dir.path()).entryList(QDir::Files, sort);
        // Adds the expected order to every failure message of this round, which shows which set of
        // names went wrong.
        SCOPED_TRACE(expected.join(" | ").toStdString());

        const FolderListing whole = listSelectFolder(dir.path(), TOTAL_FILTERS, "");
        QStringList atOnce = captions(whole.folders);
        atOnce += captions(whole.files);
        EXPECT_EQ(atOnce, expected);

        std::vector<SelectEntry> built;
        std::vector<bool> lastFlags;
        scanSelectRecords(
            dir.path(), TOTAL_FILTERS, "", [] { return false; },
            [&](ListedRecords&& r) {
                // The flag is noted for every piece, in order, for the check after the scan.
                lastFlags.push_back(r.last);
                // Records are not entries yet: each one is turned into a SelectEntry and paired
                // with its row, so that insertPiece can merge them as in the test above.
                ListedPiece piece;
                for (size_t i = 0; i < r.size(); ++i)
                    piece.entries.push_back(r.entry(i));
                piece.rows = r.rows;
                insertPiece(built, std::move(piece));
            },
            ScanPacing{2, 0, 0});
        EXPECT_EQ(captions(built), expected);
        // Only the piece that ends the folder says so.
        ASSERT_FALSE(lastFlags.empty());
        // If the final piece is marked, it must be the only one; otherwise none may be. Flags of
        // false, true, false give a count of 1 where 0 is expected, and so they fail.
        EXPECT_EQ(std::count(lastFlags.begin(), lastFlags.end(), true), lastFlags.back() ? 1 : 0);
    }
}

// A link is what it points to: a file or a folder tile, a broken link tile when it points
// nowhere or at itself, no tile when it points at a pipe.
TEST(FolderListing, LinksAreWhatTheyPointTo)
{
    qmtest::DataFolder dir;
    const QString target = dir.write("target.jpg", "x");
    QDir().mkpath(dir.file("folder"));
    // The pipe has a media file's name, so only its nature can keep it out of the listing. Opening
    // a pipe for reading normally waits for a writer, so a listing that opened its entries could
    // hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.mp3")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(target, dir.file("toFile.jpg")));
    ASSERT_TRUE(QFile::link(dir.file("folder"), dir.file("toFolder")));
    ASSERT_TRUE(QFile::link(dir.file("gone.jpg"), dir.file("toNothing.jpg")));
    // A link to itself can never be resolved, so it has to count as broken just like the link to a
    // missing file.
    ASSERT_TRUE(QFile::link(dir.file("loop.jpg"), dir.file("loop.jpg")));
    ASSERT_TRUE(QFile::link(dir.file("pipe.mp3"), dir.file("toPipe.mp3")));

    const FolderListing l = listSelectFolder(dir.path(), TOTAL_FILTERS, "/i/");
    EXPECT_EQ(captions(l.folders), QStringList({"folder", "toFolder"}));
    // Neither pipe.mp3 nor the link to it appears, while both broken links do.
    EXPECT_EQ(captions(l.files),
              QStringList({"loop.jpg", "target.jpg", "toFile.jpg", "toNothing.jpg"}));
    for (const SelectEntry& e : l.files)
        EXPECT_EQ(e.brokenLink, e.caption == "loop.jpg" || e.caption == "toNothing.jpg")
            << e.caption.toStdString();
    // Index 1 is toFolder, which gets the ordinary folder icon. Index 2 below is toFile.jpg, which
    // gets a badge like any other file.
    EXPECT_EQ(l.folders[1].icon, "/i/Closed.png");
    EXPECT_EQ(l.files[2].badge, ".JPG");
}

// Names that differ by case alone go by their characters: capitals first.
TEST(FolderListing, NamesDifferingByCaseAloneGoCapitalsFirst)
{
    // Each pair needs two separate files, so this test too needs a file system that tells case
    // apart.
    qmtest::DataFolder dir;
    const std::vector<std::pair<QString, QString>> pairs{
        {"A.jpg", "a.jpg"}, {"Été.jpg", "été.jpg"}, {"Photograph_a.jpg", "photograph_a.jpg"}};
    dir.write("b.jpg", "x");
    for (const auto& [upper, lower] : pairs) {
        // The lower-case name is written first, so the order of creation cannot pass for the
        // expected one.
        dir.write(lower, "x");
        dir.write(upper, "x");
    }
    const QStringList listed = captions(listSelectFolder(dir.path(), TOTAL_FILTERS, "").files);
    // Three pairs and b.jpg make seven. Without this check a missing capital name would give -1 +
    // 1 = 0 and could match a lower-case name in first place.
    ASSERT_EQ(listed.size(), 7);
    // The two names must be direct neighbours with the capital one first, so no other name may
    // come between them.
    for (const auto& [upper, lower] : pairs)
        EXPECT_EQ(listed.indexOf(upper) + 1, listed.indexOf(lower))
            << listed.join(" | ").toStdString();
}
