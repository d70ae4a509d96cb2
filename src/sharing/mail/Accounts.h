#pragma once

// The mail account table and the chosen account.

#include "catalogue/state/SharedState.h"
#include "platform/table/ClientDataSet.h"
#include "sharing/mail/AccountPasswords.h"
#include "sharing/mail/PasswordSubstitution.h"

#include <QDateTime>

namespace sharing::mail {

// Binds t to ROOTPATH/"EMailCfg.cds", opens it (or creates it empty) in account-name order, and
// moves any password still held in the file into the password store.
void OpenEMailCfgFile(platform::TClientDataSet& t, const QString& root, AccountPasswords& passwords,
                      const AlphaArrays& alpha);

// The names of the accounts in index order, without empty ones (the account combo's items).
QStringList SetEMAccounts(platform::TClientDataSet& t);

// The readable password of the current record: the stored item, else the record's old
// substituted field, else empty. protocol: "pop3" or "smtp".
QString readablePassword(platform::TClientDataSet& t, const QString& protocol,
                         AccountPasswords& passwords, const AlphaArrays& alpha);

// Makes the current record the chosen account (the EM_* fields and FROM_EMAIL).
void SelectEMAccount(platform::TClientDataSet& t, catalogue::MailState& m,
                     AccountPasswords& passwords, const AlphaArrays& alpha);

// Moves to the first record named exactly `name` and chooses it; false (nothing changed) when
// there is none.
bool CMBEMACCNTChange(platform::TClientDataSet& t, const QString& name, catalogue::MailState& m,
                      AccountPasswords& passwords, const AlphaArrays& alpha);

// Before an account record is posted: the two password boxes' texts go to the store (a blank
// box keeps what is stored), the password fields are written empty and LastUpdated is set.
// previousName: the record's name when it was read (empty for a new record): a renamed record
// takes its stored passwords along.
void ClientDataSet4BeforePost(platform::TClientDataSet& t, const QString& popBox,
                              const QString& smtpBox, const QString& previousName,
                              AccountPasswords& passwords, const AlphaArrays& alpha,
                              const QDateTime& now);

// Deletes the current record and its stored passwords.
void deleteAccount(platform::TClientDataSet& t, AccountPasswords& passwords);

} // namespace sharing::mail
