/*
 * Drives a header table through the steps of its window: Append creates a header with numbered
 * default texts, applyKindChange renames it for another kind, and saveHeaderTable writes the table
 * or drops a new header that still holds its defaults. HeaderWindow ties these together by keeping
 * the defaults of the latest Append and the per-kind counters that the functions advance. The row
 * count is often read from disk, since dropping a header matters most there.
 */
#include "catalogue/organize/HeaderLogic.h"

#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace catalogue::organize;
using platform::TClientDataSet;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 7, 9));

// The header window's table as the window wires it.
struct HeaderWindow {
    explicit HeaderWindow(const QString& path)
    {
        defineMediaHeaderTable(t);
        t.SetFileName(path);
        // Opens an existing file and creates an empty one otherwise, so a test can start in a
        // fresh folder.
        if (QFileInfo::exists(path))
            t.Open();
        else
            t.CreateDataSet();
        // Append fires this handler, which fills the new record, remembers the written texts and
        // takes a number from the photo counter. It captures this, so the object has to stay where
        // it was built.
        t.OnNewRecord = [this](TClientDataSet& d) {
            defaults = writeNewHeaderDefaults(d, photo, kNow);
        };
    }
    // Reads the file with a separate table, so records that exist only in the memory of t are not
    // counted.
    int rowsOnDisk() const
    {
        TClientDataSet disk;
        defineMediaHeaderTable(disk);
        disk.SetFileName(t.FileName());
        disk.Open();
        return disk.RecordCount();
    }
    TClientDataSet t;
    // Empty until the first Append. saveHeaderTable compares the record with it to recognise an
    // untouched new header.
    std::optional<HeaderFields> defaults;
    // The starting values differ, so a name such as "Video List 7" shows which counter supplied
    // its number.
    qint64 photo = 0, video = 7, music = 3, text = 1;
};

} // namespace

TEST(HeaderKinds, TableOfButtonsLettersPrefixesAndCounters)
{
    const auto& k = listKindTable();
    const char* expected[][4] = {{"RDALBM", "P", "Photo Album ", "PHOTOALMB_CTR"},
                                 {"RDVIDEO", "V", "Video List ", "VIDEOLIST_CTR"},
                                 {"RDMUSIC", "M", "Music List ", "MUSICLIST_CTR"},
                                 {"RDTEXT", "T", "Text List ", "TEXTLIST_CTR"}};
    // The expected rows stand in the order of the kind table and must cover each of its entries,
    // because the index is shared.
    for (size_t i = 0; i < k.size(); ++i) {
        EXPECT_STREQ(k[i].button, expected[i][0]);
        EXPECT_EQ(mediaKindLetter(k[i].kind), expected[i][1]);
        EXPECT_STREQ(k[i].prefix, expected[i][2]);
        EXPECT_STREQ(k[i].counter, expected[i][3]);
    }
    EXPECT_EQ(headerFieldsFor(MediaKind::Text, 12),
              (HeaderFields{"T", "Text List 12", "Text List 12 Description"}));
}

TEST(HeaderWindowLogic, NewThenCloseAtOnceDropsTheHeaderButTheCounterAdvanced)
{
    qmtest::DataFolder dir;
    HeaderWindow w(dir.file("MediaH.cds"));
    w.t.Append();
    EXPECT_EQ(w.t.FieldByName("MediaList").AsString(), "Photo Album 0"); // first run: 0
    EXPECT_EQ(w.t.FieldByName("MediaListDesc").AsString(), "Photo Album 0 Description");
    EXPECT_EQ(w.t.FieldByName("MediaType").AsString(), "P");
    EXPECT_EQ(w.t.FieldByName("DateCreated").AsDateTime(), kNow);
    EXPECT_EQ(w.photo, 1);
    // Called while the new record is still being inserted. The record equals its defaults and is
    // dropped, but the number it took is not given back: the counter stays at 1.
    saveHeaderTable(w.t, w.defaults);
    EXPECT_EQ(w.t.RecordCount(), 0);
    EXPECT_EQ(w.rowsOnDisk(), 0);
    EXPECT_EQ(w.photo, 1);
}

