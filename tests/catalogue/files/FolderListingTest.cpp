#include "catalogue/files/FolderListing.h"
#include "catalogue/files/FileKinds.h"
#include "catalogue/files/FolderScan.h"

#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace catalogue;

namespace {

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
    for (const char* sub : {"Pictures", "pictures", "Music", "Documents", "Video", "Zeta"})
        QDir().mkpath(dir.file(sub));
    for (const char* f : {"a.MOV", "b.jpg", "C.Jpeg", "notes.txt", "README", ".hidden.jpg"})
        dir.write(f, "x");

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
    const int room = kMaxTilePath - int(dir.path().size()) - 1;
    ASSERT_GT(room, 10);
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
    EXPECT_EQ(mapMyFolder("/h/My Pictures"), "/h/Pictures");
    EXPECT_EQ(mapMyFolder("/h/My Videos"), "/h/Videos");
    EXPECT_EQ(mapMyFolder("/h/My Stuff"), "/h/My Stuff");
    EXPECT_EQ(folderOfFilePath("/h/a/b.jpg"), "/h/a");
    EXPECT_EQ(folderOfFilePath("/h/a/b"), "/h/a/b");
    EXPECT_EQ(withFinalDelimiter("/h"), "/h/");
    EXPECT_EQ(withFinalDelimiter("/h/"), "/h/");
}

TEST(ThumbPaging, RangesOfFiftyEntries)
{
    struct Case {
        int total;
        std::vector<ThumbRange> forward; // first range, then after each Forward
    };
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
            r = nextThumbRange(r, c.total);
            EXPECT_EQ(r, c.forward[i]) << c.total << " step " << i << ": " << r.L1 << "," << r.L2;
        }
    }
    EXPECT_EQ(priorThumbRange({100, 120}, 120), (ThumbRange{50, 70}));
    EXPECT_EQ(priorThumbRange({0, 50}, 120), (ThumbRange{0, 50}));
    EXPECT_EQ(priorThumbRange({0, 30}, 30), (ThumbRange{0, 30}));
}

TEST(FolderListing, PiecesReadOneEntryAtATimeMakeTheWholeListing)
{
    qmtest::DataFolder dir;
    for (const char* sub : {"Pictures", "beta", "Alpha"})
        QDir().mkpath(dir.file(sub));
    for (const char* f : {"Zeta.JPG", "alpha.jpg", "Beta.png", "_under.txt", "10.mov", "9.mov",
                          "a b.mp3", "a-b.mp3", "README"})
        dir.write(f, "x");
    const FolderListing whole = listSelectFolder(dir.path(), TOTAL_FILTERS, "/i/");

    // Pieces as small as they may be: each entry lands at its row among those read so far.
    std::vector<SelectEntry> built;
    int pieces = 0;
    const QString error = scanSelectFolder(
        dir.path(), TOTAL_FILTERS, "/i/", [] { return false; },
        [&](ListedPiece&& piece) {
            ++pieces;
            ASSERT_EQ(piece.entries.size(), piece.rows.size());
            EXPECT_TRUE(std::is_sorted(piece.rows.begin(), piece.rows.end()));
            insertPiece(built, std::move(piece));
        },
        ScanPacing{1, 0, 0});
    EXPECT_TRUE(error.isEmpty());
    EXPECT_GE(pieces, 6); // single entries at first, then growing pieces
    std::vector<SelectEntry> expected = whole.folders;
    expected.insert(expected.end(), whole.files.begin(), whole.files.end());
    ASSERT_EQ(built.size(), expected.size());
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i].path, expected[i].path);
        EXPECT_EQ(built[i].icon, expected[i].icon);
        EXPECT_EQ(built[i].badge, expected[i].badge);
    }
    // In the directory listing's name order: folders, then files.
    const auto sort = QDir::Name | QDir::IgnoreCase | QDir::LocaleAware;
    QStringList names = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, sort);
    names += QDir(dir.path()).entryList(QDir::Files, sort);
    EXPECT_EQ(captions(built), names);
}

TEST(FolderListing, AListingCancelledStopsAndHandsOutNothingMore)
{
    qmtest::DataFolder dir;
    for (int i = 0; i < 50; ++i)
        dir.write(QStringLiteral("f%1.txt").arg(i), "x");
    int pieces = 0;
    scanSelectFolder(
        dir.path(), TOTAL_FILTERS, "", [&] { return pieces >= 3; },
        [&](ListedPiece&&) { ++pieces; }, ScanPacing{1, 0, 0});
    EXPECT_EQ(pieces, 3);
}
