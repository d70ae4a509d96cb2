/*
 * Checks the three slide show tables and the helpers around them: field layout, file paths,
 * filters, file types and row order. Layouts are written by the table engine and read back by the
 * sqlite3 program, so an error made alike in writing and reading cannot hide. The header values go
 * through a file and a second table object, while the filter and order tests work on tables
 * without a file name.
 */
#include "catalogue/tables/ShowTables.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace catalogue;
using platform::TClientDataSet;

namespace {

// Returns the program's output without the final line break; a failed run is reported with that
// output and the test goes on.
QString sqlite3(const QString& file, const QString& sql)
{
    QByteArray out;
    EXPECT_EQ(qmtest::runProgram(QStringLiteral("sqlite3"), {file, sql}, &out), 0) << out.data();
    return QString::fromUtf8(out).trimmed();
}

// One table file, the function that defines its fields, and the fields expected in it.
struct Layout {
    const char* file;
    void (*define)(TClientDataSet&);
    const char* fields; // pos|name|type|size per line, as the sqlite3 program prints them
};

// The positions matter as much as the names, because headers are written and read by position: a
// field inserted in the middle would shift the later ones and turn old files unreadable by number.
const Layout kLayouts[] = {
    {catalogue::kShowHeaderFile, catalogue::defineShowHeaderTable,
     "0|ID|AutoInc|0\n1|Name|String|50\n2|Description|String|150\n3|IconPath|String|150\n"
     "4|PcntScreen|Integer|0\n5|BackColor|LargeInt|0\n6|InnFrmClr|LargeInt|0\n"
     "7|OutFrmClr|LargeInt|0\n8|InnFrmSiz|Integer|0\n9|OutFrmSiz|Integer|0\n"
     "10|GeomDisp|Integer|0\n11|StrtchPhoto|Boolean|0\n12|DateCreated|String|26"},
    {catalogue::kSlideFile, catalogue::defineSlideTable,
     "0|ID|AutoInc|0\n1|Name|String|50\n2|Path|String|200\n3|TranTime|String|20\n"
     "4|TranEffect|String|25\n5|Type|String|10\n6|Image|Graphic|0\n7|LastUpdated|String|25"},
    {catalogue::kSoundFile, catalogue::defineSoundTable,
     "0|ID|AutoInc|0\n1|Name|String|50\n2|Path|String|200\n3|Type|String|10\n"
     "4|LastUpdated|String|25"},
};

} // namespace

// An empty table written by the engine holds its fields in order, as another program reads them.
TEST(ShowTables, EmptyFilesHoldTheFieldsInOrder)
{
    qmtest::DataFolder dir;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.file);
        const QString path = dir.file(l.file);
        {
            // The inner block closes and destroys the table before another program opens its file.
            TClientDataSet t;
            l.define(t);
            t.SetFileName(path);
            t.CreateDataSet();
            t.Close();
        }
        EXPECT_EQ(sqlite3(path, "SELECT pos, name, type, size FROM fields ORDER BY pos"),
                  QString::fromLatin1(l.fields));
        EXPECT_EQ(sqlite3(path, "SELECT count(*) FROM data"), "0");
    }
}

TEST(ShowTables, HeaderValuesReadBackByPosition)
{
    qmtest::DataFolder dir;
    const QString path = dir.file(catalogue::kShowHeaderFile);
    {
        TClientDataSet t;
        catalogue::defineShowHeaderTable(t);
        t.SetFileName(path);
        t.CreateDataSet();
        t.Append();
        t.Fields(1).SetAsString("Summer's End");
        t.Fields(4).SetAsInteger(2);
        // As a number this colour is 4279246896, too large for a signed 32-bit field, which is why
        // the colour fields are LargeInt.
        t.Fields(5).SetAsLargeInt(0xff102030LL);
        t.Fields(10).SetAsInteger(4);
        t.Fields(11).SetAsBoolean(true);
        t.Post();
        t.Close();
    }
    TClientDataSet t;
    catalogue::defineShowHeaderTable(t);
    t.SetFileName(path);
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1);
    // Field 0 was not set above: the ID is counted by the table and starts at 1.
    EXPECT_EQ(t.Fields(0).AsInteger(), 1);
    EXPECT_EQ(t.Fields(4).AsInteger(), 2);
    EXPECT_EQ(t.Fields(5).AsLargeInt(), 0xff102030LL);
    EXPECT_EQ(t.Fields(10).AsInteger(), 4);
    EXPECT_TRUE(t.Fields(11).AsBoolean());
}

