/*
 * Checks how a path becomes a kind of file and what follows from that kind: its flags, colour,
 * route and the dialog filters that let it through. The expected values are written out by hand or
 * built by small helpers, so they do not come from the functions being tested. Extensions are read
 * from the shared tables of fileKindTables, and distinctColours gives every kind its own colour so
 * that a mix-up cannot go unnoticed. The tests only read those tables and keep no state between
 * them.
 */
#include "catalogue/files/FileKinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace catalogue;

namespace {
// Builds an expected value by switching on the members named by pointer. The others keep their
// defaults, so an empty list stands for a plain KindFlags.
KindFlags flags(std::initializer_list<bool KindFlags::*> on)
{
    KindFlags f;
    for (auto m : on)
        f.*m = true;
    return f;
}
} // namespace

TEST(FileKinds, ClassifiesByUpperCasedExtension)
{
    using K = KindFlags;
    // The structs are compared whole, so a flag too many fails just like a missing one. Flags add
    // up: a wav is media, music and sound, while an mp3 is only media and music. The last four
    // paths have no listed extension, and the dot in "/x.dir/README" belongs to the folder.
    const std::pair<const char*, KindFlags> cases[] = {
        {"/p/photo.jpg", flags({&K::IMAGEFILE_FLG})},
        {"/p/PHOTO.JPEG", flags({&K::IMAGEFILE_FLG})},
        {"/p/icon.icns", flags({&K::IMAGEFILE_FLG})},
        {"/m/song.wav", flags({&K::MEDIAFILE_FLG, &K::MUSICFILE_FLG, &K::SOUNDFILE_FLG})},
        {"/m/song.mp3", flags({&K::MEDIAFILE_FLG, &K::MUSICFILE_FLG})},
        {"/m/song.mid", flags({&K::MEDIAFILE_FLG, &K::MUSICFILE_FLG})},
        {"/m/SONG.RMI", flags({&K::MEDIAFILE_FLG, &K::MUSICFILE_FLG})},
        {"/v/clip.mov", flags({&K::MEDIAFILE_FLG, &K::VIDEOFILE_FLG})},
        {"/v/clip.avi", flags({&K::MEDIAFILE_FLG, &K::VIDEOFILE_FLG})},
        {"/t/page.asp", flags({&K::TEXTFILE_FLG, &K::DOCUMENT_FLG, &K::HTMLFILE_FLG})},
        {"/t/letter.doc", flags({&K::TEXTFILE_FLG, &K::DOCUMENT_FLG})},
        {"/t/mail.eml", flags({&K::TEXTFILE_FLG, &K::DOCUMENT_FLG})},
        {"/t/data.csv", flags({&K::TEXTFILE_FLG})},
        {"/t/notes.txt", flags({&K::TEXTFILE_FLG})},
        {"/d/MediaD.cds", flags({&K::DATABASE_FLG})},
        {"/x/x.", flags({})},
        {"/x/a.zip", flags({})},
        {"/x/README", flags({})},
        {"/x.dir/README", flags({})},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(classifyExtension(upperExtension(path)), expected) << path;
}

TEST(FileKinds, ExtensionIsTakenAfterTheLastDelimiter)
{
    // A slash after the last dot means there is no extension, so "/a.b/c" gives an empty text. The
    // dot is part of the result: "b.tar.gz" gives ".gz" and "x." gives just ".".
    EXPECT_EQ(pathExtension("/a.b/c"), "");
    EXPECT_EQ(pathExtension("/a/b.tar.gz"), ".gz");
    EXPECT_EQ(pathExtension("x."), ".");
    EXPECT_EQ(upperExtension("/a/b.jpg"), ".JPG");
}

TEST(FileKinds, TablesAndFilterPairsHaveTheirCounts)
{
    const ExtensionTables& t = fileKindTables();
    // The counts tie each constant to its table, so an extension added to a table needs its
    // constant changed too.
    EXPECT_EQ(t.EXT_PICT_ARR.size(), LASTPICTURE);
    EXPECT_EQ(t.EXT_MULT_ARR.size(), LASTMEDIA);
    EXPECT_EQ(t.EXT_TEXT_ARR.size(), LASTTEXT);
    EXPECT_EQ(t.EXT_DATA_ARR.size(), LASTDATA);
    // An assertion, because the next lines index into the list and must not run past its end.
    ASSERT_EQ(t.FILELABEL_ARR.size(), 18);
    EXPECT_EQ(t.FILELABEL_ARR[TOTAL_FILTERS], "All Files");
    EXPECT_EQ(t.FILELABEL_ARR[11], "Video Files");
}

TEST(FileKinds, FilterMatchesExtensionsOfItsMask)
{
    // Each case holds a path, a filter number and the expected answer. Case does not matter. A
    // file without an extension fails filter 8 but passes filter 17, and numbers outside the list,
    // such as 99 and -1, match nothing.
    const std::tuple<const char*, int, bool> cases[] = {
        {"/v/a.MOV", 11, true},  {"/v/a.mov", 11, true},  {"/v/b.jpg", 11, false},
        {"/p/b.jpg", 8, true},   {"/p/b.jpe", 0, true},   {"/p/noext", 8, false},
        {"/p/noext", 17, true},  {"/t/x.rte", 13, true},  {"/t/x.cda", 15, false},
        {"/p/b.jpg", 99, false}, {"/p/b.jpg", -1, false},
    };
    for (auto [path, k, expected] : cases)
        EXPECT_EQ(fileMatchesFilter(path, k), expected) << path << " filter " << k;
}

TEST(FileKinds, DialogFilterJoinsLabelAndMaskPairs)
{
    // Both ends are included, so 0 to 16 gives 17 pairs. Each pair has one bar between label and
    // mask, and 16 more bars join the pairs: 17 + 16 = 33.
    const QString f = dialogFilter(0, 16);
    EXPECT_TRUE(f.startsWith("JPEG and JPEG2000 (JPG, JP2 and J2K)|*.JPG;*.JPE;"));
    EXPECT_TRUE(f.endsWith("|*.CDS;*.SDB"));
    EXPECT_FALSE(f.contains("All Files"));
    EXPECT_EQ(f.count('|'), 33);
}

namespace {

// What every entry of every extension table is, by its place in the table, written out
// independently of the code under test.
struct TableKind {
    // Points into the shared tables and copies nothing; kindAt receives an index into this same
    // table.
    const QStringList* table;
    std::function<FileKind(int)> kindAt;
};

std::vector<std::pair<QString, FileKind>> everyListedExtension()
{
    const ExtensionTables& t = fileKindTables();
    const TableKind tables[] = {
        {&t.EXT_PICT_ARR, [](int) { return FileKind::Picture; }},
        {&t.EXT_MULT_ARR,
         [](int i) {
             // The place in the table decides: 0 is sound, 1 and 2 are music, 3 to 9 are video,
             // and from 10 on it is music again. Reordering EXT_MULT_ARR therefore means changing
             // these bounds as well.
             return i == 0              ? FileKind::Sound
                    : i <= 2 || i >= 10 ? FileKind::Music // MIDI after the videos
                                        : FileKind::Video;
         }},
        {&t.EXT_TEXT_ARR, [](int) { return FileKind::Text; }},
        {&t.EXT_DATA_ARR, [](int) { return FileKind::Database; }},
    };
    // The extensions are collected as the tables hold them, without a dot; the caller puts the dot
    // in front.
    std::vector<std::pair<QString, FileKind>> out;
    for (const TableKind& tk : tables)
        for (int i = 0; i < tk.table->size(); ++i)
            out.emplace_back((*tk.table)[i], tk.kindAt(i));
    return out;
}

// All eight values differ, so a function that picks the wrong member returns a visibly wrong
// colour.
KindColours distinctColours()
{
    KindColours c;
    c.FOLDERTILEBK_CLR = 0xFF000001;
    c.FOLDERTILE_CLR = 0xFF000002;
    c.IMAGEFILE_CLR = 0xFF000003;
    c.TEXTFILE_CLR = 0xFF000004;
    c.VIDEOFILE_CLR = 0xFF000005;
    c.MUSICFILE_CLR = 0xFF000006;
    c.SOUNDFILE_CLR = 0xFF000007;
    c.DATABASEFILE_CLR = 0xFF000008;
    return c;
}

} // namespace

TEST(FileKinds, EveryExtensionOfEveryTableHasItsKindColourAndRoute)
{
    const KindColours c = distinctColours();
    // Folder and Other are left out because no listed extension leads to them. A database file has
    // a colour of its own but no route.
    const std::map<FileKind, std::pair<qint64, FileRoute>> expected = {
        {FileKind::Picture, {c.IMAGEFILE_CLR, FileRoute::Editor}},
        {FileKind::Text, {c.TEXTFILE_CLR, FileRoute::Viewer}},
        {FileKind::Video, {c.VIDEOFILE_CLR, FileRoute::Player}},
        {FileKind::Music, {c.MUSICFILE_CLR, FileRoute::Player}},
        {FileKind::Sound, {c.SOUNDFILE_CLR, FileRoute::Player}},
        {FileKind::Database, {c.DATABASEFILE_CLR, FileRoute::None}},
    };
    const auto all = everyListedExtension();
    // Guards against a table that came back short: the loop below would then pass without having
    // checked everything.
    ASSERT_EQ(all.size(), size_t(LASTPICTURE + LASTMEDIA + LASTTEXT + LASTDATA));
    for (const auto& [ext, kind] : all) {
        SCOPED_TRACE(ext.toStdString());
        // Each extension is tried as listed and in lower case, and both must give the same kind.
        for (const QString& name : {"/f/a." + ext, "/f/a." + ext.toLower()}) {
            ASSERT_EQ(fileKindOfName(name), kind);
            // Colours are held as 64-bit values here, while the colour functions are compared as
            // 32-bit ones, hence the casts below.
            const auto [colour, route] = expected.at(kind);
            EXPECT_EQ(tileBackground(kind, c), quint32(colour));
            EXPECT_EQ(treeTextColour(kind, c), quint32(colour));
            EXPECT_EQ(routeOf(kind), route);
        }
    }
}

TEST(FileKinds, FoldersAndUnlistedFilesKeepTheFolderColours)
{
    const KindColours c = distinctColours();
    // The four ways to end up as Other: an unlisted extension, none at all, a bare final dot, and
    // a dot that belongs to the folder.
    for (const char* name : {"/f/a.zip", "/f/README", "/f/x.", "/f.d/x"})
        EXPECT_EQ(fileKindOfName(name), FileKind::Other) << name;
    // Tiles: both on the tile background; the tree: both in the folder colour.
    EXPECT_EQ(tileBackground(FileKind::Other, c), quint32(c.FOLDERTILEBK_CLR));
    EXPECT_EQ(tileBackground(FileKind::Folder, c), quint32(c.FOLDERTILEBK_CLR));
    EXPECT_EQ(treeTextColour(FileKind::Other, c), quint32(c.FOLDERTILE_CLR));
    EXPECT_EQ(treeTextColour(FileKind::Folder, c), quint32(c.FOLDERTILE_CLR));
    EXPECT_EQ(routeOf(FileKind::Other), FileRoute::None);
    EXPECT_EQ(routeOf(FileKind::Folder), FileRoute::None);
}

TEST(FileKinds, EachKindOwnsOneColourThatCanBeChanged)
{
    KindColours c = distinctColours();
    // Inserting a value the set already holds returns false in second, which exposes two kinds
    // that share a colour.
    std::set<qint64> seen;
    for (int k = 0; k < kFileKindCount; ++k)
        EXPECT_TRUE(seen.insert(c.of(FileKind(k))).second) << "kind " << k << " shares a colour";
    EXPECT_EQ(seen.size(), size_t(kFileKindCount)); // all eight colours, each once
    // Assigning through of() must change the member itself and not a copy. The next lines look for
    // the new value in the field and then in the tile colour of a wav file.
    c.of(FileKind::Sound) = 0xFF123456;
    EXPECT_EQ(c.SOUNDFILE_CLR, 0xFF123456);
    EXPECT_EQ(tileBackground(fileKindOfName("x.wav"), c), 0xFF123456u);
}

TEST(FileKinds, TheDefaultColoursAreTheStoredDefaults)
{
    // Nothing is set here, so these are the values a new KindColours starts with. They exceed the
    // range of a signed 32-bit integer, so the members must be able to hold them without turning
    // negative.
    const KindColours c;
    EXPECT_EQ(c.FOLDERTILEBK_CLR, 0xFFF0F8FF);
    EXPECT_EQ(c.FOLDERTILE_CLR, 4285098345LL);
    EXPECT_EQ(c.IMAGEFILE_CLR, 4286578644LL);
    EXPECT_EQ(c.TEXTFILE_CLR, 4292786311LL);
    EXPECT_EQ(c.VIDEOFILE_CLR, 4287889619LL);
    EXPECT_EQ(c.MUSICFILE_CLR, 4294901760LL);
    EXPECT_EQ(c.SOUNDFILE_CLR, 4288230092LL);
    EXPECT_EQ(c.DATABASEFILE_CLR, 4294934352LL);
}
