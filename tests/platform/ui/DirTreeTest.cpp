/*
 * Exercises the folder tree against real files in a temporary folder: what it lists and in which
 * order, how a mask filters it, what its columns show and which signals it sends. Most tests fill
 * the folder through makeFixture, load it and then look nodes up by position or by path. Positions
 * rest on the sorted order, in which docs is node 0 and Pictures node 1. Tests that click or send
 * focus first show the widget, because they need rows that have been laid out.
 */
#include "platform/ui/DirTree.h"
#include "platform/ui/Drives.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using platform::ui::DirNode;
using platform::ui::DirTree;
using qmtest::DataFolder;

namespace {

// root/ Pictures/{a.jpg, b.txt, Trips/c.JPEG}  docs/  x.JPG  y.PNG  notes.txt  README
void makeFixture(const DataFolder& dir)
{
    // Each file holds a single byte, which the Total Size column is later checked against. The
    // extensions mix upper and lower case for the mask tests.
    dir.write("Pictures/a.jpg", "a");
    dir.write("Pictures/b.txt", "b");
    dir.write("Pictures/Trips/c.JPEG", "c");
    // Made directly because it has no files in it; an empty folder must be listed too.
    QDir(dir.path()).mkdir("docs");
    dir.write("x.JPG", "x");
    dir.write("y.PNG", "y");
    dir.write("notes.txt", "n");
    dir.write("README", "r");
}

QStringList texts(const QList<DirNode>& nodes)
{
    QStringList result;
    for (const DirNode& n : nodes)
        result << n.text();
    return result;
}

QStringList topLevelTexts(const DirTree& tree)
{
    QList<DirNode> nodes;
    for (int i = 0; i < tree.topLevelCount(); ++i)
        nodes << tree.topLevelNode(i);
    return texts(nodes);
}

} // namespace

TEST(DirTree, ListsAFolderWithFoldersFirst)
{
    DataFolder dir;
    makeFixture(dir);
    DirTree tree;
    ASSERT_TRUE(tree.loadFolder(dir.path()));
    // Folders come first, and within each group the case of letters is ignored: by character code
    // "Pictures" would stand before "docs" and "README" before "notes.txt".
    EXPECT_EQ(topLevelTexts(tree),
              (QStringList{"docs", "Pictures", "notes.txt", "README", "x.JPG", "y.PNG"}));

    const DirNode pictures = tree.topLevelNode(1);
    EXPECT_EQ(pictures.level(), 0);
    // The loaded folder itself is not a node, so the nodes directly in it have no valid parent and
    // are at level 0.
    EXPECT_FALSE(pictures.parent().isValid());
    EXPECT_EQ(pictures.fullFileName(), dir.file("Pictures"));
    EXPECT_TRUE(pictures.isFolder());

    // The children can be had without expanding the node, and they follow the same order, folders
    // first.
    const QList<DirNode> inside = tree.children(pictures);
    EXPECT_EQ(texts(inside), (QStringList{"Trips", "a.jpg", "b.txt"}));
    EXPECT_EQ(inside[1].level(), 1);
    EXPECT_EQ(inside[1].parent(), pictures);
    EXPECT_EQ(inside[1].fullFileName(), dir.file("Pictures/a.jpg"));

    // Trips has not been opened or asked for its children at this point, so the lookup by path has
    // to reach the lower levels by itself.
    const DirNode deep = tree.nodeByPath(dir.file("Pictures/Trips/c.JPEG"));
    ASSERT_TRUE(deep.isValid());
    EXPECT_EQ(deep.level(), 2);
    EXPECT_EQ(deep.parent().parent(), pictures);
}

TEST(DirTree, TypeTextsNameFoldersAndTheFileKind)
{
    DataFolder dir;
    makeFixture(dir);
    dir.write("archive.tar.gz", "z");
    dir.write("photo.jpeg", "p");
    DirTree tree;
    ASSERT_TRUE(tree.loadFolder(dir.path()));
    // The type is the part after the last dot in capitals followed by "File", so archive.tar.gz
    // gives "GZ File". A name without a dot gives just "File".
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"Pictures", "File folder"},   {"docs", "File folder"},           {"x.JPG", "JPG File"},
        {"photo.jpeg", "JPEG File"},   {"notes.txt", "TXT File"},         {"README", "File"},
        {"archive.tar.gz", "GZ File"}, {"Pictures/Trips", "File folder"},
    };
    for (const auto& c : cases) {
        const DirNode node = tree.nodeByPath(dir.file(c.path));
        ASSERT_TRUE(node.isValid()) << c.path;
        EXPECT_EQ(node.typeText(), c.type) << c.path;
    }
}

