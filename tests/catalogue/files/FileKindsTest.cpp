#include "catalogue/files/FileKinds.h"

#include <gtest/gtest.h>

using namespace catalogue;

namespace {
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
    const std::pair<const char*, KindFlags> cases[] = {
        {"/p/photo.jpg", flags({&K::image})},
        {"/p/PHOTO.JPEG", flags({&K::image})},
        {"/p/icon.icns", flags({&K::image})},
        {"/m/song.wav", flags({&K::media, &K::music, &K::sound})},
        {"/m/song.mp3", flags({&K::media, &K::music})},
        {"/v/clip.mov", flags({&K::media, &K::video})},
        {"/v/clip.avi", flags({&K::media, &K::video})},
        {"/t/page.asp", flags({&K::text, &K::document, &K::html})},
        {"/t/letter.doc", flags({&K::text, &K::document})},
        {"/t/mail.eml", flags({&K::text, &K::document})},
        {"/t/data.csv", flags({&K::text})},
        {"/t/notes.txt", flags({&K::text})},
        {"/d/MediaD.cds", flags({&K::database})},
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
    EXPECT_EQ(pathExtension("/a.b/c"), "");
    EXPECT_EQ(pathExtension("/a/b.tar.gz"), ".gz");
    EXPECT_EQ(pathExtension("x."), ".");
    EXPECT_EQ(upperExtension("/a/b.jpg"), ".JPG");
}

TEST(FileKinds, TablesAndFilterPairsHaveTheirCounts)
{
    const ExtensionTables& t = fileKindTables();
    EXPECT_EQ(t.EXT_PICT_ARR.size(), LASTPICTURE);
    EXPECT_EQ(t.EXT_MULT_ARR.size(), LASTMEDIA);
    EXPECT_EQ(t.EXT_TEXT_ARR.size(), LASTTEXT);
    EXPECT_EQ(t.EXT_DATA_ARR.size(), LASTDATA);
    ASSERT_EQ(t.FILELABEL_ARR.size(), 18);
    EXPECT_EQ(t.FILELABEL_ARR[TOTAL_FILTERS], "All Files");
    EXPECT_EQ(t.FILELABEL_ARR[11], "Video Files");
}

TEST(FileKinds, FilterMatchesExtensionsOfItsMask)
{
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
    const QString f = dialogFilter(0, 16);
    EXPECT_TRUE(f.startsWith("JPEG and JPEG2000 (JPG, JP2 and J2K)|*.JPG;*.JPE;"));
    EXPECT_TRUE(f.endsWith("|*.CDS;*.SDB"));
    EXPECT_FALSE(f.contains("All Files"));
    EXPECT_EQ(f.count('|'), 33);
}
