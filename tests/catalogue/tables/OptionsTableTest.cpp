#include "catalogue/tables/OptionsTable.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace catalogue;

namespace {

OptionsRecord sampleRecord()
{
    OptionsRecord r;
    r.styleName = "Blue";
    r.startFolder = "/home/u/Pictures";
    r.downloadFolder = "";
    r.transitionSeconds = 0;
    r.ipUserName = "Ann";
    r.autoFillTo = true;
    r.fromEmail = "ann@example.org";
    r.toEmail[0] = "bob@example.org";
    r.toEmail[9] = "zoe@example.org";
    r.noQuickStart = true;
    r.displayIcons = false;
    r.numEmails = 10;
    r.colours = {storedColour(0xFF696969), storedColour(0xFF7FFFD4), storedColour(0xFFDEB887),
                 storedColour(0xFF9400D3), storedColour(0xFFFF0000), storedColour(0xFF9932CC),
                 storedColour(0xFFFF7F50)};
    r.useImagePath = false;
    r.encrypt = true;
    r.autoDisplayEdit = false;
    r.saveDialogFromDisk = true;
    r.counters = {1, 2, 3, 32000, 100};
    r.lastUpdated = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    return r;
}

} // namespace

TEST(OptionsTable, FortyThreeFieldsInTheirStoredOrder)
{
    platform::TClientDataSet t;
    defineOptionsTable(t);
    ASSERT_EQ(t.FieldDefs().size(), 43u);
    const std::pair<int, const char*> probes[] = {{0, "ID"},
                                                  {1, "StyleName"},
                                                  {8, "ToEMailAddr1"},
                                                  {17, "ToEMailAddr10"},
                                                  {18, "availspothere"},
                                                  {22, "WinWidth"},
                                                  {26, "FldrColor"},
                                                  {32, "DatabaseColor"},
                                                  {36, "SavImgDisk"},
                                                  {41, "SLSContr"},
                                                  {42, "LastUpDated"}};
    for (auto [pos, name] : probes)
        EXPECT_EQ(t.FieldDefs()[pos].Name.toStdString(), name) << pos;
}

TEST(OptionsTable, RecordRoundTripKeepsNullBoundsAndNonNegativeColours)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("Options.cds");
    {
        platform::TClientDataSet t;
        defineOptionsTable(t);
        t.SetFileName(path);
        t.CreateDataSet();
        t.Append();
        writeOptionsRecord(t, sampleRecord());
        t.Post();
        t.SaveToFile();
        t.Close();
    }
    platform::TClientDataSet t;
    defineOptionsTable(t);
    t.SetFileName(path);
    t.Open();
    t.First();
    EXPECT_EQ(t.Fields(opt::FldrColor).AsLargeInt(), 4285098345LL);
    EXPECT_EQ(t.Fields(opt::availspothere).AsInteger(), 0);
    for (int pos = opt::WinLeft; pos <= opt::WinWidth; ++pos)
        EXPECT_TRUE(t.Fields(pos).IsNull()) << pos;

    const OptionsRecord r = readOptionsRecord(t);
    const OptionsRecord s = sampleRecord();
    EXPECT_EQ(r.styleName, s.styleName);
    EXPECT_EQ(r.startFolder, s.startFolder);
    EXPECT_EQ(r.downloadFolder, QString(""));
    EXPECT_EQ(r.transitionSeconds, 0);
    EXPECT_EQ(r.toEmail[0], s.toEmail[0]);
    EXPECT_FALSE(r.toEmail[1].has_value());
    EXPECT_EQ(r.toEmail[9], s.toEmail[9]);
    EXPECT_EQ(r.colours, s.colours);
    EXPECT_EQ(r.counters, s.counters);
    EXPECT_EQ(r.encrypt, true);
    EXPECT_EQ(r.lastUpdated, s.lastUpdated);
    EXPECT_FALSE(r.winLeft.has_value());
}

TEST(OptionsTable, BoundsWriteTouchesOnlyBoundsAndCounters)
{
    platform::TClientDataSet t;
    defineOptionsTable(t);
    t.CreateDataSet();
    t.Append();
    writeOptionsRecord(t, sampleRecord());
    t.Post();
    t.Edit();
    OptionsRecord b;
    b.winLeft = -20;
    b.winTop = 40;
    b.winHeight = 670;
    b.winWidth = 1298;
    b.counters = {7, 8, 9, 10, 11};
    writeBoundsAndCounters(t, b);
    t.Post();
    const OptionsRecord r = readOptionsRecord(t);
    EXPECT_EQ(r.winLeft, -20);
    EXPECT_EQ(r.winWidth, 1298);
    EXPECT_EQ(r.counters[4], 11);
    EXPECT_EQ(r.styleName, QString("Blue"));
}
