/*
 * Tests the batch side of the Distribute tab: copying, deleting and making HTML pages from a list
 * of files. Files enter the list through AddBatchFile or a scripted file dialog, a mode button
 * chooses the work, Edit20 holds the destination, and the OK button's handler runs it. Results are
 * read from Label3a, the list, the recorded notices and the disk. Most tests use a tab built alone
 * on a small catalogue; startProgram() replaces it with the one inside the whole program, and
 * tab() hides the difference.
 */
#include "app/Tabs.h"
#include "app/main/AppFixture.h"
#include "platform/ui/ImageView.h"
#include "sharing/DistributeTab.h"
#include "support/WindowAlone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The Distribute tab alone over an empty catalogue; pages it makes are opened into `opened`.
class DistributeBatch : public AppFixture {
protected:
    // Valid after SetUp, and after startProgram() has dropped own and started the program; callers
    // should ask again after the switch instead of keeping a reference.
    sharing::DistributeTab& tab() { return own ? *own : Vimbrel1->Distribute(); }
    void SetUp() override
    {
        AppFixture::SetUp();
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        alone->openItemTables();
        catalogue::Catalogue& cat = alone->cat;
        // The tab is built on the state and tables held by alone, so alone must exist first and
        // outlive it. TearDown and startProgram() therefore reset own before alone.
        own = std::make_unique<sharing::DistributeTab>(
            alone->state, alone->main, cat.ClientDataSet1, cat.ClientDataSet2, cat.copies);
        own->show();
        openIntoList();
    }
    void TearDown() override
    {
        own.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // The whole program instead, for the caption its start code gives the tab.
    void startProgram()
    {
        own.reset();
        alone.reset();
        start();
        // tab() now returns another object, whose OpenExternal has not been replaced yet.
        openIntoList();
    }
    void openIntoList()
    {
        // Records the target and reports success, so no browser is started and the tab goes on as
        // if the page had opened.
        tab().OpenExternal = [this](const QString& target, QString*) {
            opened << target;
            return true;
        };
    }

    QStringList opened;
    std::unique_ptr<qmtest::WindowAlone> alone;
    std::unique_ptr<sharing::DistributeTab> own;
};

} // namespace

TEST_F(DistributeBatch, ModeButtonsSetTheModeCaptionAndPanel)
{
    struct Case {
        // A pointer to member, so that the button is looked up on the current tab when the case
        // runs.
        QRadioButton* sharing::DistributeTab::*button;
        const char* mode;
        const char* caption;
        bool panel;
    };
    startProgram();
    // isVisible() is true only when the parents are shown too, so the panel checks need the main
    // window open on this tab's page.
    Vimbrel1->show();
    Vimbrel1->TabControl1->setCurrentWidget(Vimbrel1->TabItem4);
    EXPECT_EQ(tab().Label7->text(), " - Copy Mode - ");
    EXPECT_EQ(tab().Label3a->text(), ".");
    // Copy is the starting mode and comes last, so each click really changes the mode.
    for (const Case c :
         {Case{&sharing::DistributeTab::RDBTHTML, "H", " - HTML Creation Mode - ", true},
          Case{&sharing::DistributeTab::RDBTDELT, "D", " - Delete Mode - ", false},
          Case{&sharing::DistributeTab::RDBTCOPY, "C", " - Copy Mode - ", false}}) {
        QTest::mouseClick(tab().*c.button, Qt::LeftButton);
        EXPECT_EQ(Vimbrel1->state.tabs.DSTMODE, c.mode);
        EXPECT_EQ(tab().Label7->text(), c.caption);
        EXPECT_EQ(tab().Panel7->isVisible(), c.panel);
    }
}

TEST_F(DistributeBatch, OkRunsNothingUntilTheListAndTheBoxAreFilled)
{
    const QString a = picture("in/a.jpg", Qt::red);
    tab().BTOKBtnClick();
    EXPECT_EQ(tab().Label3a->text(), ".");
    tab().AddBatchFile(a);
    // Blanks alone count as an empty box. Delete mode is chosen next because a run would then show
    // itself by the missing file.
    tab().Edit20->setText("   ");
    tab().RDBTDELT->click();
    tab().BTOKBtnClick();
    EXPECT_EQ(tab().Label3a->text(), ".");
    EXPECT_TRUE(exists("in/a.jpg"));
    EXPECT_EQ(tab().ListBox2->count(), 1);
}