TEST(DirTree, FileMaskFiltersFilesButNeverFolders)
{
    DataFolder dir;
    makeFixture(dir);
    DirTree tree;
    ASSERT_TRUE(tree.loadFolder(dir.path()));
    // The masks also cover a space after the semicolon, and "*.*", which must take in README
    // although that name has no dot.
    const struct {
        const char* mask;
        QStringList top;
    } cases[] = {
        {"*.JPG;*.JPEG", {"docs", "Pictures", "x.JPG"}},
        {"*.png", {"docs", "Pictures", "y.PNG"}}, // case does not matter
        {"*.TXT; *.JPG", {"docs", "Pictures", "notes.txt", "x.JPG"}},
        {"*.*", {"docs", "Pictures", "notes.txt", "README", "x.JPG", "y.PNG"}},
        {"*", {"docs", "Pictures", "notes.txt", "README", "x.JPG", "y.PNG"}},
    };
    for (const auto& c : cases) {
        // The mask takes effect on the folder already loaded; no second loadFolder call is needed.
        tree.setFileMask(c.mask);
        EXPECT_EQ(tree.fileMask(), c.mask);
        EXPECT_EQ(topLevelTexts(tree), c.top) << c.mask;
    }
    tree.setFileMask("*.JPEG");
    // The node is fetched again after the mask change, and it is still number 1 because folders
    // are not filtered. Neither a.jpg nor b.txt matches "*.JPEG", so only the subfolder is left.
    EXPECT_EQ(texts(tree.children(tree.topLevelNode(1))), QStringList{"Trips"});
    EXPECT_TRUE(tree.nodeByPath(dir.file("Pictures/Trips/c.JPEG")).isValid());
}

TEST(DirTree, ExpandCollapseAndSelectTellTheOwner)
{
    DataFolder dir;
    makeFixture(dir);
    DirTree tree;
    ASSERT_TRUE(tree.loadFolder(dir.path()));
    tree.resize(900, 500);
    tree.show();
    // The click below needs a window on screen and rows with real positions.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy expanded(&tree, &DirTree::afterExpandNode);
    QSignalSpy collapsed(&tree, &DirTree::afterCollapseNode);
    QSignalSpy selected(&tree, &DirTree::afterSelectNode);

    const DirNode pictures = tree.topLevelNode(1);
    tree.expandNode(pictures);
    ASSERT_EQ(expanded.size(), 1);
    EXPECT_EQ(expanded[0][0].value<DirNode>().text(), "Pictures");
    EXPECT_TRUE(tree.isExpanded(pictures.index()));

    // A click on a child selects it.
    const DirNode a = tree.nodeByPath(dir.file("Pictures/a.jpg"));
    // Lets the layout that follows the expansion finish before the row's rectangle is read.
    QApplication::processEvents();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(a.index()).center());
    ASSERT_EQ(selected.size(), 1);
    const DirNode picked = selected[0][0].value<DirNode>();
    EXPECT_EQ(picked.fullFileName(), dir.file("Pictures/a.jpg"));
    EXPECT_EQ(picked.level(), 1);
    EXPECT_EQ(picked.typeText(), "JPG File");
    EXPECT_EQ(tree.selectedNode(), a);

    tree.collapseNode(pictures);
    ASSERT_EQ(collapsed.size(), 1);
    EXPECT_EQ(collapsed[0][0].value<DirNode>(), pictures);

    // Node 4 is x.JPG, after docs, Pictures, notes.txt and README. Selecting from code sends the
    // signal just as a click does, and a total of two also shows that collapsing the parent of the
    // selected file sent none.
    tree.selectNode(tree.topLevelNode(4));
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[1][0].value<DirNode>().text(), "x.JPG");
}

