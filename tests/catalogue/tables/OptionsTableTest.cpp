/*
 * Checks the field definitions of the options table without creating a data set. Other code
 * reaches these fields by number, so a field inserted or moved would shift every one after it.
 */
#include "catalogue/tables/OptionsTable.h"

#include <gtest/gtest.h>

using namespace catalogue;

TEST(OptionsTable, FortyThreeFieldsInTheirStoredOrder)
{
    platform::TClientDataSet t;
    defineOptionsTable(t);
    // Fatal, so that the probes below never index past the end.
    ASSERT_EQ(t.FieldDefs().size(), 43u);
    // Samples both ends and the edges of runs, such as 8 to 17 for the ten addresses, where a
    // shift shows first.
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
