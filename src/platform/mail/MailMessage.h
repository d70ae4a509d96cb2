#pragma once

// Mail messages: reading one received from a server (RFC 2047 words, charsets, parts in order,
// RFC 2231 names) and writing one to send (Date, Message-ID, UTF-8 text, base64 files).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform::mail {

struct MailPart {
    enum Kind { Text, File };
    Kind kind = Text;
    QString subtype;           // "plain", "html"... for a text part
    QString text;              // a text part's text
    QString fileName;          // a file's name, passed through the bare-name check
    bool nameReplaced = false; // the sender's name was refused and fileName generated
    QString nameFault;         // why it was refused
    QByteArray data;           // a file's decoded bytes
};

struct ParsedMessage {
    QString from, to, cc, replyTo, subject; // addresses as display texts
    QStringList replyToAddresses, fromAddresses;
    QDateTime date;
    QString plainBody;            // the text of a message that is one text part
    bool plainBodyIsHtml = false; // that part is text/html
    QList<MailPart> parts;        // the parts of a multipart message, depth first, in order
};

// Reads a message (or only its header). Throws MailError when it is not a message.
ParsedMessage parseMessage(const QByteArray& raw);

struct OutgoingMessage {
    QString from, replyTo;
    QStringList to, cc; // addresses
    QString subject, body;
    QStringList attachments; // full paths of files, sent in this order under their names
    QDateTime date;
};

// Writes the message to path (mode 0600, CRLF lines), reading attachments as it goes so a large
// file is never held in memory. Throws MailError (a missing attachment, a line break in a
// header text).
void buildMessageFile(const OutgoingMessage& message, const QString& path);

} // namespace platform::mail
