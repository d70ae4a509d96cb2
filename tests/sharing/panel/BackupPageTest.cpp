// The Backup / Restore page in the running program: the dialogs, the questions, the label.

#include "AppFixture.h"

#include "app/OptionsTab.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

class BackupPageTest : public AppFixture {
protected:
    QString backupFolder()
    {
        const QString f = file("copies");
        QDir().mkpath(f);
        return f;
    }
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
    static QStringList paths(platform::TClientDataSet& t)
    {
        t.SetFiltered(false);
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName("Path").AsString();
        out.sort();
        return out;
    }
    void clickOk(bool restore)
    {
        auto& o = Vimbrel1->Options();
        (restore ? o.RDBACKREST2 : o.RDBACKREST1)->setChecked(true);
        dialogs.script.files = {{backupFolder() + (restore ? "/MediaD.CDS" : "/Backup.d")}};
        for (int i = 0; i < 7; ++i)
            dialogs.script.answers.push_back(platform::ui::Answer::Yes);
        o.ObkRstBtn->click();
    }
};

TEST_F(BackupPageTest, BackupWritesTheCopiesAndNoToEveryQuestionWritesNothing)
{
    TVimbrel1& m = start();
    auto& o = m.Options();
    dialogs.script.files = {{backupFolder() + "/Backup.d"}};
    o.ObkRstBtn->click();
    EXPECT_EQ(o.Label10->text(), " Files Copied.");
    for (const char* name : {"MediaD.CDS", "MediaH.CDS", "Options.CDS", "EMailCfg.CDS"})
        EXPECT_TRUE(QFileInfo::exists(backupFolder() + "/" + name)) << name;
    EXPECT_EQ(dialogs.script.calls.front().request.fileName, "Backup.d");

    const QByteArray before = qmtest::readAll(backupFolder() + "/MediaD.CDS");
    m.ClientDataSet1.Append();
    m.ClientDataSet1.FieldByName("MediaList").SetAsString("later");
    m.ClientDataSet1.Post();
    m.ClientDataSet1.SaveToFile();
    dialogs.script.files = {{backupFolder() + "/Backup.d"}};
    dialogs.script.answers.clear(); // No to every question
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
    QFile::remove(backupFolder() + "/Options.CDS");
    m.ClientDataSet1.Append();
    m.ClientDataSet1.FieldByName("MediaList").SetAsString("after the backup");
    m.ClientDataSet1.Post();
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
    for (const auto& c : dialogs.script.calls)
        if (c.kind == "open")
            filter = c.request.filter;
    EXPECT_EQ(filter, "CDS Files|*.CDS");
}

TEST_F(BackupPageTest, WithEncryptionOnRestoredRowsSurviveExitAndTheNextStart)
{
    {
        TVimbrel1& m = start();
        m.Options().CHKENCRPT->setChecked(true);
        m.Options().OSaveBtn->click();
        addItems(m.ClientDataSet1, {"/p/a.jpg", "/p/b.jpg"});
        clickOk(false);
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
    EXPECT_TRUE(m.state.options.ENCRPTDATA_FLG);
    EXPECT_EQ(paths(m.ClientDataSet1), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
    EXPECT_TRUE(QDir(data.path()).entryList({"*-kept-*"}).isEmpty());
    stop();
    EXPECT_TRUE(dialogs.script.notices().isEmpty())
        << dialogs.script.notices().join("\n").toStdString();
}

} // namespace
