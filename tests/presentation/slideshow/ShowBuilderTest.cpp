// The builder's table work over real table files: one row per show and path, re-saving a
// slide, headers by position, deleting, names with quotes.

#include "presentation/slideshow/ShowBuilder.h"
#include "catalogue/tables/ShowTables.h"

#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace presentation::slideshow;
using platform::TClientDataSet;

namespace {

// Gives each test three empty tables with their files in a folder of its own. The tests change the
// tables through the builder's functions and then look both at the open table and at its file,
// because some functions save at once and others leave that to the caller.
class ShowBuilder : public ::testing::Test {
protected:
    ShowBuilder()
    {
        // The table files lie in this subfolder, so it has to exist before the tables are created.
        QDir(dir.path()).mkpath(catalogue::kShowFolder);
        catalogue::defineShowHeaderTable(headers);
        catalogue::defineSlideTable(slides);
        catalogue::defineSoundTable(sounds);
        // The pairs hold pointers, so the loop sets up the members themselves and not copies of
        // them.
        for (auto [t, file] : {std::pair{&headers, catalogue::kShowHeaderFile},
                               std::pair{&slides, catalogue::kSlideFile},
                               std::pair{&sounds, catalogue::kSoundFile}}) {
            t->SetFileName(catalogue::showFilePath(dir.path(), file));
            // Filtering is on from the start, with no filter text yet; a test only has to call
            // SetFilter() to narrow a table.
            t->SetFiltered(true);
            t->CreateDataSet();
        }
        headers.SetIndexFieldNames(catalogue::kShowHeaderIndex);
        slides.SetIndexFieldNames(catalogue::kSlideIndex);
        sounds.SetIndexFieldNames(catalogue::kSoundIndex);
    }

    QString file(const char* name) const { return catalogue::showFilePath(dir.path(), name); }

    // A picture of one colour, so that a single pixel tells which picture a row holds. RGB32 is
    // opaque, which lets the pixel compare equal to QColor::rgb().
    static QImage picture(QColor c, QSize size = {30, 20})
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }

    qmtest::DataFolder dir;
    TClientDataSet headers, slides, sounds;
    // Fixed times that differ in day, hour, minute and second, so their stamps differ and no test
    // depends on the clock.
    const QDateTime t1{QDate(2026, 3, 5), QTime(14, 7, 9)};
    const QDateTime t2{QDate(2026, 3, 6), QTime(9, 1, 2)};
};

// Asks the sqlite3 program about a table file, which shows what has been saved and not what the
// open table holds in memory. The program must be installed. The check is an EXPECT because a
// gtest ASSERT cannot be used in a function that returns a value.
QString sqlite3(const QString& file, const QString& sql)
{
    QByteArray out;
    EXPECT_EQ(qmtest::runProgram(QStringLiteral("sqlite3"), {file, sql}, &out), 0) << out.data();
    return QString::fromUtf8(out).trimmed();
}

ShowHeader named(const QString& name, const QString& description = {})
{
    ShowHeader h;
    h.name = name;
    h.description = description;
    return h;
}

} // namespace

TEST_F(ShowBuilder, OnePathTwiceIsOneRowWithTheSecondAddsValues)
{
    const StoredRow first =
        storeSlide(slides, "Show", "/p/a.jpg", {" 5", "FadeTransition"}, picture(Qt::red), t1);
    const StoredRow second =
        storeSlide(slides, "Show", "/p/a.jpg", {"10", "SwirlTransition"}, picture(Qt::blue), t2);
    EXPECT_FALSE(first.updated);
    EXPECT_TRUE(second.updated);
    // The second add finds the row by show and path and overwrites it, so an ID kept from the
    // first add stays valid.
    EXPECT_EQ(first.id, second.id);
    EXPECT_EQ(sqlite3(file(catalogue::kSlideFile), "SELECT count(*) FROM data"),
              "1"); // saved at once
    // A second table opened on the same file reads the saved values, independently of the open
    // one.
    TClientDataSet back;
    catalogue::defineSlideTable(back);
    back.SetFileName(file(catalogue::kSlideFile));
    back.Open();
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName("TranTime").AsString(), "10");
    EXPECT_EQ(back.FieldByName("TranEffect").AsString(), "SwirlTransition");
    EXPECT_EQ(back.FieldByName("Type").AsString(), "jpg");
    EXPECT_EQ(back.FieldByName("Image").AsImage().pixel(0, 0), QColor(Qt::blue).rgb());
    EXPECT_EQ(back.FieldByName("LastUpdated").AsString(), showStamp(t2));
    // The same path in another show is another slide.
    storeSlide(slides, "Other", "/p/a.jpg", {" 5", ""}, picture(Qt::red), t1);
    EXPECT_EQ(slides.RecordCount(), 2);
}

