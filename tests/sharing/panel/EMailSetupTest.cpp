// The "EMail Setup" window driven as a user does, through its own controls: leaving the POP
// server and password boxes, the SSL box against the port boxes, and the check before OK.

#include "AppFixture.h"

#include "platform/table/ClientDataSet.h"
#include "sharing/EMailSetup.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

class EMailSetupTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        start();
        Vimbrel1->Share().Mail->MSetUpBtn->click();
        w = EMailSet1;
        ASSERT_TRUE(w && w->isVisible());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void TearDown() override
    {
        stop();
        AppFixture::TearDown();
    }
    // Types text into an empty box, then leaves it with Tab as a user would.
    static void typeAndLeave(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    // Shows the window again, which runs its show handler.
    void reshow()
    {
        w->hide();
        w->show();
    }
    platform::TClientDataSet& accounts() { return Vimbrel1->ClientDataSet4; }

    TEMailSet1* w = nullptr;
};

TEST_F(EMailSetupTest, LeavingThePopServerBoxProposesTheSmtpServer)
{
    struct Case {
        QString pop, smtpBefore, smtpAfter;
    };
    for (const Case& c : {Case{"pop.example.com", "", "smtp.example.com"},
                          Case{"mail.pop3.example.com", "", "mail.smtp3.example.com"},
                          Case{"popular.pop.example.org", "", "smtpular.pop.example.org"},
                          Case{"POP.example.com", "", ""}, Case{"mail.example.com", "", ""},
                          Case{"pop.example.com", "out.example.com", "out.example.com"}}) {
        w->SMTPServer->setText(c.smtpBefore);
        typeAndLeave(w->POPServer, c.pop);
        EXPECT_FALSE(w->POPServer->hasFocus()) << c.pop.toStdString();
        EXPECT_EQ(w->SMTPServer->text(), c.smtpAfter) << c.pop.toStdString();
    }
}

TEST_F(EMailSetupTest, LeavingThePopPasswordBoxFillsOnlyAnEmptySmtpPassword)
{
    struct Case {
        QString pop, smtpBefore, smtpAfter;
    };
    for (const Case& c : {Case{"first secret", "", "first secret"},
                          Case{"first secret", "own secret", "own secret"}, Case{"", "", ""}}) {
        w->SMTPPassword->setText(c.smtpBefore);
        typeAndLeave(w->POPPassword, c.pop);
        EXPECT_EQ(w->SMTPPassword->text(), c.smtpAfter) << c.pop.toStdString();
    }
}

TEST_F(EMailSetupTest, TheSslBoxFollowsOnlyTheTwoWellKnownPopPorts)
{
    struct Case {
        QString port;
        bool before, after;
    };
    for (const Case& c :
         {Case{"995", false, true}, Case{"110", true, false}, Case{"587", true, true},
          Case{"587", false, false}, Case{"9950", false, false}, Case{"", true, true}}) {
        w->POPPort->setText(c.port);
        w->CHKSECURE->setChecked(c.before);
        reshow();
        EXPECT_EQ(w->CHKSECURE->isChecked(), c.after) << c.port.toStdString();
    }
}

TEST_F(EMailSetupTest, TheSslBoxSetsBothPortsOfTheRecordAndTheirBoxes)
{
    // From a saved record in browse state as well as from one being edited.
    w->AccountName->setText("home");
    w->SaveBtn->click();
    ASSERT_EQ(accounts().State(), platform::TDataSetState::dsBrowse);
    struct Case {
        bool tick;
        QString pop, smtp;
    };
    for (const Case& c :
         {Case{true, "995", "465"}, Case{false, "110", "25"}, Case{true, "995", "465"}}) {
        if (w->CHKSECURE->isChecked() == c.tick)
            QTest::mouseClick(w->CHKSECURE, Qt::LeftButton); // back, so the next click sets c.tick
        QTest::mouseClick(w->CHKSECURE, Qt::LeftButton);
        ASSERT_EQ(w->CHKSECURE->isChecked(), c.tick);
        EXPECT_NE(accounts().State(), platform::TDataSetState::dsBrowse);
        EXPECT_EQ(accounts().FieldByName("POPPort").AsString(), c.pop);
        EXPECT_EQ(accounts().FieldByName("SMTPPort").AsString(), c.smtp);
        EXPECT_EQ(w->POPPort->text(), c.pop);
        EXPECT_EQ(w->SMTPPort->text(), c.smtp);
    }
}

TEST_F(EMailSetupTest, OkChecksOnlyTheTabInFrontAndFocusesTheFirstBlankBox)
{
    const auto fillPop = [this] {
        w->AccountName->setText("home");
        w->POPServer->setText("pop.example.com");
        w->POPAccount->setText("ana");
        w->POPPassword->setText("pw");
        w->Email->setText("ana@example.com");
    };
    struct Case {
        const char* what;
        QWidget* tab;
        QLineEdit* blank; // made blank (spaces) after filling; nullptr: none
        bool closes;
    };
    const std::vector<Case> cases{
        {"account name", w->TabItem1, w->AccountName, false},
        {"pop server", w->TabItem1, w->POPServer, false},
        {"pop user", w->TabItem1, w->POPAccount, false},
        {"pop password", w->TabItem1, w->POPPassword, false},
        {"address", w->TabItem1, w->Email, false},
        {"all pop boxes", w->TabItem1, nullptr, true},
        {"smtp server", w->TabItem2, w->SMTPServer, false},
        {"smtp user", w->TabItem2, w->SMTPAccount, false},
        {"smtp password", w->TabItem2, w->SMTPPassword, false},
        // The POP boxes are not looked at with the SMTP tab in front.
        {"all smtp boxes, pop boxes blank", w->TabItem2, w->AccountName, true},
    };
    for (const Case& c : cases) {
        if (!w->isVisible()) {
            w->show();
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        }
        fillPop();
        w->SMTPServer->setText("smtp.example.com");
        w->SMTPAccount->setText("ana");
        w->SMTPPassword->setText("pw2");
        if (QString(c.what).startsWith("all smtp"))
            for (QLineEdit* e : {w->AccountName, w->POPServer, w->POPAccount, w->POPPassword})
                e->clear();
        if (c.blank)
            c.blank->setText("  ");
        w->TabControl1->setCurrentWidget(c.tab);
        Vimbrel1->state.mail.FROM_EMAIL = "before";
        w->OKBtn->click();
        EXPECT_EQ(!w->isVisible(), c.closes) << c.what;
        if (c.closes) {
            EXPECT_EQ(Vimbrel1->state.mail.FROM_EMAIL, "ana@example.com") << c.what;
            EXPECT_EQ(Vimbrel1->state.mail.EM_SMTPSERVER, "smtp.example.com") << c.what;
        } else {
            EXPECT_EQ(Vimbrel1->state.mail.FROM_EMAIL, "before") << c.what;
            EXPECT_TRUE(c.blank->hasFocus()) << c.what;
        }
    }
}

} // namespace