TEST_F(DistributeBatch, OpenAddsChosenFilesAndShowsTheirThumbnails)
{
    const QString a = picture("in/a.jpg", Qt::red, {400, 300});
    const QString b = picture("in/b.png", Qt::blue, {300, 400});
    // One entry answers one dialog, here with two files at once.
    dialogs.script.files.push_back({a, b});
    tab().TDOpenBtnClick();
    ASSERT_EQ(dialogs.script.calls.size(), 1u);
    EXPECT_EQ(dialogs.script.calls[0].text, "Select Photos for Batch Process");
    EXPECT_TRUE(dialogs.script.calls[0].request.multiple);
    EXPECT_EQ(tab().BatchFiles(), (QStringList{a, b}));
    QListWidgetItem* item = tab().ListBox2->item(1);
    EXPECT_EQ(item->sizeHint().height(), 60);
    // The icon need not be there when the handler returns, so the event loop is run until it
    // appears, for at most 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item->icon().isNull(); }, 10000));
    tab().ListBox2->setCurrentRow(1);
    tab().ListBox2Click();
    // The second file is a PNG, so its colour survives saving exactly and can be compared by
    // pixel.
    EXPECT_EQ(tab().Image5->image().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(DistributeBatch, CopyGoesToTheFolderInTheBoxAndEmptiesTheList)
{
    const QStringList sources{picture("in/a.jpg", Qt::red), picture("in/b.jpg", Qt::green),
                              picture("in/c.jpg", Qt::blue)};
    // Puts a file in the way: the copy must replace it without a notice, and it still counts as
    // one of the three.
    data.write("out/b.jpg", "old");
    for (const QString& s : sources)
        tab().AddBatchFile(s);
    tab().Edit20->setText(file("out")); // typed, not chosen
    tab().BTOKBtnClick();
    EXPECT_EQ(tab().Label3a->text(),
              "Copy of Files to " + file("out") + " Complete. Total Files Copied - 3");
    EXPECT_EQ(tab().ListBox2->count(), 0);
    // The sources are read again as well, which shows that they were copied and not moved.
    for (const QString& s : sources)
        EXPECT_EQ(qmtest::readAll(s), qmtest::readAll(file("out/" + QFileInfo(s).fileName())));
    EXPECT_TRUE(dialogs.script.notices().isEmpty());
}

TEST_F(DistributeBatch, CopyToSomethingNotAFolderIsRefusedAndKeepsTheList)
{
    const QString a = picture("in/a.jpg", Qt::red);
    data.write("afile", "x");
    // The first path does not exist and the second is a file; both must get the same refusal.
    for (const QString& box : {QString("/no/such/folder"), file("afile")}) {
        dialogs.script.calls.clear();
        tab().AddBatchFile(a);
        tab().Edit20->setText(box);
        tab().BTOKBtn->click(); // through the handler's guard, which shows the refusal
        ASSERT_EQ(dialogs.script.notices().size(), 1) << box.toStdString();
        EXPECT_TRUE(dialogs.script.notices()[0].contains("existing folder"));
        EXPECT_EQ(tab().Label3a->text(), ".");
    }
    // Each pass added the same file and neither refusal emptied the list, so it is there twice.
    EXPECT_EQ(tab().ListBox2->count(), 2);
}

TEST_F(DistributeBatch, DeleteCountsWhatWentAndSaysWhatDidNot)
{
    const QString a = picture("a.jpg", Qt::red), b = picture("b.jpg", Qt::red),
                  c = picture("c.jpg", Qt::red);
    // The file goes before the run, so one of three deletions fails: the label counts 2 and the
    // single notice names this path.
    QFile::remove(b);
    for (const QString& p : {a, b, c})
        tab().AddBatchFile(p);
    tab().RDBTDELT->click();
    // Deleting needs no destination, but OK does nothing while the box is empty.
    tab().Edit20->setText("x");
    tab().BTOKBtnClick();
    EXPECT_EQ(tab().Label3a->text(), "Deletion of Files Complete. Total Files Deleted - 2");
    EXPECT_FALSE(exists("a.jpg"));
    EXPECT_FALSE(exists("c.jpg"));
    EXPECT_EQ(tab().ListBox2->count(), 0);
    ASSERT_EQ(dialogs.script.notices().size(), 1);
    EXPECT_TRUE(dialogs.script.notices()[0].contains(b));
}

TEST_F(DistributeBatch, DestinationDialogFillsTheBoxByMode)
{
    dialogs.script.files.push_back({file("out/any name.jpg")});
    tab().Edit20DblClick();
    // In copy mode only the folder of the chosen path is kept; the file name picked in the dialog
    // is dropped.
    EXPECT_EQ(tab().Edit20->text(), file("out"));
    EXPECT_EQ(tab().COPYMOVETO_FOLDER, file("out"));
    EXPECT_EQ(dialogs.script.calls.back().request.fileName, "a");
    tab().RDBTHTML->click();
    dialogs.script.files.push_back({file("site/trip.htm")});
    tab().Edit20DblClick();
    // In HTML mode the whole path is kept, and it fills Edit24 as well.
    EXPECT_EQ(tab().Edit20->text(), file("site/trip.htm"));
    EXPECT_EQ(tab().Edit24->text(), file("site/trip.htm"));
    EXPECT_EQ(dialogs.script.calls.back().request.fileName, "a.htm");
    EXPECT_EQ(dialogs.script.calls.back().request.filter, "Html Page|*.htm;*.html");
}

TEST_F(DistributeBatch, HtmlPagesAreMadeOpenedAndTheListIsKept)
{
    for (int i = 0; i < 3; ++i)
        tab().AddBatchFile(picture(QString("in/p%1.jpg").arg(i), Qt::red, {400, 300}));
    tab().RDBTHTML->click();
    tab().Edit24->setText("Trip");
    tab().Edit20->setText("pages"); // a bare name: the data folder, ".Htm" added
    tab().BTOKBtnClick();
    // Only the start and end of the label are compared; the text between them is left open.
    EXPECT_TRUE(tab().Label3a->text().startsWith("     3 Pictures Added - "))
        << tab().Label3a->text().toStdString();
    EXPECT_TRUE(tab().Label3a->text().endsWith("   of   3 Total Files to 1 HTML Pages"));
    EXPECT_EQ(opened, QStringList{file("pages.Htm")});
    EXPECT_TRUE(exists("Nelto_ThumbNails/_p2.jpg"));
    EXPECT_EQ(tab().ListBox2->count(), 3);
    const QString page = QString::fromUtf8(qmtest::readAll(file("pages.Htm")));
    EXPECT_TRUE(page.contains("BGCOLOR=\"White\"")) << page.toStdString();
    EXPECT_TRUE(page.contains("TEXT=\"Black\""));

    // An existing first page: No makes nothing; a name ending in the delimiter is refused.
    opened.clear();
    // The thumbnail serves as a marker: if the second run made anything, it would be back. The
    // list was kept, so that run has the same three files to work on.
    QFile::remove(file("Nelto_ThumbNails/_p2.jpg"));
    tab().BTOKBtnClick();
    EXPECT_EQ(dialogs.script.calls.back().text,
              "Do you want to Replace HTML File - " + file("pages.Htm"));
    EXPECT_FALSE(exists("Nelto_ThumbNails/_p2.jpg"));
    // With the delimiter at the end, nothing is left as a name for the pages.
    tab().Edit20->setText(file("site") + "/");
    tab().BTOKBtnClick();
    EXPECT_EQ(dialogs.script.notices().last(), "You must Enter a Name for the HTML Pages.");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DistributeBatch, AThumbnailSizeOutsideTheTablesOnTheFirstRunIsAnError)
{
    tab().AddBatchFile(picture("in/p.jpg", Qt::red));
    tab().RDBTHTML->click();
    // This size is refused while the page is being made, so the error appears in the label and no
    // page file is left.
    tab().Edit23->setText("20");
    tab().Edit20->setText(file("p.htm"));
    tab().BTOKBtnClick();
    EXPECT_TRUE(tab().Label3a->text().startsWith("Error Creating HTML Page - "));
    EXPECT_FALSE(exists("p.htm"));
}
