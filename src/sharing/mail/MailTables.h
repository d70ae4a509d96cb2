#pragma once

// Layouts of the mail account table "EMailCfg.cds" and the contact table "EMailAddr.cds".

#include "platform/table/ClientDataSet.h"

namespace sharing::mail {

inline constexpr const char* kEMailCfgFile = "EMailCfg.cds";
inline constexpr const char* kEMailCfgIndex = "AccountName";
inline constexpr const char* kEMailAddrFile = "EMailAddr.cds";
inline constexpr const char* kEMailAddrIndex = "ID";

// AccountName(20), POPServer(50), POPPort, POPAccount(50), POPPassword(25), EMailAddress(50),
// SMTPServer(50), SMTPPort, SMTPType(12), SMTPAccount(50), SMTPPassword(25), LastUpdated(24).
void defineEMailCfgTable(platform::TClientDataSet& t);
// ID, EMailName(150), EMailAddr(150), DateCreated(25), LastUpdated (date-time).
void defineEMailAddrTable(platform::TClientDataSet& t);

// A new account record: POP3 on 110, SMTP on 25 with "Simple Login".
void ClientDataSet4NewRecord(platform::TClientDataSet& t);

} // namespace sharing::mail
