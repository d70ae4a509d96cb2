/*
 * Exercises the item window's logic: choosing a kind, filling and stamping a new item, opening the
 * table at the right row, and attaching files and pictures. wireItemWindow supplies the two
 * handlers that give a new record its defaults and stamp a record at each Post. OpenItemTable then
 * shows the items of one kind and stops at the requested path, at the first item, or on a fresh
 * insert when the kind has none. Several tests use a second table on the same file, as the main
 * window and the item window do.
 */
#include "catalogue/organize/ItemLogic.h"

#include "catalogue/tables/MediaTables.h"
#include "support/TestSupport.h"

#include "OrganizeTestSupport.h"

#include <gtest/gtest.h>

using namespace catalogue;
using namespace catalogue::organize;
using platform::TClientDataSet;

TEST(ItemKind, LaterFlagsOverrideEarlierOnesAndNoFlagKeepsThePrevious)
{
    struct Case {
        bool image, video, music, text;
        const char* previous;
        const char* kind;
    };
    // Flags are weighed in the order image, video, music, text, and the last one set wins. Image,
    // music and text together give "T", whatever the previous kind was. With none set, "V" stays
    // "V".
    const Case cases[] = {
        {false, false, false, false, "V", "V"}, {true, false, false, false, "V", "P"},
        {false, true, false, false, "P", "V"},  {false, false, true, false, "P", "M"},
        {false, false, false, true, "P", "T"},  {true, true, false, false, "P", "V"},
        {true, false, true, true, "V", "T"},    {false, true, true, false, "T", "M"},
    };
    for (const Case& c : cases) {
        KindFlags f;
        f.IMAGEFILE_FLG = c.image, f.VIDEOFILE_FLG = c.video, f.MUSICFILE_FLG = c.music,
        f.TEXTFILE_FLG = c.text;
        f.MEDIAFILE_FLG = f.DOCUMENT_FLG = true; // flags the choice ignores
        EXPECT_EQ(chooseItemKind(f, c.previous), c.kind)
            << c.image << c.video << c.music << c.text << c.previous;
    }
}

TEST(ItemDefaults, PriorityListAndTheNewItemsGroupAndPriority)
{
    const QStringList expected = {"01 - Marked Delete",   "02 - Lowest Priority",
                                  "03 - Low Priority",    "04 - Will Keep",
                                  "05 - Medium Priority", "06-  Better than Average",
                                  "07 - Valuable",        "08 - Very Valuable",
                                  "09 - Important",       "10 - Very Important"};
    EXPECT_EQ(priorityList(), expected);
    // kNewItemPriority is an index into the list. The two blanks after "06-" belong to the stored
    // text, so tidying them would stop the text from matching.
    EXPECT_EQ(priorityList()[kNewItemPriority], "06-  Better than Average");

    const QStringList groups = {"Associates", "Church", "Family"};
    // An index outside the list falls back to the first group: -1 means no choice, and 3 is one
    // past the end of three names. An empty list gives an empty group.
    EXPECT_EQ(newItemGroup(groups, -1), "Associates");
    EXPECT_EQ(newItemGroup(groups, 2), "Family");
    EXPECT_EQ(newItemGroup(groups, 3), "Associates");
    EXPECT_EQ(newItemGroup({}, -1), "");
}

namespace {

// The item window's own table wired as the window wires it.
void wireItemWindow(TClientDataSet& t, const QString& group)
{
    // The group is captured by value, because the handler runs long after this function has
    // returned.
    t.OnNewRecord = [group](TClientDataSet& d) { writeNewItemDefaults(d, group); };
    // A fixed time with a one-digit hour, minute and second, so the format of the stamp can be
    // checked exactly.
    t.BeforePost = [](TClientDataSet& d) {
        stampItem(d, QDateTime(QDate(2025, 1, 1), QTime(9, 5, 3)));
    };
}

} // namespace

