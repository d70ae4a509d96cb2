// The Backup / Restore page in the running program: the dialogs, the questions, the label.

#include "AppFixture.h"

#include "app/OptionsTab.h"
#include "catalogue/tables/ShowTables.h"
#include "presentation/SldShow.h"
#include "sharing/EMailSetup.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"
#include "sharing/mail/MailTables.h"
#include "support/ActiveWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

// Drives backup and restore through the running program's own controls, with every dialog answered
// from a script. A test queues file picks and answers in dialogs.script, clicks ObkRstBtn, then
// checks Label10, the open tables and the files on disk. The two radio buttons choose the
// direction, and both directions share one folder of copies, so a backup has to come before the
// restore that reads it. Several tests stop the program and start it again on the same data,
// because encryption of the tables happens at exit.
class BackupPageTest : public AppFixture {
protected:
    // mkpath also succeeds on a folder that exists, so tests can call this before and after the
    // backup and get the same place.
    QString backupFolder()
    {
        const QString f = file("copies");
        QDir().mkpath(f);
        return f;
    }
    // The rows differ only in Path, which is why the tests compare tables by path alone. Saving
    // once after the loop puts all of them in the table's file.
    static void addItems(platform::TClientDataSet& t, const QStringList& paths)
    {
        for (const QString& p : paths) {
            t.Append();
            t.FieldByName("MediaList").SetAsString("Holiday");
            t.FieldByName("RecordType").SetAsString("P");
            t.FieldByName("Path").SetAsString(p);
            t.Post();
        }
        t.SaveToFile();
    }
    // The filter is switched off so that rows it would hide are listed too, and it stays off
    // afterwards with the cursor at the end. Sorting makes the result independent of row order.
    static QStringList paths(platform::TClientDataSet& t)
    {
        t.SetFiltered(false);
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName("Path").AsString();
        out.sort();
        return out;
    }
    // Everything is scripted before the click because the dialogs are answered while the click
    // runs. A backup picks the name Backup.d, but the tables are written beside it under their own
    // names; a restore picks the MediaD.CDS found there.
    void clickOk(bool restore, platform::ui::Answer answer = platform::ui::Answer::Yes)
    {
        auto& o = Vimbrel1->Options();
        (restore ? o.RDBACKREST2 : o.RDBACKREST1)->setChecked(true);
        dialogs.script.files = {{backupFolder() + (restore ? "/MediaD.CDS" : "/Backup.d")}};
        // assign drops answers left from an earlier click, so up to seven questions all get this
        // one answer.
        dialogs.script.answers.assign(7, answer);
        o.ObkRstBtn->click();
    }
    // Adds pictures to the builder's current show through its open dialog.
    void addSlides(TSldShow1& w, const QStringList& pictures)
    {
        // Queued first, since the open dialog takes its pick inside the click handler.
        dialogs.script.files.push_back(pictures);
        w.TSOpenBtnClick();
    }
    // A new show in the shown builder, holding one picture.
    TSldShow1& builderWithShow(const QString& firstPicture)
    {
        // This is the program's own builder window, so start() must have run.
        TSldShow1& w = *SldShow1;
        w.show();
        w.SSNewBtnClick();
        w.TSSaveBtnClick();
        addSlides(w, {firstPicture});
        return w;
    }
    QString showFile(const char* name) const
    {
        return catalogue::showFilePath(data.path(), QString::fromLatin1(name));
    }
    // The slide paths in the slide file as it is on disk.
    QStringList slidesOnDisk() const
    {
        // A separate table object reads the file afresh, so rows that the builder holds only in
        // memory do not show up here. The columns must be defined before Open.
        platform::TClientDataSet t;
        catalogue::defineSlideTable(t);
        t.SetFileName(showFile(catalogue::kSlideFile));
        t.Open();
        return paths(t);
    }
    // Collects from all recorded calls, so a test that wants the questions of one click clears
    // dialogs.script.calls first.
    QStringList questions() const
    {
        QStringList out;
        for (const auto& c : dialogs.script.calls)
            if (c.kind == "question")
                out << c.text;
        return out;
    }
    // The list of questions is searched for whole strings, so this has to match the program's
    // wording and the live file's full path exactly.
    QString restoreQuestion(const QString& path) const
    {
        return "File: " + file(path) + " AlreadyExists. Do you want to Replace the File ?";
    }
};

