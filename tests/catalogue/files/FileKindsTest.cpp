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
        {"/p/photo.jpg", flags({&K::IMAGEFILE_FLG})},
        {"/p/PHOTO.JPEG", flags({&K::IMAGEFILE_FLG})},
        {"/p/icon.icns", flags({&K::IMAGEFILE_FLG})},
        {"/m/song.wav", flags({&K::MEDIAFILE_FLG, &K::MUSICFILE_FLG, &K::SOUNDFILE_FLG})},
        {"/m/song.mp3", flags({&K::MEDIAFILE_FLG, &K::MUSICFILE_FLG})},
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
