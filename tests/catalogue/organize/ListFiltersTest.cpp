/*
 * Checks the text helpers behind the lists and file dialogs: filter expressions for the item
 * table, label and pattern pairs for dialogs, and file names cut from paths. List filters are also
 * run against a real table, because a well-formed string alone does not prove that it selects the
 * right rows.
 */
#include "catalogue/organize/ListFilters.h"

#include "catalogue/files/FileKinds.h"
#include "support/TestSupport.h"

#include "OrganizeTestSupport.h"

#include <gtest/gtest.h>

using namespace catalogue::organize;

TEST(ListFilter, QuotesAreDoubledAndTheFilterShowsExactlyThatList)
{
    EXPECT_EQ(listFilter("Photo Album 1"), "[MediaList] = 'Photo Album 1'");
    EXPECT_EQ(listFilter("Kids' Party"), "[MediaList] = 'Kids'' Party'");
    EXPECT_EQ(kindFilter("P"), "[RecordType] = 'P'");

    qmtest::DataFolder dir;
    platform::TClientDataSet t;
    orgtest::openItems(t, dir.file("MediaD.cds"));
    // Names that would break or widen an unquoted expression. With its quotes doubled, "a' OR 'x'
    // = 'x" stays one literal and matches its own row instead of all of them. The empty name must
    // match just the row with an empty list.
    const QString lists[] = {"Kids' Party", "Kids", "BACK", "'", "a' OR 'x' = 'x", ""};
    for (const QString& l : lists)
        orgtest::addItem(t, l, "P", "/p/" + l + ".jpg");
    t.SetFiltered(true);
    for (const QString& l : lists) {
        t.SetFilter(listFilter(l));
        ASSERT_EQ(t.RecordCount(), 1) << l.toStdString();
        EXPECT_EQ(t.FieldByName("MediaList").AsString(), l);
    }
}

TEST(OpenDialogFilter, PairsByTheListKindEachEndingInABar)
{
    const auto& k = catalogue::fileKindTables();
    // Builds the expected text from the shared tables for an inclusive index range, with a bar
    // after each label and each pattern.
    auto pairs = [&](int first, int last) {
        QString s;
        for (int i = first; i <= last; ++i)
            s += k.FILELABEL_ARR[i] + "|" + k.FILEFILTR_ARR[i] + "|";
        return s;
    };
    struct Case {
        const char* listType;
        QString filter;
    };
    // List types are matched exactly: "photo" in lower case gives an empty filter, as an unknown
    // type does.
    const Case cases[] = {
        {"Photo", pairs(0, 8)},
        {"Video", pairs(11, 12)},
        {"Music", pairs(9, 10)},
        {"Texts", pairs(13, 14)},
        {"Xyz", ""},
        {"", ""},
        {"photo", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openDialogFilter(c.listType), c.filter) << c.listType;
    EXPECT_TRUE(openDialogFilter("Video").startsWith("Video Files|*.AVI"));
    EXPECT_TRUE(openDialogFilter("Music").startsWith("Wave Files|*.WAV|Music Files|"));

    QString all = pairs(0, 17);
    // The item dialogs carry no closing bar, unlike openDialogFilter, so the last character is
    // removed.
    all.chop(1);
    EXPECT_EQ(itemFileDialogFilter(), all);
    EXPECT_TRUE(itemFileDialogFilter().endsWith("All Files|*.*"));
    QString pictures = pairs(0, 8);
    pictures.chop(1);
    EXPECT_EQ(itemIconDialogFilter(), pictures);
}

TEST(FileNames, AfterTheLastDelimiterTrimmedOfBlanksAndControls)
{
    struct Case {
        const char* path;
        const char* added; // empty without a delimiter after the first character
        const char* shown; // the whole path without a delimiter
    };
    // The two functions differ when the only delimiter is the first character: "/beach.jpg" gives
    // an empty added name but is shown as "beach.jpg". Blanks and control characters are trimmed
    // from both ends.
    const Case cases[] = {
        {"/home/u/beach.jpg", "beach.jpg", "beach.jpg"},
        {"/home/u/beach.jpg ", "beach.jpg", "beach.jpg"},
        {"/home/u/ \tbeach.jpg\r\n", "beach.jpg", "beach.jpg"},
        {"beach.jpg", "", "beach.jpg"},
        {"/beach.jpg", "", "beach.jpg"},
        {"a/beach.jpg", "beach.jpg", "beach.jpg"},
        {"/home/u/", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addedFileName(c.path, '/'), c.added) << c.path;
        EXPECT_EQ(shownFileName(c.path, '/'), c.shown) << c.path;
    }
}