TEST(OpenItemTable, NoItemOfTheKindStartsANewItemWithTheDefaults)
{
    qmtest::DataFolder dir;
    // The first pass starts without a file and the second with one whose single item is of kind
    // "M". Asking for "P" must end in an insert both times.
    for (bool fileExists : {false, true}) {
        if (fileExists) {
            TClientDataSet main;
            orgtest::openItems(main, dir.file("MediaD.cds"));
            orgtest::addItem(main, "Songs", "M", "/m/a.mp3");
            main.Close();
        }
        TClientDataSet t;
        wireItemWindow(t, "Family");
        EXPECT_EQ(OpenItemTable(t, dir.file("MediaD.cds"), "P", "/p/x.jpg"),
                  ItemTablePosition::Appended);
        // The defaults sit in a record that has not been posted. This is what allows the Close
        // below to discard it.
        EXPECT_EQ(t.State(), platform::TDataSetState::dsInsert);
        EXPECT_EQ(t.FieldByName("Priority").AsString(), "06-  Better than Average");
        EXPECT_EQ(t.FieldByName("Group").AsString(), "Family");
        t.Close(); // the untouched new item is dropped
        EXPECT_TRUE(QFileInfo(dir.file("MediaD.cds")).isFile());
        TClientDataSet check;
        defineMediaItemTable(check);
        check.SetFileName(dir.file("MediaD.cds"));
        check.Open();
        // Read from disk: the second pass still finds its one music item, and neither pass has
        // left a blank photo item behind.
        EXPECT_EQ(check.RecordCount(), fileExists ? 1 : 0);
    }
}

TEST(OpenItemTable, PositionsAtTheKindAndPathOrAtTheFirstInKindPathOrder)
{
    qmtest::DataFolder dir;
    {
        TClientDataSet main;
        orgtest::openItems(main, dir.file("MediaD.cds"));
        orgtest::addItem(main, "B", "P", "/p/c.jpg");
        orgtest::addItem(main, "A", "P", "/p/b.jpg");
        orgtest::addItem(main, "A", "V", "/p/a.jpg");
        orgtest::addItem(main, "C", "P", "/p/b.jpg"); // same kind and path, added later
        orgtest::addItem(main, "A", "P", "/p/d.jpg");
        main.Close();
    }
    struct Case {
        const char* kind;
        const char* status;
        ItemTablePosition where;
        const char* list;
        const char* path;
        int shown;
    };
    // The four photos sort by path as b, b, c, d. A path that is missing, belongs to another kind
    // or differs in case leads to the first of them, and of the two equal b rows the one in list
    // "A" was added earlier and comes first. The last column counts the rows of the requested
    // kind, 4 photos or 1 video.
    const Case cases[] = {
        {"P", "/p/d.jpg", ItemTablePosition::AtItem, "A", "/p/d.jpg", 4},
        {"P", "/p/b.jpg", ItemTablePosition::AtItem, "A", "/p/b.jpg", 4},
        {"P", "/p/a.jpg", ItemTablePosition::AtFirst, "A", "/p/b.jpg", 4},
        {"P", "/P/D.JPG", ItemTablePosition::AtFirst, "A", "/p/b.jpg", 4},
        {"V", "/p/a.jpg", ItemTablePosition::AtItem, "A", "/p/a.jpg", 1},
    };
    TClientDataSet t; // reused like the window's one object
    wireItemWindow(t, "Family");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.status);
        // The table is still open from the previous case, so the call has to replace the kind and
        // position that were left behind.
        EXPECT_EQ(OpenItemTable(t, dir.file("MediaD.cds"), c.kind, c.status), c.where);
        EXPECT_EQ(t.RecordCount(), c.shown);
        EXPECT_EQ(t.FieldByName("MediaList").AsString(), c.list);
        EXPECT_EQ(t.FieldByName("Path").AsString(), c.path);
    }
    // A tile click moves the open window; an unknown path leaves it where it is.
    EXPECT_TRUE(locateItem(t, "V", "/p/a.jpg"));
    // This path exists as a video only. The search needs both kind and path to match, and a miss
    // must not move the cursor.
    EXPECT_FALSE(locateItem(t, "P", "/p/a.jpg"));
    EXPECT_EQ(t.FieldByName("Path").AsString(), "/p/a.jpg");
}