TEST(HeaderWindowLogic, TypedDefaultsCountAsUnchangedAnyOtherTextIsKept)
{
    struct Case {
        const char* typedName;
        int kept;
    };
    // The comparison is exact. Retyping the default text counts as unchanged, while one trailing
    // blank is enough to keep the header.
    const Case cases[] = {{"Photo Album 0", 0}, {"Holidays", 1}, {"Photo Album 0 ", 1}};
    for (const Case& c : cases) {
        qmtest::DataFolder dir;
        HeaderWindow w(dir.file("MediaH.cds"));
        w.t.Append();
        w.t.FieldByName("MediaList").SetAsString(c.typedName);
        saveHeaderTable(w.t, w.defaults);
        EXPECT_EQ(w.rowsOnDisk(), c.kept) << c.typedName;
    }
}

TEST(HeaderWindowLogic, NewThenVideoRenamesByTheVideoCounterAndBothCountersAdvance)
{
    qmtest::DataFolder dir;
    HeaderWindow w(dir.file("MediaH.cds"));
    w.photo = 4;
    w.t.Append();
    // The number is used first and advanced afterwards: with video at 7 the name becomes "Video
    // List 7" and the counter 8. The photo number 4 taken by Append stays used up.
    applyKindChange(w.t, MediaKind::Video, w.video);
    EXPECT_EQ(w.photo, 5);
    EXPECT_EQ(w.video, 8);
    EXPECT_EQ(w.t.FieldByName("MediaType").AsString(), "V");
    EXPECT_EQ(w.t.FieldByName("MediaList").AsString(), "Video List 7");
    EXPECT_EQ(w.t.FieldByName("MediaListDesc").AsString(), "Video List 7 Description");
    // Back to an album: a new number, so the record no longer holds the defaults.
    applyKindChange(w.t, MediaKind::Photo, w.photo);
    EXPECT_EQ(w.t.FieldByName("MediaList").AsString(), "Photo Album 5");
    // The name is now "Photo Album 5" while the remembered default is "Photo Album 4", so saving
    // keeps the record.
    EXPECT_FALSE(isUnchangedNewHeader(w.t, w.defaults));
    saveHeaderTable(w.t, w.defaults);
    EXPECT_EQ(w.rowsOnDisk(), 1);
    EXPECT_EQ(w.photo, 6);

    // The next New is a photo album again, whatever kind was ticked last.
    w.t.Append();
    EXPECT_EQ(w.t.FieldByName("MediaList").AsString(), "Photo Album 6");
    w.t.Cancel();
}

TEST(HeaderWindowLogic, KindChangeOutsideEditingIsRefusedAndCountsNothing)
{
    qmtest::DataFolder dir;
    HeaderWindow w(dir.file("MediaH.cds"));
    w.t.Append();
    w.t.FieldByName("MediaList").SetAsString("Mine");
    // Post ends the insert. The kind change must then fail before it takes a number, which is why
    // music is still 3 and the kind still "P".
    w.t.Post();
    EXPECT_THROW(applyKindChange(w.t, MediaKind::Music, w.music), platform::TableError);
    EXPECT_EQ(w.music, 3);
    EXPECT_EQ(w.t.FieldByName("MediaType").AsString(), "P");
}

TEST(HeaderWindowLogic, EditingAnExistingHeaderIsSavedAndTheDefaultsOfAnOldNewDoNotDropIt)
{
    qmtest::DataFolder dir;
    HeaderWindow w(dir.file("MediaH.cds"));
    w.t.Append();
    w.t.FieldByName("MediaList").SetAsString("Mine");
    saveHeaderTable(w.t, w.defaults);
    // An edit that writes back the very texts of the earlier defaults is still an edit.
    w.t.Edit();
    w.t.FieldByName("MediaList").SetAsString("Photo Album 0");
    // The row was saved before, so this is an edit and not an insert. Matching default texts may
    // drop a record only while it is new.
    saveHeaderTable(w.t, w.defaults);
    TClientDataSet disk;
    defineMediaHeaderTable(disk);
    disk.SetFileName(dir.file("MediaH.cds"));
    disk.Open();
    ASSERT_EQ(disk.RecordCount(), 1);
    EXPECT_EQ(disk.FieldByName("MediaList").AsString(), "Photo Album 0");
}