TEST(DirTree, ExpandTopLevelOpensOneLevelAndCollapseAllClosesEverything)
{
    DataFolder dir;
    makeFixture(dir);
    DirTree tree;
    ASSERT_TRUE(tree.loadFolder(dir.path()));
    QSignalSpy expanded(&tree, &DirTree::afterExpandNode);
    tree.expandTopLevel();
    const DirNode pictures = tree.topLevelNode(1);
    const DirNode trips = tree.nodeByPath(dir.file("Pictures/Trips"));
    EXPECT_TRUE(tree.isExpanded(pictures.index()));
    EXPECT_FALSE(tree.isExpanded(trips.index())) << "one level only";
    EXPECT_GE(expanded.size(), 1);

    // Trips is opened by hand so that collapseAll has two levels to close.
    tree.expandNode(trips);
    tree.collapseAll();
    EXPECT_FALSE(tree.isExpanded(pictures.index()));
    EXPECT_FALSE(tree.isExpanded(trips.index()));
}

TEST(DirTree, FoldersThatCannotBeListedLeaveAnEmptyTree)
{
    DataFolder dir;
    makeFixture(dir);
    DirTree tree;
    ASSERT_TRUE(tree.loadFolder(dir.path()));
    // Held across the failed load to see what becomes of a node whose folder is no longer shown:
    // it turns invalid and gives an empty text.
    const DirNode before = tree.topLevelNode(0);
    // A failed load still clears the tree, so the old listing cannot be mistaken for the folder
    // asked for.
    EXPECT_FALSE(tree.loadFolder(dir.file("missing")));
    EXPECT_EQ(tree.topLevelCount(), 0);
    EXPECT_FALSE(before.isValid()) << "nodes of the old folder are gone";
    EXPECT_EQ(before.text(), QString());
    EXPECT_FALSE(tree.loadFolder(dir.file("x.JPG"))); // a file, not a folder
    EXPECT_EQ(tree.topLevelCount(), 0);
}

TEST(DirTree, ColumnsAndNodeTextColour)
{
    DataFolder dir;
    makeFixture(dir);
    DirTree tree;
    ASSERT_TRUE(tree.loadFolder(dir.path()));
    QAbstractItemModel* model = tree.model();
    ASSERT_EQ(model->columnCount(), 6);
    const QStringList titles{"Name",       "Display Name", "Creation Date", "Modification Date",
                             "Free Space", "Total Size"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
        // The sixth column is left out because a tree view by default stretches its last section
        // to fill the width.
        if (c < 5) {
            EXPECT_EQ(tree.header()->sectionSize(c), DirTree::kColumnWidth);
        }
    }
    const DirNode x = tree.nodeByPath(dir.file("x.JPG"));
    const QModelIndex row = x.index();
    EXPECT_EQ(row.siblingAtColumn(1).data().toString(), "x.JPG");
    // Only checked for being filled, as the text depends on when the file was written.
    EXPECT_FALSE(row.siblingAtColumn(3).data().toString().isEmpty());
    // x.JPG holds one byte; the expected text comes from the locale, so the check does not depend
    // on the language of the machine.
    EXPECT_EQ(row.siblingAtColumn(5).data().toString(), QLocale().formattedDataSize(1));
    EXPECT_TRUE(model->flags(row) & Qt::ItemIsSelectable);
    EXPECT_FALSE(model->flags(row) & Qt::ItemIsEditable);

    QStringList asked;
    // The hook notes each node it is asked about, throws for README, and returns opaque red for
    // JPG files and grey for the others. x.JPG has the type "JPG File" and so comes out red, while
    // notes.txt comes out grey.
    tree.setNodeTextColor([&asked](const DirNode& node) -> QRgb {
        asked << node.text();
        if (node.text() == "README")
            throw std::runtime_error("no colour for that");
        return node.typeText().startsWith("JPG") ? 0xFFFF0000 : 0xFF696969;
    });
    EXPECT_EQ(row.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0xFF, 0, 0));
    const DirNode notes = tree.nodeByPath(dir.file("notes.txt"));
    EXPECT_EQ(notes.index().data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(0x69, 0x69, 0x69));
    const DirNode readme = tree.nodeByPath(dir.file("README"));
    // The exception must stop inside the model; the role then has no value, which leaves the view
    // its default text colour.
    EXPECT_FALSE(readme.index().data(Qt::ForegroundRole).isValid()) << "a failing hook is ignored";
    EXPECT_TRUE(asked.contains("x.JPG"));
}