TEST(ItemWindowLogic, EditsSurviveTheMainWindowsReopenAndKeepItsOwnUnsavedDelete)
{
    qmtest::DataFolder dir;
    const QString file = dir.file("MediaD.cds");
    TClientDataSet main;
    orgtest::openItems(main, file);
    orgtest::addItem(main, "A", "P", "/p/a.jpg");
    orgtest::addItem(main, "A", "P", "/p/b.jpg");
    // Puts both rows on disk first, so that the deletion below exists only in this table's memory.
    main.SaveToFile();
    ASSERT_TRUE(main.Locate("Path", "/p/b.jpg"));
    main.Delete(); // the tab's Delete writes later

    TClientDataSet w;
    wireItemWindow(w, "Family");
    // Reads the file while it still contains b.jpg, so this table knows nothing of the pending
    // delete.
    ASSERT_EQ(OpenItemTable(w, file, "P", "/p/a.jpg"), ItemTablePosition::AtItem);
    w.Edit();
    w.FieldByName("Description").SetAsString("Grandma's garden");
    w.Post();
    w.Close();

    // Closing writes the pending delete. It must be merged into the current file, since writing
    // this table's old rows as a whole would lose the description saved by the other window.
    main.Close(); // the main window's reload
    main.Open();
    ASSERT_EQ(main.RecordCount(), 1);
    EXPECT_EQ(main.FieldByName("Path").AsString(), "/p/a.jpg");
    EXPECT_EQ(main.FieldByName("Description").AsString(), "Grandma's garden");
    // The date is padded but the time is not: 2025, 01, 01 followed by 9, 5 and 3 gives
    // "20250101953".
    EXPECT_EQ(main.FieldByName("LastUpdated").AsString(), "20250101953");
}

TEST(ItemWindowLogic, PictureFileOnlyForAnExistingPhotoFile)
{
    qmtest::DataFolder dir;
    const QString photo = dir.write("a.jpg", "bytes");
    // A directory with a picture's name, to show that the path has to be a file and that mere
    // existence is not enough.
    QDir().mkpath(dir.file("folder.jpg"));
    struct Case {
        const char* kind;
        QString path;
        bool shown;
    };
    const Case cases[] = {
        {"P", photo, true},
        {"V", photo, false},
        {"P", dir.file("missing.jpg"), false},
        {"P", dir.file("folder.jpg"), false},
        {"P", QString(), false},
    };
    TClientDataSet t;
    orgtest::openItems(t, dir.file("MediaD.cds"));
    for (const Case& c : cases) {
        t.Append();
        t.FieldByName("RecordType").SetAsString(c.kind);
        // The null path leaves the field unset, which is a case of its own beside a path that
        // leads nowhere.
        if (!c.path.isNull())
            t.FieldByName("Path").SetAsString(c.path);
        t.Post();
        EXPECT_EQ(itemPictureFile(t).has_value(), c.shown) << c.kind << c.path.toStdString();
    }
}

TEST(ItemWindowLogic, ChosenFileStoresThePictureOnlyForPhotos)
{
    qmtest::DataFolder dir;
    TClientDataSet t;
    orgtest::openItems(t, dir.file("MediaD.cds"));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (const char* kind : {"P", "M"}) {
        orgtest::addItem(t, "A", kind, QStringLiteral("/old/%1").arg(kind));
        // addItem has already posted the row, so the setters are called outside an insert. The
        // Post afterwards stores what both wrote.
        setItemFile(t, "/new/file", picture);
        setItemIcon(t, "/new/icon.png");
        t.Post();
        EXPECT_EQ(t.FieldByName("Path").AsString(), "/new/file");
        EXPECT_EQ(t.FieldByName("IconPath").AsString(), "/new/icon.png");
        // Image must be null for the music item and filled for the photo, although both were given
        // the same picture.
        EXPECT_EQ(t.FieldByName("Image").IsNull(), QString(kind) != "P") << kind;
    }
    // A picture that could not be decoded keeps the stored one.
    ASSERT_TRUE(t.Locate("RecordType", "P"));
    // A null image changes the path alone. The 30 by 20 picture stored earlier is still there
    // afterwards.
    setItemFile(t, "/other", QImage());
    t.Post();
    EXPECT_EQ(t.FieldByName("Path").AsString(), "/other");
    EXPECT_EQ(t.FieldByName("Image").AsImage().size(), QSize(30, 20));
}
