// The "EMail Setup" window driven as a user does, through its own controls (built alone): leaving
// the POP server and password boxes, the SSL box against the port boxes, the check before OK, and
// the account it edits after the Share tab's account list chose another.

#include "AppFixture.h"

#include "platform/table/ClientDataSet.h"
#include "sharing/EMailSetup.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"
#include "sharing/mail/AccountPasswords.h"
#include "sharing/mail/Accounts.h"
#include "sharing/mail/PasswordSubstitution.h"
#include "support/ActiveWindow.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"
#include "support/WindowAlone.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The setup window alone over the catalogue's account table, with passwords and the alpha arrays
// of its own; the account list of the Share tab needs the whole program.
class EMailSetupTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        sharing::mail::BldAlphaArrays(ownAlpha);
        sharing::mail::OpenEMailCfgFile(alone->cat.ClientDataSet4, alone->state.paths.ROOTPATH,
                                        ownPasswords, ownAlpha);
        own = std::make_unique<TEMailSet1>(alone->state, alone->main, alone->cat.ClientDataSet4,
                                           ownPasswords, ownAlpha, [] {});
        own->show();
        activate(own.get());
    }
    void TearDown() override
    {
        if (!alone)
            stop();
        own.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // The whole program instead, the window opened by the mail panel's SetUp.
    void startProgram()
    {
        own.reset();
        alone.reset();
        start();
        Vimbrel1->Share().Mail->MSetUpBtn->click();
        activate(EMailSet1);
    }
    void activate(TEMailSet1* window)
    {
        w = window;
        ASSERT_TRUE(w && w->isVisible());
        ASSERT_TRUE(qmtest::makeActive(w));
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
    platform::TClientDataSet& accounts()
    {
        return alone ? alone->cat.ClientDataSet4 : Vimbrel1->ClientDataSet4;
    }
    catalogue::SharedState& state() { return alone ? alone->state : Vimbrel1->state; }

    TEMailSet1* w = nullptr;
    std::unique_ptr<qmtest::WindowAlone> alone;
    sharing::mail::AlphaArrays ownAlpha;
    sharing::mail::AccountPasswords ownPasswords;
    std::unique_ptr<TEMailSet1> own;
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
            ASSERT_TRUE(qmtest::makeActive(w));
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
        state().mail.FROM_EMAIL = "before";
        w->OKBtn->click();
        EXPECT_EQ(!w->isVisible(), c.closes) << c.what;
        if (c.closes) {
            EXPECT_EQ(state().mail.FROM_EMAIL, "ana@example.com") << c.what;
            EXPECT_EQ(state().mail.EM_SMTPSERVER, "smtp.example.com") << c.what;
        } else {
            EXPECT_EQ(state().mail.FROM_EMAIL, "before") << c.what;
            EXPECT_TRUE(c.blank->hasFocus()) << c.what;
        }
    }
}

struct MailAccount {
    QString name, pop, smtp; // the account's name and its two passwords
    QString address() const { return name + "@example.org"; }
};

// Two accounts made in the window as a user makes them, the first then chosen by OK: the program
// as it is after a start with these accounts.
void makeTwoAccounts(TEMailSet1* w, const MailAccount& first, const MailAccount& second)
{
    for (const MailAccount* a : {&first, &second}) {
        if (a == &second)
            w->AddBtn->click();
        w->Email->setText(a->address());
        w->AccountName->setText(a->name);
        w->POPServer->setText("pop." + a->name + ".example.org");
        w->POPAccount->setText(a->address());
        w->POPPassword->setText(a->pop);
        w->SMTPServer->setText("smtp." + a->name + ".example.org");
        w->SMTPAccount->setText(a->address());
        w->SMTPPassword->setText(a->smtp);
        w->SaveBtn->click();
    }
    w->PriorBtn->click();
    w->OKBtn->click();
}