TEST_F(BackupPageTest, BackupWritesTheCopiesAndNoToEveryQuestionWritesNothing)
{
    TVimbrel1& m = start();
    auto& o = m.Options();
    // No radio button is set here: the test relies on backup being the choice after a start.
    dialogs.script.files = {{backupFolder() + "/Backup.d"}};
    o.ObkRstBtn->click();
    EXPECT_EQ(o.Label10->text(), " Files Copied.");
    for (const char* name : {"MediaD.CDS", "MediaH.CDS", "Options.CDS", "EMailCfg.CDS"})
        EXPECT_TRUE(QFileInfo::exists(backupFolder() + "/" + name)) << name;
    // The first recorded call must be the file dialog, which proposes this name.
    EXPECT_EQ(dialogs.script.calls.front().request.fileName, "Backup.d");

    const QByteArray before = qmtest::readAll(backupFolder() + "/MediaD.CDS");
    // The live table now differs from its copy, so a copy written in spite of No would show up as
    // changed bytes.
    m.ClientDataSet1.Append();
    m.ClientDataSet1.FieldByName("MediaList").SetAsString("later");
    m.ClientDataSet1.Post();
    m.ClientDataSet1.SaveToFile();
    dialogs.script.files = {{backupFolder() + "/Backup.d"}};
    dialogs.script.answers.clear(); // No to every question
    // Cleared so that the text checked below can only come from the second click.
    o.Label10->clear();
    o.ObkRstBtn->click();
    EXPECT_EQ(o.Label10->text(), " Files Copied.");
    EXPECT_EQ(qmtest::readAll(backupFolder() + "/MediaD.CDS"), before);
}

TEST_F(BackupPageTest, RestoreNamesWhatItSkippedAndACancelDoesNothing)
{
    TVimbrel1& m = start();
    auto& o = m.Options();
    dialogs.script.files = {{backupFolder() + "/Backup.d"}};
    o.ObkRstBtn->click();
    // With one copy gone, the restore has a table to skip, and the label must name it.
    QFile::remove(backupFolder() + "/Options.CDS");
    m.ClientDataSet1.Append();
    m.ClientDataSet1.FieldByName("MediaList").SetAsString("after the backup");
    m.ClientDataSet1.Post();
    // If the backup held n rows this is n + 1, and the restore must bring the count back to n.
    const int withNew = m.ClientDataSet1.RecordCount();

    o.RDBACKREST2->setChecked(true);
    o.Label10->clear();
    o.ObkRstBtn->click(); // cancelled
    EXPECT_EQ(o.Label10->text(), "");
    dialogs.script.files = {{backupFolder() + "/MediaD.CDS"}};
    for (int i = 0; i < 7; ++i)
        dialogs.script.answers.push_back(platform::ui::Answer::Yes);
    o.ObkRstBtn->click();
    EXPECT_TRUE(o.Label10->text().startsWith(" Files Restored."))
        << o.Label10->text().toStdString();
    EXPECT_TRUE(o.Label10->text().contains("Options.CDS"));
    EXPECT_EQ(m.ClientDataSet1.RecordCount(), withNew - 1);
    QString filter;
    // Later calls overwrite earlier ones, so this ends with the filter of the last open dialog,
    // the restore's.
    for (const auto& c : dialogs.script.calls)
        if (c.kind == "open")
            filter = c.request.filter;
    EXPECT_EQ(filter, "CDS Files|*.CDS");
}