TEST_F(ShowBuilder, SoundsAreOneRowPerShowAndPathWithTheirType)
{
    storeSound(sounds, "Show", "/m/song.MP3", t1);
    const StoredRow again = storeSound(sounds, "Show", "/m/song.MP3", t2);
    EXPECT_TRUE(again.updated);
    ASSERT_EQ(sounds.RecordCount(), 1);
    // The type is the extension in lower case, while the path keeps its MP3.
    EXPECT_EQ(sounds.FieldByName("Type").AsString(), "mp3");
    EXPECT_EQ(sounds.FieldByName("LastUpdated").AsString(), showStamp(t2));
    EXPECT_EQ(sqlite3(file(catalogue::kSoundFile), "SELECT count(*) FROM data"), "1");
}

TEST_F(ShowBuilder, StampsAreTheLocalesDateAndTimeAndFitTheirFields)
{
    const QString stamp = showStamp(t1);
    EXPECT_FALSE(stamp.isEmpty());
    // LastUpdated is the narrower of the two stamp fields with 25 characters; DateCreated holds
    // 26.
    EXPECT_LE(stamp.size(), 25);
    EXPECT_NE(stamp, showStamp(t2));
}

// A chosen slide stored again keeps its picture, whatever happened to its file.
TEST_F(ShowBuilder, ReSavingASlideKeepsItsPictureAndTakesTimeAndEffect)
{
    const StoredRow row =
        storeSlide(slides, "Show", "/gone/a.jpg", {" 5", ""}, picture(Qt::green), t1);
    // A second slide with another picture would give a change to the wrong row away.
    storeSlide(slides, "Show", "/gone/b.jpg", {" 5", ""}, picture(Qt::red), t1);
    // restoreSlide() gets an ID and no picture or path, so it cannot read the file again; the
    // green picture has to come from the row itself.
    ASSERT_TRUE(restoreSlide(slides, row.id, {"25", "BlindTransition"}, t2));
    ASSERT_TRUE(slides.Locate("ID", row.id));
    EXPECT_EQ(slides.FieldByName("TranTime").AsString(), "25");
    EXPECT_EQ(slides.FieldByName("TranEffect").AsString(), "BlindTransition");
    EXPECT_EQ(slides.FieldByName("Image").AsImage().pixel(0, 0), QColor(Qt::green).rgb());
    EXPECT_EQ(sqlite3(file(catalogue::kSlideFile), "SELECT count(*) FROM data"), "2");
    // An ID without a row is refused and adds nothing; 0 belongs to no row, as numbering starts at
    // 1.
    EXPECT_FALSE(restoreSlide(slides, 999, {"3", ""}, t2));
    EXPECT_FALSE(restoreSlide(slides, 0, {"3", ""}, t2));
}

// A click changes the slide of that ID only and is not saved.
TEST_F(ShowBuilder, AFieldChangeGoesToTheSlideOfItsIdUnsaved)
{
    const StoredRow a = storeSlide(slides, "Show", "/p/a.jpg", {" 5", ""}, picture(Qt::red), t1);
    storeSlide(slides, "Show", "/p/b.jpg", {" 5", ""}, picture(Qt::red), t1);
    slides.Last(); // the current row is another slide
    ASSERT_TRUE(setSlideField(slides, a.id, "TranEffect", "WaveTransition"));
    // The call moves the table to the changed row, so a caller must not expect its former current
    // row afterwards.
    EXPECT_EQ(slides.FieldByName("Path").AsString(), "/p/a.jpg");
    ASSERT_TRUE(slides.Locate("Path", "/p/b.jpg"));
    EXPECT_EQ(slides.FieldByName("TranEffect").AsString(), "");
    TClientDataSet onDisk; // the file is as last saved
    catalogue::defineSlideTable(onDisk);
    onDisk.SetFileName(file(catalogue::kSlideFile));
    onDisk.Open();
    ASSERT_TRUE(onDisk.Locate("ID", a.id));
    EXPECT_EQ(onDisk.FieldByName("TranEffect").AsString(), "");
    EXPECT_FALSE(setSlideField(slides, 4242, "TranEffect", "WaveTransition"));
}

