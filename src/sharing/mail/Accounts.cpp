/*
 * Keeps the mail account table and the password store in step. Opening the table moves passwords
 * still held in its fields into the store; later reads ask the store first and the field second.
 * Posting a record sends the typed passwords to the store and empties the fields, and renaming or
 * deleting an account does the same to its stored entries. The functions work on the table's
 * current record, so their callers must have placed it, and several of them move it.
 */
#include "sharing/mail/Accounts.h"

#include "sharing/mail/MailTables.h"

#include <QFileInfo>
#include <QLocale>

namespace sharing::mail {

using platform::TClientDataSet;

namespace {

const char* fieldOf(const QString& protocol)
{
    // Any protocol text other than "pop3" is taken as SMTP.
    return protocol == QLatin1String("pop3") ? "POPPassword" : "SMTPPassword";
}

platform::keychain::MailEntry entryOf(TClientDataSet& t, const QString& protocol)
{
    const bool pop = protocol == QLatin1String("pop3");
    return {t.FieldByName("AccountName").AsString(), protocol,
            t.FieldByName(pop ? "POPServer" : "SMTPServer").AsString(),
            t.FieldByName(pop ? "POPAccount" : "SMTPAccount").AsString()};
}

// Moves the old substituted passwords of every record into the store and saves the emptied
// fields at once. Left as they are when the store is missing: they are the only copy.
void moveStoredPasswords(TClientDataSet& t, AccountPasswords& passwords, const AlphaArrays& alpha)
{
    bool changed = false;
    const auto beforePost = t.BeforePost;
    // The Post calls below would otherwise run the table's handler for every record moved; it is
    // put back after the loop.
    t.BeforePost = nullptr;
    for (t.First(); !t.Eof(); t.Next()) {
        for (const char* protocol : {"pop3", "smtp"}) {
            const QString field = t.FieldByName(fieldOf(protocol)).AsString();
            if (field.isEmpty())
                continue;
            passwords.store(entryOf(t, protocol), UnConvertPassword(alpha, field));
            // Asked after the store call, because that call may be the one that finds the service
            // missing. The field then stays filled, and readablePassword can still read it.
            if (!passwords.persistent())
                break;
            // The field is emptied only after the store took the password; a KeychainError thrown
            // above leaves this field untouched.
            t.Edit();
            t.FieldByName(fieldOf(protocol)).SetAsString(QString());
            t.Post();
            changed = true;
        }
    }
    t.BeforePost = beforePost;
    if (changed)
        t.SaveToFile();
}

} // namespace

void OpenEMailCfgFile(TClientDataSet& t, const QString& root, AccountPasswords& passwords,
                      const AlphaArrays& alpha)
{
    // The fields must be defined before CreateDataSet can build an empty table from them.
    if (t.FieldDefs().empty())
        defineEMailCfgTable(t);
    t.SetFileName(root + "/" + kEMailCfgFile);
    if (QFileInfo::exists(t.FileName())) {
        if (!t.Active())
            t.Open();
    } else {
        t.CreateDataSet();
        t.SaveToFile();
    }
    t.SetIndexFieldNames(kEMailCfgIndex);
    moveStoredPasswords(t, passwords, alpha);
    // The move leaves the table past its last record, so the first account is made current again.
    t.First();
}

QStringList SetEMAccounts(TClientDataSet& t)
{
    QStringList names;
    const int at = t.RecNo();
    for (t.First(); !t.Eof(); t.Next()) {
        const QString name = t.FieldByName("AccountName").AsString();
        if (!name.isEmpty())
            names << name;
    }
    // Back to the record that was current.
    t.First();
    // RecNo counts from 1: for record 3 the loop steps twice from the first. A value of 0 or 1
    // stays on the first record.
    for (int i = 1; i < at && !t.Eof(); ++i)
        t.Next();
    return names;
}

QString readablePassword(TClientDataSet& t, const QString& protocol, AccountPasswords& passwords,
                         const AlphaArrays& alpha)
{
    const QString stored = passwords.lookup(t.FieldByName("AccountName").AsString(), protocol);
    if (!stored.isEmpty())
        return stored;
    // Covers a password that was never moved, for one when no keyring was running at opening.
    return UnConvertPassword(alpha, t.FieldByName(fieldOf(protocol)).AsString());
}

void SelectEMAccount(TClientDataSet& t, catalogue::MailState& m, AccountPasswords& passwords,
                     const AlphaArrays& alpha)
{
    m.EM_POPSERVER = t.FieldByName("POPServer").AsString();
    m.EM_POPPORT = t.FieldByName("POPPort").AsInteger();
    m.EM_POPACCOUNT = t.FieldByName("POPAccount").AsString();
    m.EM_POPPASSWORD = readablePassword(t, "pop3", passwords, alpha);
    m.EM_SMTPSERVER = t.FieldByName("SMTPServer").AsString();
    m.EM_SMTPPORT = t.FieldByName("SMTPPort").AsInteger();
    m.EM_SMTPACCOUNT = t.FieldByName("SMTPAccount").AsString();
    m.EM_SMTPPASSWORD = readablePassword(t, "smtp", passwords, alpha);
    // Only the exact text "None" gives 0; "Simple Login", an empty field or any other text gives
    // 1.
    m.EM_SMTPTYPE = t.FieldByName("SMTPType").AsString() == QLatin1String("None") ? 0 : 1;
    m.FROM_EMAIL = t.FieldByName("EMailAddress").AsString();
}

bool CMBEMACCNTChange(TClientDataSet& t, const QString& name, catalogue::MailState& m,
                      AccountPasswords& passwords, const AlphaArrays& alpha)
{
    if (!t.Locate("AccountName", name))
        return false;
    SelectEMAccount(t, m, passwords, alpha);
    return true;
}

void ClientDataSet4BeforePost(TClientDataSet& t, const QString& popBox, const QString& smtpBox,
                              const QString& previousName, AccountPasswords& passwords,
                              const AlphaArrays& alpha, const QDateTime& now)
{
    const QString name = t.FieldByName("AccountName").AsString();
    // Renaming comes before the storing below: a blank box then finds its old password under the
    // new name, and a typed one is not overwritten by the moved one.
    if (!previousName.isEmpty() && previousName != name)
        passwords.renameAccount(previousName, name);
    const std::pair<const char*, QString> boxes[] = {{"pop3", popBox}, {"smtp", smtpBox}};
    for (const auto& [protocol, box] : boxes) {
        QString password = box;
        // A blank box falls back to the record's own field, so a password not yet moved reaches
        // the store before the field is emptied. When both are blank, nothing is stored and the
        // existing entry stays.
        if (password.trimmed().isEmpty())
            password = UnConvertPassword(alpha, t.FieldByName(fieldOf(protocol)).AsString());
        if (!password.trimmed().isEmpty())
            passwords.store(entryOf(t, protocol), password);
        t.FieldByName(fieldOf(protocol)).SetAsString(QString());
    }
    // Cut to 24 characters, the size of the LastUpdated field in the table's definition.
    t.FieldByName("LastUpdated")
        .SetAsString(QLocale().toString(now, QLocale::ShortFormat).left(24));
}

void deleteAccount(TClientDataSet& t, AccountPasswords& passwords)
{
    // Read before Delete, after which the current record is another one.
    const QString name = t.FieldByName("AccountName").AsString();
    t.Delete();
    // Stored passwords go by account name, so they stay while another record still bears it. An
    // empty name removes nothing. When such a record is found, Locate makes it current.
    if (!name.isEmpty() && !t.Locate("AccountName", name))
        passwords.removeAccount(name);
}

} // namespace sharing::mail
