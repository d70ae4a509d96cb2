// The Backup / Restore page in the running program: the dialogs, the questions, the label.

#include "AppFixture.h"

#include "catalogue/OptionsTab.h"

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

} // namespace