TEST(ShowTables, FilesLiveInTheSlideShowFolder)
{
    EXPECT_EQ(catalogue::showFilePath("/home/u/q", catalogue::kSlideFile),
              "/home/u/q/SlideShow/SlideShows.cds");
    // Passing the separator lets the Windows form of a path be checked on any platform.
    EXPECT_EQ(catalogue::showFilePath("C:\\q", catalogue::kSoundFile, QLatin1Char('\\')),
              "C:\\q\\SlideShow\\SlideShowsAUD.cds");
}

// A show name reaches a filter only quoted: a quote in it can neither break nor widen it.
TEST(ShowTables, ShowFiltersSelectExactlyTheNamedShow)
{
    TClientDataSet t;
    catalogue::defineSlideTable(t);
    t.CreateDataSet();
    // Unquoted, the second name would select all four rows, and the first would end its text at
    // the apostrophe, after "Summer", which is a show of its own here.
    for (const char* name : {"Summer's End", "x' OR 'a'='a", "a", "Summer"}) {
        t.Append();
        t.FieldByName("Name").SetAsString(name);
        t.FieldByName("Path").SetAsString(QStringLiteral("/p/%1.jpg").arg(name));
        t.Post();
    }
    t.SetFiltered(true);
    for (const char* name : {"Summer's End", "x' OR 'a'='a"}) {
        SCOPED_TRACE(name);
        t.SetFilter(catalogue::showFilter(name));
        ASSERT_EQ(t.RecordCount(), 1);
        EXPECT_EQ(t.FieldByName("Name").AsString(), name);
    }
    // Each quote in the name is doubled, so the filter reads it as a character and not as the end
    // of the text.
    EXPECT_EQ(catalogue::showFilter("Summer's End"), "[Name] = 'Summer''s End'");
}

TEST(ShowTables, TypesAndSoundsByExtension)
{
    struct Case {
        const char* path;
        const char* type;
        bool sound;
    };
    // The type is what follows the last dot of the file name, in lower case: "x.tar.GZ" gives
    // "gz". A dot in a folder name does not count, so the picture in "dir.mp3" is a png and no
    // sound.
    const Case cases[] = {
        {"/m/song.MP3", "mp3", true},
        {"/p/photo.JPG", "jpg", false},
        {"/m/a.wav", "wav", true},
        {"/m/b.Wma", "wma", true},
        {"/m/c.mid", "mid", true},
        {"/m/d.rmi", "rmi", true},
        {"/m/e.ogg", "ogg", false},
        {"/p/no-extension", "", false},
        {"/p/dir.mp3/pic.png", "png", false},
        {"/p/x.tar.GZ", "gz", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue::fileType(c.path), c.type) << c.path;
        EXPECT_EQ(catalogue::isSoundFile(c.path), c.sound) << c.path;
    }
}

// Within a show, rows come in the order of their paths, not of their adding.
TEST(ShowTables, SlidesComeInPathOrder)
{
    TClientDataSet t;
    catalogue::defineSlideTable(t);
    t.CreateDataSet();
    for (const char* path : {"/p/c.jpg", "/p/a.jpg", "/q/0.jpg", "/p/b.jpg"}) {
        t.Append();
        t.FieldByName("Name").SetAsString("Show");
        t.FieldByName("Path").SetAsString(path);
        t.Post();
    }
    // The index is set after the rows are in, so it has to order rows that already exist. Whole
    // paths are compared, which puts "/q/0.jpg" last although its file name would sort first.
    t.SetIndexFieldNames(catalogue::kSlideIndex);
    QStringList order;
    for (t.First(); !t.Eof(); t.Next())
        order << t.FieldByName("Path").AsString();
    EXPECT_EQ(order, (QStringList{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/q/0.jpg"}));
}
