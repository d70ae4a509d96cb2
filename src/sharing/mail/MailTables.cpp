/*
 * Defines the fields of the account and contact tables and fills in the defaults of a new account
 * record. The definitions must be set before a table is created, and other code finds the fields
 * by these exact names.
 */
#include "sharing/mail/MailTables.h"

namespace sharing::mail {

using platform::FieldType;

void defineEMailCfgTable(platform::TClientDataSet& t)
{
    // LastUpdated is text here but a date-time in the contact table, so code for one does not fit
    // the other.
    t.SetFieldDefs({
        {"AccountName", FieldType::String, 20},
        {"POPServer", FieldType::String, 50},
        {"POPPort", FieldType::Integer, 0},
        {"POPAccount", FieldType::String, 50},
        {"POPPassword", FieldType::String, 25},
        {"EMailAddress", FieldType::String, 50},
        {"SMTPServer", FieldType::String, 50},
        {"SMTPPort", FieldType::Integer, 0},
        {"SMTPType", FieldType::String, 12},
        {"SMTPAccount", FieldType::String, 50},
        {"SMTPPassword", FieldType::String, 25},
        {"LastUpdated", FieldType::String, 24},
    });
}

void defineEMailAddrTable(platform::TClientDataSet& t)
{
    t.SetFieldDefs({
        {"ID", FieldType::AutoInc, 0},
        {"EMailName", FieldType::String, 150},
        {"EMailAddr", FieldType::String, 150},
        {"DateCreated", FieldType::String, 25},
        {"LastUpdated", FieldType::DateTime, 0},
    });
}

void ClientDataSet4NewRecord(platform::TClientDataSet& t)
{
    t.FieldByName("POPPort").SetAsInteger(110);
    t.FieldByName("SMTPPort").SetAsInteger(25);
    // This text fills the field's 12 characters exactly, and SelectEMAccount reads it as type 1.
    t.FieldByName("SMTPType").SetAsString("Simple Login");
}

} // namespace sharing::mail