// The account list of the Share tab, moved with the arrow keys until it shows name.
void chooseInAccountList(QComboBox* list, const QString& name)
{
    list->setFocus();
    for (int i = 0; i <= list->count() && list->currentText() != name; ++i)
        QTest::keyClick(list,
                        list->findText(name) > list->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(list->currentText(), name);
}

TEST_F(EMailSetupTest, SetUpAfterChoosingAnotherAccountEditsThatAccountAndItsPasswordsOnly)
{
    startProgram();
    const MailAccount alpha{"alpha", "alpha-pop-pw", "alpha-smtp-pw"};
    const MailAccount beta{"beta", "beta-pop-pw", "beta-smtp-pw"};
    auto& panel = *Vimbrel1->Share().Mail;
    auto& passwords = *Vimbrel1->MailPasswords;
    struct Case {
        const char* what;
        bool setupOpenWhileChoosing;
    };
    for (const Case& c :
         {Case{"chosen, then SetUp", false}, Case{"chosen with the setup window open", true}}) {
        SCOPED_TRACE(c.what);
        makeTwoAccounts(w, alpha, beta);
        ASSERT_FALSE(w->isVisible());
        ASSERT_EQ(panel.CMBEMACCNT->count(), 2);
        ASSERT_EQ(Vimbrel1->state.mail.EM_POPPASSWORD, alpha.pop);
        ASSERT_EQ(w->POPPassword->text(), alpha.pop);

        if (c.setupOpenWhileChoosing)
            panel.MSetUpBtn->click();
        Vimbrel1->TabControl1->setCurrentWidget(Vimbrel1->TabItem3);
        chooseInAccountList(panel.CMBEMACCNT, beta.name);
        QCoreApplication::processEvents();
        EXPECT_EQ(Vimbrel1->state.mail.EM_POPPASSWORD.toStdString(), beta.pop.toStdString());
        EXPECT_EQ(Vimbrel1->state.mail.FROM_EMAIL.toStdString(), beta.address().toStdString());
        panel.MSetUpBtn->click();
        ASSERT_TRUE(w->isVisible());

        // The window shows the chosen account, its passwords too.
        EXPECT_EQ(w->AccountName->text().toStdString(), beta.name.toStdString());
        EXPECT_EQ(w->Email->text().toStdString(), beta.address().toStdString());
        EXPECT_EQ(w->POPPassword->text().toStdString(), beta.pop.toStdString());
        EXPECT_EQ(w->SMTPPassword->text().toStdString(), beta.smtp.toStdString());

        w->POPServer->setText("pop2.beta.example.org");
        w->SaveBtn->click();

        // Each account keeps its own passwords; only the chosen one's row changed.
        EXPECT_EQ(passwords.lookup(alpha.name, "pop3").toStdString(), alpha.pop.toStdString());
        EXPECT_EQ(passwords.lookup(alpha.name, "smtp").toStdString(), alpha.smtp.toStdString());
        EXPECT_EQ(passwords.lookup(beta.name, "pop3").toStdString(), beta.pop.toStdString());
        EXPECT_EQ(passwords.lookup(beta.name, "smtp").toStdString(), beta.smtp.toStdString());
        EXPECT_EQ(accounts().RecordCount(), 2);
        EXPECT_EQ(accounts().FieldByName("AccountName").AsString().toStdString(),
                  beta.name.toStdString());
        ASSERT_TRUE(accounts().Locate("AccountName", alpha.name));
        EXPECT_EQ(accounts().FieldByName("POPServer").AsString().toStdString(),
                  "pop.alpha.example.org");
        EXPECT_EQ(accounts().FieldByName("EMailAddress").AsString().toStdString(),
                  alpha.address().toStdString());
        ASSERT_TRUE(accounts().Locate("AccountName", beta.name));
        EXPECT_EQ(accounts().FieldByName("POPServer").AsString().toStdString(),
                  "pop2.beta.example.org");
        EXPECT_EQ(accounts().FieldByName("EMailAddress").AsString().toStdString(),
                  beta.address().toStdString());
        for (const char* field : {"POPPassword", "SMTPPassword"})
            EXPECT_TRUE(accounts().FieldByName(field).AsString().isEmpty()) << field;

        // Back to a window with no accounts for the next case.
        while (accounts().RecordCount() > 0)
            w->DeleteBtn->click();
        w->AddBtn->click();
    }
}

TEST_F(EMailSetupTest, ATypedAddressIsFollowedByTheAccountBoxesItFilledOrThatWereEmpty)
{
    struct Case {
        const char* what;
        QString popBefore, smtpBefore; // typed by the user before the address
        QString popAfter, smtpAfter;
    };
    const QString address = "ann@example.org";
    for (const Case& c : {Case{"both empty", "", "", address, address},
                          Case{"a user name of its own", "ann.b", "", "ann.b", address},
                          Case{"both of their own", "ann.b", "ann.smtp", "ann.b", "ann.smtp"}}) {
        SCOPED_TRACE(c.what);
        w->AddBtn->click();
        typeAndLeave(w->POPAccount, c.popBefore);
        typeAndLeave(w->SMTPAccount, c.smtpBefore);
        typeAndLeave(w->Email, address);
        EXPECT_EQ(w->POPAccount->text().toStdString(), c.popAfter.toStdString());
        EXPECT_EQ(w->SMTPAccount->text().toStdString(), c.smtpAfter.toStdString());
        // Mending a typo in the address mends the boxes that followed it.
        w->Email->setFocus();
        QTest::keyClick(w->Email, Qt::Key_End);
        QTest::keyClick(w->Email, Qt::Key_Backspace);
        QTest::keyClicks(w->Email, "g");
        EXPECT_EQ(w->POPAccount->text().toStdString(), c.popAfter.toStdString());
        EXPECT_EQ(w->SMTPAccount->text().toStdString(), c.smtpAfter.toStdString());
        w->CancelBtn->click();
        w->show();
    }
}

TEST_F(EMailSetupTest, MovingBetweenAccountsLeavesTheirUserNamesAsStored)
{
    makeTwoAccounts(w, {"alpha", "a1", "a2"}, {"beta", "b1", "b2"});
    w->show();
    ASSERT_TRUE(accounts().Locate("AccountName", "beta"));
    accounts().Edit();
    accounts().FieldByName("POPAccount").SetAsString("beta-user");
    accounts().Post();
    w->PriorBtn->click();
    w->NextBtn->click();
    EXPECT_EQ(w->AccountName->text().toStdString(), "beta");
    EXPECT_EQ(w->POPAccount->text().toStdString(), "beta-user");
    EXPECT_EQ(w->SMTPAccount->text().toStdString(), "beta@example.org");
}

// The server list opens through the desktop's opener: here a script on the PATH that notes
// what it was asked to open.
TEST_F(EMailSetupTest, AClickOrADoubleClickOnTheServerLinkOpensThePageOnce)
{
    qmtest::DataFolder bin;
    const QString log = bin.file("opened.log");
    const QString opener =
        bin.write("xdg-open", QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(log).toUtf8());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qmtest::ScopedEnv path("PATH", bin.path().toUtf8() + ':' + qgetenv("PATH"));
    const auto opened = [&] {
        return QString::fromUtf8(qmtest::readAll(log)).split('\n', Qt::SkipEmptyParts);
    };
    const QPoint middle = w->Label12->rect().center();
    QTest::mouseClick(w->Label12, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened().size() == 1; }));
    EXPECT_EQ(opened()[0], TEMailSet1::serverListPage());

    QTest::qWait(QApplication::doubleClickInterval() + 50); // the next click is a new one
    // A double click as the window gets it: a click, then the double-click press and release.
    QTest::mouseClick(w->Label12, Qt::LeftButton, {}, middle);
    QTest::mouseDClick(w->Label12, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(w->Label12, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened().size() >= 2; }));
    QTest::qWait(300); // an opener started twice has written by now
    EXPECT_EQ(opened().size(), 2);
}

} // namespace
