/*
 * Checks the date text made by FlopDate, the field layout of the media item table after a trip
 * through its file, and the mapping between media kinds and their letters. The table test writes
 * fields by name and reads them by position, so a moved field shows up.
 */
#include "catalogue/tables/MediaTables.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace catalogue;

TEST(FlopDate, DigitsWithoutLeadingZerosForTheTime)
{
    struct Case {
        QDateTime when;
        const char* text;
    };
    // Month and day keep two digits, while hour, minute and second are not padded: 14:07:09 ends
    // in "1479" and midnight in "000". The year is not padded either, so 999 stays three digits.
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "202403051479"},
        {QDateTime(QDate(2025, 1, 1), QTime(9, 5, 3)), "20250101953"},
        {QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0)), "20241231000"},
        {QDateTime(QDate(999, 10, 10), QTime(23, 59, 59)), "999101023"
                                                           "5959"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlopDate(c.when).toStdString(), c.text) << c.when.toString().toStdString();
}

TEST(MediaTables, ItemLayoutKeepsPositionsThroughItsFile)
{
    qmtest::DataFolder dir;
    const QString path = dir.file(kMediaDFile);
    {
        platform::TClientDataSet t;
        defineMediaItemTable(t);
        t.SetFileName(path);
        t.CreateDataSet();
        t.Append();
        t.FieldByName("MediaList").SetAsString("Summer's End");
        t.FieldByName("RecordType").SetAsString("P");
        t.FieldByName("Path").SetAsString("/home/u/a.jpg");
        t.Post();
        t.Close();
    }
    // A second object reads the file back, so nothing is left over from the one that wrote it.
    platform::TClientDataSet t;
    defineMediaItemTable(t);
    t.SetFileName(path);
    t.Open();
    t.SetIndexFieldNames(kMediaDIndex);
    ASSERT_EQ(t.FieldCount(), 15);
    const char* names[] = {"ID",         "MediaList",   "RecordType", "Name",  "Description",
                           "Path",       "IconPath",    "Priority",   "Group", "Type",
                           "SearchWord", "SearchWord2", "Comments",   "Image", "LastUpdated"};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(t.Fields(i).FieldName().toStdString(), names[i]);
    EXPECT_EQ(t.Fields(5).AsString(), "/home/u/a.jpg");
    // The test never sets ID; the table numbers the first row 1 itself.
    EXPECT_EQ(t.Fields(0).AsInteger(), 1);
    EXPECT_TRUE(t.Fields(13).IsNull());
}

TEST(MediaKind, LettersAndKindWords)
{
    EXPECT_EQ(mediaKindLetter(MediaKind::Video), "V");
    // A whole word works as well as a letter, and an unknown letter such as "x" falls back to
    // Photo.
    EXPECT_EQ(mediaKindFromLetter("Music"), MediaKind::Music);
    EXPECT_EQ(mediaKindFromLetter("T"), MediaKind::Text);
    EXPECT_EQ(mediaKindFromLetter("x"), MediaKind::Photo);
}
