// Mail accounts and their passwords against a real gnome-keyring (each test in a D-Bus session
// of its own), checked with `secret-tool` and the table file with `sqlite3`.

#include "sharing/mail/Accounts.h"
#include "sharing/mail/MailTables.h"

#include "support/KeyringSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace sharing::mail;
using platform::TClientDataSet;

namespace {

QByteArray secretOf(const QString& account, const QString& protocol)
{
    QByteArray out;
    if (qmtest::secretTool(
            {"lookup", "application", "quillmere", "account", account, "protocol", protocol},
            &out) != 0)
        return "<none>";
    return out;
}

// Passwords here are plain text; writeOldFile substitutes them as it fills the table.
struct Account {
    QString name, popPassword, smtpPassword;
};

// An account file as older versions wrote it, passwords in the substituted form.
void writeOldFile(const QString& path, const QList<Account>& accounts, const AlphaArrays& alpha)
{
    TClientDataSet t;
    defineEMailCfgTable(t);
    t.SetFileName(path);
    t.CreateDataSet();
    for (const Account& a : accounts) {
        t.Append();
        t.FieldByName("AccountName").SetAsString(a.name);
        t.FieldByName("POPServer").SetAsString("pop.example.org");
        t.FieldByName("POPAccount").SetAsString(a.name + "@example.org");
        t.FieldByName("POPPassword").SetAsString(ConvertPassword(alpha, a.popPassword));
        t.FieldByName("SMTPPassword").SetAsString(ConvertPassword(alpha, a.smtpPassword));
        t.FieldByName("EMailAddress").SetAsString(a.name + "@example.org");
        t.Post();
    }
    // The tests open the accounts from disk, so the rows have to be saved before the table is
    // closed.
    t.SaveToFile();
    t.Close();
}

// Each test gets a new fixture object, so the folder, the passwords object and the chosen account
// start fresh. The substitution tables must be built before writeOldFile or any password call uses
// them.
class AccountsTest : public ::testing::Test {
protected:
    void SetUp() override { BldAlphaArrays(alpha); }
    QString file() const { return dir.file(kEMailCfgFile); }
    qmtest::DataFolder dir;
    AlphaArrays alpha;
    AccountPasswords passwords;
    catalogue::MailState state;
};

TEST_F(AccountsTest, PasswordsInAnOldFileMoveToTheKeyringAndLeaveTheFile)
{
    writeOldFile(file(), {{"home", "Pw-Home-Pop1", "Pw-Home-Smtp2"}, {"work", "Pw-Work-Pop3", ""}},
                 alpha);
    TClientDataSet t;
    // Opening the file is what moves the passwords: each one that is not empty goes to the keyring
    // under its account and protocol, and an empty one makes no entry.
    OpenEMailCfgFile(t, dir.path(), passwords, alpha);
    EXPECT_EQ(secretOf("home", "pop3"), "Pw-Home-Pop1");
    EXPECT_EQ(secretOf("home", "smtp"), "Pw-Home-Smtp2");
    EXPECT_EQ(secretOf("work", "pop3"), "Pw-Work-Pop3");
    EXPECT_EQ(secretOf("work", "smtp"), "<none>");

    // The file was saved at once, without the passwords in either form.
    QByteArray dump;
    // Dumps the file while the table is still open, so it shows what was saved during opening and
    // not at a later close.
    ASSERT_EQ(qmtest::runProgram("sqlite3", {file(), ".dump"}, &dump), 0);
    for (const QString p : {"Pw-Home-Pop1", "Pw-Home-Smtp2", "Pw-Work-Pop3"}) {
        EXPECT_FALSE(dump.contains(p.toUtf8()));
        EXPECT_FALSE(dump.contains(ConvertPassword(alpha, p).toUtf8()));
    }
    t.First();
    // Fills the state from the current row. The file no longer holds the password, so the value
    // has to come from the keyring.
    SelectEMAccount(t, state, passwords, alpha);
    EXPECT_EQ(state.EM_POPPASSWORD, "Pw-Home-Pop1");
    EXPECT_EQ(state.FROM_EMAIL, "home@example.org");
}

TEST_F(AccountsTest, APostAfterNextStoresThatAccountsBoxesAndAnEmptyOneNeverInherits)
{
    writeOldFile(file(), {{"alpha", "", ""}, {"beta", "", ""}}, alpha);
    TClientDataSet t;
    OpenEMailCfgFile(t, dir.path(), passwords, alpha);
    QString popBox, smtpBox, previous;
    // The boxes are captured by reference and read when Post runs the handler. They must therefore
    // be set before each Post, along with the name the account had before the edit.
    t.BeforePost = [&](TClientDataSet& table) {
        ClientDataSet4BeforePost(table, popBox, smtpBox, previous, passwords, alpha,
                                 QDateTime(QDate(2026, 12, 17), QTime(9, 0)));
    };
    t.First();
    t.Edit();
    popBox = smtpBox = "alpha-pass";
    previous = "alpha";
    t.Post();
    // Next shows beta's (empty) passwords; a post there stores what its boxes hold.
    t.Next();
    EXPECT_EQ(readablePassword(t, "pop3", passwords, alpha), "");
    t.Edit();
    popBox = "beta-pop";
    // An empty box stores no entry, so beta has no SMTP password while alpha has one.
    smtpBox = "";
    previous = "beta";
    t.Post();
    EXPECT_EQ(secretOf("alpha", "pop3"), "alpha-pass");
    EXPECT_EQ(secretOf("beta", "pop3"), "beta-pop");
    EXPECT_EQ(secretOf("beta", "smtp"), "<none>");
    EXPECT_FALSE(t.FieldByName("LastUpdated").AsString().isEmpty());

    // Choosing alpha first puts a password in the state, which makes the empty SMTP password after
    // switching to beta a real check.
    ASSERT_TRUE(CMBEMACCNTChange(t, "alpha", state, passwords, alpha));
    EXPECT_EQ(state.EM_SMTPPASSWORD, "alpha-pass");
    ASSERT_TRUE(CMBEMACCNTChange(t, "beta", state, passwords, alpha));
    EXPECT_EQ(state.EM_POPPASSWORD, "beta-pop");
    EXPECT_EQ(state.EM_SMTPPASSWORD, "") << "never the account chosen before";
    // Account names match by exact case. An unknown name returns false and leaves the state as it
    // was.
    EXPECT_FALSE(CMBEMACCNTChange(t, "Beta", state, passwords, alpha));
    EXPECT_EQ(state.EM_POPPASSWORD, "beta-pop");
}

TEST_F(AccountsTest, RenameMovesThePasswordsAndDeleteRemovesThem)
{
    writeOldFile(file(), {{"old", "p-old", "s-old"}, {"keep", "p-keep", ""}}, alpha);
    TClientDataSet t;
    OpenEMailCfgFile(t, dir.path(), passwords, alpha);
    t.BeforePost = [&](TClientDataSet& table) {
        // The boxes are empty, yet the rename must not lose the passwords: the handler sees that
        // the row's name differs from "old" and carries the stored ones over to the new name.
        ClientDataSet4BeforePost(table, "", "", "old", passwords, alpha,
                                 QDateTime::currentDateTime());
    };
    ASSERT_TRUE(t.Locate("AccountName", "old"));
    t.Edit();
    t.FieldByName("AccountName").SetAsString("new");
    t.Post();
    EXPECT_EQ(secretOf("old", "pop3"), "<none>");
    EXPECT_EQ(secretOf("new", "pop3"), "p-old");
    EXPECT_EQ(secretOf("new", "smtp"), "s-old");

    // Deletion works on the current row, so the cursor is placed on the account first.
    ASSERT_TRUE(t.Locate("AccountName", "new"));
    deleteAccount(t, passwords);
    EXPECT_EQ(secretOf("new", "pop3"), "<none>");
    EXPECT_EQ(secretOf("new", "smtp"), "<none>");
    EXPECT_EQ(secretOf("keep", "pop3"), "p-keep");
}

TEST(AccountsWithoutSecretService, PasswordsLastTheRunAndTheFileKeepsNone)
{
    qmtest::DataFolder dir;
    AlphaArrays alpha;
    BldAlphaArrays(alpha);
    // Stands in for a session without a keyring. The return type has to be spelled out, since a
    // lambda that just throws would otherwise return void and not fit as a store factory.
    AccountPasswords passwords([]() -> std::unique_ptr<platform::keychain::SecretStore> {
        throw platform::keychain::KeychainError("Cannot reach the Secret Service: none");
    });
    QStringList told;
    passwords.tellUser = [&](const QString& text) { told << text; };
    writeOldFile(dir.file(kEMailCfgFile), {{"home", "old-pass", ""}}, alpha);
    TClientDataSet t;
    OpenEMailCfgFile(t, dir.path(), passwords, alpha);
    EXPECT_EQ(told.size(), 1);
    // The file's old form is the only copy: it stays until the user saves the account.
    EXPECT_EQ(readablePassword(t, "pop3", passwords, alpha), "old-pass");
    t.BeforePost = [&](TClientDataSet& table) {
        // The typed password replaces the old one. With no keyring it stays in the passwords
        // object, and the row being posted loses its old form.
        ClientDataSet4BeforePost(table, "typed", "", "home", passwords, alpha,
                                 QDateTime::currentDateTime());
    };
    t.Edit();
    t.Post();
    // The dump below reads the file, so the posted row must be written first.
    t.SaveToFile();
    EXPECT_EQ(passwords.lookup("home", "pop3"), "typed");
    EXPECT_EQ(told.size(), 1) << "told once";
    QByteArray dump;
    ASSERT_EQ(qmtest::runProgram("sqlite3", {dir.file(kEMailCfgFile), ".dump"}, &dump), 0);
    EXPECT_FALSE(dump.contains(ConvertPassword(alpha, "old-pass").toUtf8()));
    EXPECT_FALSE(dump.contains("typed"));
}

} // namespace