TEST_F(ShowBuilder, HeadersAreWrittenByPositionAndReadBack)
{
    struct Case {
        int step, shape;
    };
    // The same name is saved three times with other values, so the second and third round must
    // overwrite the header of the first.
    for (const Case c : {Case{2, 4}, Case{0, 0}, Case{3, kPlaneShape}}) {
        ShowHeader h;
        h.name = "Summer's End";
        h.description = "Beach";
        h.pcntScreen = c.step;
        // Opaque colours lie above 2147483647, the largest signed 32-bit number, so they come back
        // right only if stored wider than that.
        h.backColor = 0xff102030;
        h.innFrmClr = 0x80ffffff;
        h.outFrmClr = 0xffff0000;
        h.innFrmSiz = 2;
        h.outFrmSiz = 4;
        h.geomDisp = c.shape;
        h.strtchPhoto = true;
        saveShowHeader(headers, h, t1);
        ASSERT_EQ(headers.RecordCount(), 1) << "one header per name";
        const ShowHeader back = readShowHeader(headers);
        EXPECT_EQ(back.name, h.name);
        EXPECT_EQ(back.pcntScreen, c.step);
        EXPECT_EQ(back.geomDisp, c.shape);
        EXPECT_EQ(back.innFrmClr, h.innFrmClr);
        EXPECT_EQ(back.outFrmSiz, 4);
        EXPECT_TRUE(back.strtchPhoto);
        // Field 3 is IconPath, which the header leaves empty; field 12 is DateCreated.
        EXPECT_EQ(headers.Fields(3).AsString(), "");
        EXPECT_EQ(headers.Fields(12).AsString(), showStamp(t1));
    }
    EXPECT_EQ(sqlite3(file(catalogue::kShowHeaderFile), "SELECT count(*) FROM data"), "1");
}

// Saving a show whose header exists finds it even while the headers show another show only.
TEST_F(ShowBuilder, AHeaderIsFoundWhateverTheFilter)
{
    saveShowHeader(headers, named("A"), t1);
    saveShowHeader(headers, named("B"), t1);
    headers.SetFilter(catalogue::showFilter("A"));
    // With the filter on A, the row of B is hidden. A search that obeyed the filter would miss it
    // and add a second B.
    saveShowHeader(headers, named("B", "again"), t2);
    EXPECT_EQ(showNames(headers), (QStringList{"A", "B"}));
    ASSERT_TRUE(headers.Locate("Name", "B"));
    EXPECT_EQ(headers.FieldByName("Description").AsString(), "again");
}

TEST_F(ShowBuilder, DeletingAShowTakesItsRowsOnlyAndSavesAllThree)
{
    // Put between quotes as it stands, this name would make the filter [Name] = 'x' OR 'a'='a',
    // which is true for every row and would delete all shows.
    const QString tricky = "x' OR 'a'='a";
    for (const QString& show : {QString("Summer's End"), tricky, QString("a")}) {
        saveShowHeader(headers, named(show), t1);
        storeSlide(slides, show, "/p/1.jpg", {" 5", ""}, picture(Qt::red), t1);
        storeSlide(slides, show, "/p/2.jpg", {" 5", ""}, picture(Qt::red), t1);
        storeSound(sounds, show, "/m/1.mp3", t1);
    }
    // The slides show another show than the one being deleted, so the deletion must reach rows
    // that the filter hides and then put the filter back.
    slides.SetFilter(catalogue::showFilter("a"));
    deleteShow(headers, slides, sounds, tricky);
    EXPECT_EQ(slides.Filter(), catalogue::showFilter("a")) << "the filter stays";
    slides.SetFilter({});
    // The names come sorted without regard to case; by character code "S" would stand before "a".
    EXPECT_EQ(showNames(headers), (QStringList{"a", "Summer's End"}));
    // Three shows with two slides and one sound each, less the deleted one, leave 4 slides and 2
    // sounds.
    EXPECT_EQ(slides.RecordCount(), 4);
    EXPECT_EQ(sounds.RecordCount(), 2);
    for (auto [f, rows] :
         {std::pair{catalogue::kShowHeaderFile, "2"}, std::pair{catalogue::kSlideFile, "4"},
          std::pair{catalogue::kSoundFile, "2"}})
        EXPECT_EQ(sqlite3(file(f), "SELECT count(*) FROM data"), rows) << f;
    deleteShow(headers, slides, sounds, "Summer's End");
    EXPECT_EQ(showNames(headers), QStringList{"a"});
    EXPECT_EQ(slides.RecordCount(), 2);
}

TEST_F(ShowBuilder, DeletingOneRowByIdIsNotSaved)
{
    const StoredRow a = storeSlide(slides, "S", "/p/a.jpg", {" 5", ""}, picture(Qt::red), t1);
    const StoredRow s = storeSound(sounds, "S", "/m/a.mp3", t1);
    // Equal IDs make the next check meaningful: a deletion that went to the wrong table would find
    // a row there too.
    EXPECT_EQ(a.id, s.id); // the two tables number their rows alike
    ASSERT_TRUE(deleteRowById(slides, a.id));
    EXPECT_EQ(slides.RecordCount(), 0);
    EXPECT_EQ(sounds.RecordCount(), 1);
    // The row is gone from the open table only; the file still has it from storeSlide(), which
    // saves at once.
    EXPECT_EQ(sqlite3(file(catalogue::kSlideFile), "SELECT count(*) FROM data"), "1");
    EXPECT_FALSE(deleteRowById(slides, a.id));
}
