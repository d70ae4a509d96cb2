/*
 * Checks that an edited picture is written into the table row with a given ID and reaches the
 * table's file. Each test builds a small table, saves it, calls writePictureToRecord and then
 * reads the file through a second, separate table. The results therefore speak for what is on disk
 * and not just for what the first table holds in memory.
 */
#include "presentation/editor/WriteBack.h"
#include "support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace presentation::editor;
using platform::FieldType;
using platform::TClientDataSet;

namespace {

// The writing table and the reading table both get their fields here, so their layouts cannot
// drift apart.
void define(TClientDataSet& t)
{
    t.AddFieldDef("ID", FieldType::AutoInc);
    t.AddFieldDef("Name", FieldType::String, 50);
    t.AddFieldDef("Image", FieldType::Graphic);
}

// Leaves the cursor on the new row, which is why the ID can be read back after Post. The field is
// AutoInc, so callers use the returned value and do not assume one.
int addRow(TClientDataSet& t, const char* name, QColor colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    t.Append();
    t.FieldByName("Name").SetAsString(name);
    t.FieldByName("Image").SetAsImage(img);
    t.Post();
    return t.FieldByName("ID").AsInteger();
}

// Opens the file afresh, so a change that was posted but not saved would not show. An ID that is
// not found gives a null picture.
QImage storedOf(const QString& file, int id)
{
    TClientDataSet t;
    define(t);
    t.SetFileName(file);
    t.Open();
    if (!t.Locate("ID", id))
        return {};
    return t.FieldByName("Image").AsImage();
}

} // namespace

TEST(WriteBack, TheRowOfTheIdIsWrittenAndSavedToItsFile)
{
    qmtest::DataFolder data;
    const QString file = data.file("MediaD.cds");
    TClientDataSet t;
    define(t);
    t.SetFileName(file);
    t.CreateDataSet();
    const int first = addRow(t, "first", Qt::red);
    const int second = addRow(t, "second", Qt::green);
    t.SaveToFile();

    QImage edited(8, 8, QImage::Format_RGB32);
    edited.fill(Qt::blue);
    EXPECT_TRUE(writePictureToRecord(t, first, edited));
    EXPECT_EQ(storedOf(file, first).pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(storedOf(file, second).pixel(1, 1), qRgb(0, 255, 0));

    // An unknown ID writes nothing.
    EXPECT_FALSE(writePictureToRecord(t, 9999, edited));
    EXPECT_EQ(storedOf(file, second).pixel(1, 1), qRgb(0, 255, 0));

    // A wide picture is stored reduced, as added pictures are.
    QImage wide(3000, 1500, QImage::Format_RGB32);
    wide.fill(Qt::yellow);
    EXPECT_TRUE(writePictureToRecord(t, second, wide));
    // The longer side comes down to 1024 and the other follows in proportion: 1500 * 1024 / 3000 =
    // 512.
    EXPECT_EQ(storedOf(file, second).size(), QSize(1024, 512));

    // A closed table writes nothing.
    t.Close();
    EXPECT_FALSE(writePictureToRecord(t, first, wide));
    // The size is proof enough here: had the wide picture been written, this row would now be 1024
    // x 512.
    EXPECT_EQ(storedOf(file, first).size(), QSize(8, 8));
}

// Another user's filter hides the row and its cursor is elsewhere: the row is written all the
// same, and that filter and cursor are as they were.
TEST(WriteBack, AHiddenRowIsWrittenAndTheFilterAndCursorStay)
{
    qmtest::DataFolder data;
    const QString file = data.file("MediaD.cds");
    TClientDataSet t;
    define(t);
    t.SetFileName(file);
    t.CreateDataSet();
    const int hidden = addRow(t, "hidden", Qt::red);
    addRow(t, "shown", Qt::green);
    const int cursor = addRow(t, "shown", Qt::green);
    t.SaveToFile();
    const QString filter = QStringLiteral("[Name] = 'shown'");
    t.SetFilter(filter);
    t.SetFiltered(true);
    // Last stops on the third row, while the row to be written is the first and is hidden by the
    // filter.
    t.Last();

    QImage edited(8, 8, QImage::Format_RGB32);
    edited.fill(Qt::blue);
    EXPECT_TRUE(writePictureToRecord(t, hidden, edited));
    EXPECT_EQ(storedOf(file, hidden).pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(t.Filter(), filter);
    EXPECT_TRUE(t.Filtered());
    EXPECT_EQ(t.RecordCount(), 2);
    // Both visible rows have the same name and colour, so only the ID can tell whether the cursor
    // came back to the right one.
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), cursor);
}