TEST(DirTree, DrivesAreRootAndMountedVolumes)
{
    const QStringList mounts{"/",
                             "/media/usb",
                             "/run/media/ann/CARD",
                             "/run/media/bob/X",
                             "/mnt",
                             "/mnt/data/",
                             "/home",
                             "/media",
                             "/proc",
                             "/media/usb"};
    // Works on a plain list, so the result does not hang on the machine's own mounts. Kept are the
    // root, volumes below /media and /mnt, and those below /run/media of the named user, so bob's
    // is dropped, as are /mnt and /media themselves. The repeated /media/usb appears once,
    // /mnt/data loses its trailing slash, and the result is sorted.
    EXPECT_EQ(platform::ui::drivesAmong(mounts, "ann"),
              (QStringList{"/", "/media/usb", "/mnt/data", "/run/media/ann/CARD"}));
    EXPECT_EQ(platform::ui::driveRoots().first(), "/");

    DataFolder dir;
    makeFixture(dir);
    DirTree tree;
    tree.loadDrives({"/", dir.path()});
    // A drive shows its whole path as its text, unlike a folder inside a listing, which shows just
    // its name.
    EXPECT_EQ(topLevelTexts(tree), (QStringList{"/", dir.path()}));
    const DirNode drive = tree.topLevelNode(1);
    EXPECT_EQ(drive.typeText(), "File folder");
    EXPECT_EQ(drive.fullFileName(), dir.path());
    EXPECT_FALSE(drive.index().siblingAtColumn(4).data().toString().isEmpty()) << "free space";
    EXPECT_EQ(texts(tree.children(drive)).size(), 6);
    // A mask reloads the drives too.
    tree.setFileMask("*.JPG");
    // The drive is fetched anew by position because the mask has reloaded the tree.
    EXPECT_EQ(texts(tree.children(tree.topLevelNode(1))),
              (QStringList{"docs", "Pictures", "x.JPG"}));
}

TEST(DirTree, FocusAloneChoosesNoNodeButAClickOnTheFocusedRowDoes)
{
    DataFolder dir;
    makeFixture(dir);
    QWidget window;
    // The tree is a child of the window, which deletes it.
    auto* tree = new DirTree(&window);
    tree->setGeometry(0, 30, 800, 400);
    ASSERT_TRUE(tree->loadFolder(dir.path()));
    window.resize(800, 440);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy selected(tree, &DirTree::afterSelectNode);
    QFocusEvent focusIn(QEvent::FocusIn,
                        Qt::TabFocusReason); // the view makes its first row current
    QApplication::sendEvent(tree, &focusIn);
    QApplication::processEvents();
    // Shows that the focus event did make a row current, so the two checks that follow are not met
    // merely because nothing happened.
    ASSERT_TRUE(tree->currentIndex().isValid());
    EXPECT_EQ(selected.size(), 0);
    EXPECT_FALSE(tree->selectedNode().isValid());

    // The row clicked is already the current one, so the click does not change the current index;
    // the selection has to be reported all the same.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(tree->currentIndex()).center());
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].value<DirNode>().text(), "docs");
}

TEST(DirTree, ALinkToAFolderIsAFolderNode)
{
    DataFolder dir;
    makeFixture(dir);
    // The link sits beside its target in the same folder, so Pictures and linked are two nodes
    // over the same files.
    ASSERT_TRUE(QFile::link(dir.file("Pictures"), dir.file("linked")));
    DirTree tree;
    ASSERT_TRUE(tree.loadFolder(dir.path()));
    const DirNode linked = tree.nodeByPath(dir.file("linked"));
    ASSERT_TRUE(linked.isValid());
    EXPECT_TRUE(linked.isFolder());
    EXPECT_EQ(linked.typeText(), "File folder");
    // The children are read through the link, so the target's files appear below the link's own
    // node.
    EXPECT_TRUE(texts(tree.children(linked)).contains("a.jpg"));
}