TEST_F(BackupPageTest, WithEncryptionOnRestoredRowsSurviveExitAndTheNextStart)
{
    {
        // Each run sits in its own block because m refers to a program that stop() ends.
        TVimbrel1& m = start();
        m.Options().CHKENCRPT->setChecked(true);
        m.Options().OSaveBtn->click();
        addItems(m.ClientDataSet1, {"/p/a.jpg", "/p/b.jpg"});
        clickOk(false);
        // Saved after the backup, so the live table has three rows and the copy two. The next run
        // must find three before the restore and two after it.
        addItems(m.ClientDataSet1, {"/p/after-backup.jpg"});
        stop();
        ASSERT_TRUE(exists("MediaD.cds.enc"));
        ASSERT_FALSE(exists("MediaD.cds"));
    }
    // Copies stay plain table files.
    EXPECT_TRUE(qmtest::readAll(backupFolder() + "/MediaD.CDS").startsWith("SQLite format 3"));
    {
        TVimbrel1& m = start();
        ASSERT_EQ(paths(m.ClientDataSet1).size(), 3);
        clickOk(true);
        EXPECT_TRUE(m.Options().Label10->text().startsWith(" Files Restored."));
        EXPECT_EQ(paths(m.ClientDataSet1), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
        stop(); // exit encrypts the restored tables
        EXPECT_TRUE(exists("MediaD.cds.enc"));
        EXPECT_FALSE(exists("MediaD.cds"));
    }
    TVimbrel1& m = start();
    // The copies were made after the encryption box was saved, so the restored options must still
    // have it on.
    EXPECT_TRUE(m.state.options.ENCRPTDATA_FLG);
    EXPECT_EQ(paths(m.ClientDataSet1), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_TRUE(QDir(data.path()).entryList({"*-kept-*"}).isEmpty());
    stop();
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}

// With encryption on, slides and sounds held only as ".enc" (the builder not shown in this run)
// are live tables: asked about, left exactly as they were after No, and after Yes replaced by
// the copy that the exit then encrypts.
TEST_F(BackupPageTest, ShowsHeldOnlyEncryptedAreAskedAboutAndNoKeepsThem)
{
    const QString a = picture("a.png", Qt::red);
    const QString b = picture("b.png", Qt::blue);
    {
        TVimbrel1& m = start();
        m.Options().CHKENCRPT->setChecked(true);
        m.Options().OSaveBtn->click();
        TSldShow1& w = builderWithShow(a);
        clickOk(false);
        // The copy holds only a, while the live show now holds a and b; this difference lets the
        // end of the test tell which one survived.
        addSlides(w, {b});
        stop();
    }
    const QStringList encrypted{"SlideShow/SlideShows.cds.enc", "SlideShow/SlideShowsAUD.cds.enc"};
    QList<QByteArray> before;
    for (const QString& enc : encrypted) {
        ASSERT_TRUE(exists(enc)) << enc.toStdString();
        // Read after the exit, in the order of encrypted, so that before[i] belongs to
        // encrypted[i].
        before << qmtest::readAll(file(enc));
    }
    {
        start();
        dialogs.script.calls.clear();
        clickOk(true, platform::ui::Answer::No);
        for (const char* name : {"SlideShows.CDS", "SlideShowsAUD.CDS"})
            EXPECT_TRUE(questions().contains(restoreQuestion(QString("SlideShow/") + name)))
                << name << "\n"
                << questions().join("\n").toStdString();
        stop();
        // Compared after stop(), so a rewrite during the exit would be noticed as well as one
        // during the restore.
        for (int i = 0; i < encrypted.size(); ++i)
            EXPECT_EQ(qmtest::readAll(file(encrypted[i])), before[i]) << encrypted[i].toStdString();
        EXPECT_FALSE(exists("SlideShow/SlideShows.cds"));
        EXPECT_FALSE(exists("SlideShow/SlideShowsAUD.cds"));
    }
    {
        start();
        clickOk(true);
        EXPECT_TRUE(Vimbrel1->Options().Label10->text().startsWith(" Files Restored."));
        stop(); // encrypts the restored shows
        EXPECT_TRUE(exists("SlideShow/SlideShows.cds.enc"));
        EXPECT_FALSE(exists("SlideShow/SlideShows.cds"));
        EXPECT_NE(qmtest::readAll(file(encrypted[0])), before[0]);
    }
    TVimbrel1& m = start();
    // Until the builder is shown, a run holds the slides only as ".enc", so it is shown before the
    // slide table is read.
    SldShow1->show();
    EXPECT_EQ(paths(m.catalogue.Slides), QStringList{a});
    stop();
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}

// The shown builder's three tables are open again after a restore, on the restored rows, and
// its Open and Save go on working.
TEST_F(BackupPageTest, RestoreWhileTheBuilderIsShownLeavesItsTablesOpen)
{
    const QString a = picture("a.png", Qt::red);
    const QString b = picture("b.png", Qt::blue);
    const QString c = picture("c.png", Qt::green);
    TVimbrel1& m = start();
    TSldShow1& w = builderWithShow(a);
    clickOk(false);
    addSlides(w, {b});
    // Confirms that b reached the disk; otherwise its absence after the restore would prove
    // nothing.
    ASSERT_EQ(slidesOnDisk(), (QStringList{a, b}));
    clickOk(true);
    EXPECT_TRUE(m.Options().Label10->text().startsWith(" Files Restored."))
        << m.Options().Label10->text().toStdString();
    for (platform::TClientDataSet* t : {&w.ClientDataSet6, &w.ClientDataSet2, &w.ClientDataSet3})
        EXPECT_TRUE(t->Active());
    EXPECT_EQ(slidesOnDisk(), QStringList{a});
    // Adding c must give a and c. If b came back, the builder would be working on the rows it held
    // before the restore.
    addSlides(w, {c});
    w.TSSaveBtnClick();
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
    EXPECT_EQ(slidesOnDisk(), (QStringList{a, c}));
    EXPECT_EQ(paths(w.ClientDataSet2), (QStringList{a, c}));
}

// An account being typed in EMail Setup is no saved row: the copy lacks it, the typing stays in
// the window, and Cancel there leaves no row.
TEST_F(BackupPageTest, BackupLeavesAnAccountBeingTypedInEMailSetupAlone)
{
    TVimbrel1& m = start();
    m.Share().Mail->MSetUpBtn->click();
    TEMailSet1* w = EMailSet1;
    ASSERT_TRUE(w && w->isVisible());
    ASSERT_TRUE(qmtest::makeActive(w));
    // Counted before Add, so the unfinished row is not part of the number.
    const int accounts = m.ClientDataSet4.RecordCount();
    w->AddBtn->click();
    w->AccountName->setFocus();
    QTest::keyClicks(w->AccountName, "Half typed");
    // Tab leaves the name box while the server box keeps the focus, so the backup meets one entry
    // already left and one still being typed.
    QTest::keyClick(w->AccountName, Qt::Key_Tab);
    QTest::keyClicks(w->POPServer, "pop.example.org");

    clickOk(false);
    EXPECT_EQ(m.Options().Label10->text(), " Files Copied.");
    // Still inserting: the backup may neither post the pending row nor cancel it.
    EXPECT_EQ(m.ClientDataSet4.State(), platform::TDataSetState::dsInsert);
    EXPECT_EQ(m.ClientDataSet4.RecordCount(), accounts);
    EXPECT_EQ(w->AccountName->text(), "Half typed");
    EXPECT_EQ(w->POPServer->text(), "pop.example.org");
    {
        platform::TClientDataSet copy;
        sharing::mail::defineEMailCfgTable(copy);
        copy.SetFileName(backupFolder() + "/EMailCfg.CDS");
        copy.Open();
        EXPECT_EQ(copy.RecordCount(), accounts);
        EXPECT_FALSE(copy.Locate("AccountName", "Half typed"));
    }
    w->CancelBtn->click();
    EXPECT_EQ(m.ClientDataSet4.RecordCount(), accounts);
    stop();
    // The file may not exist after the exit, and then there is no row to look for.
    if (exists(sharing::mail::kEMailCfgFile)) {
        platform::TClientDataSet live;
        sharing::mail::defineEMailCfgTable(live);
        live.SetFileName(file(sharing::mail::kEMailCfgFile));
        live.Open();
        EXPECT_FALSE(live.Locate("AccountName", "Half typed"));
    }
}

} // namespace
