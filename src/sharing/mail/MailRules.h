#pragma once

// Rules of the mail panel and the mail windows that need no widget.

#include "catalogue/state/SharedState.h"

#include <QString>
#include <QStringList>

namespace sharing::mail {

// The messages listed after a receive: numbers first .. first + count - 1 (the newest
// NUMEMAIL_READ of M, oldest first). count 0 lists nothing.
struct ListedRange {
    int first = 1;
    int count = 0;
};
ListedRange listedRange(int messageCount, int numToRead);
// The message number of a grid row (a row below 0 counts as row 0).
int messageOfRow(const ListedRange& r, int row);

// The message grid's text colour for a style index.
quint32 SetMailGridColor(int styleIndex);

// The To box of a new message: the non-blank To-address options joined by ";" (auto-fill on),
// else empty.
QString autoFillTo(bool autoFill, const QStringList& toOptions);

// The contact window's Select: the To box's text, ";" when it is not blank, the address.
QString appendAddress(const QString& toBox, const QString& address);

// Leaving the POP server box: the SMTP server named after it ("pop" -> "smtp", first
// occurrence, case-sensitive) when the SMTP box is empty; else smtpBox unchanged.
QString smtpFromPopServer(const QString& popServer, const QString& smtpBox);

// The "Use SSL Connection" box for a POP port text: ticked for "995", cleared for "110",
// else as it was.
bool secureFromPort(const QString& popPortText, bool current);

// True when a message may only leave over TLS: the account is secure (its POP port is 995, as
// the "Use SSL Connection" box reads it) or the SMTP port is one of TLS.
bool smtpNeedsTls(int popPort, int smtpPort);

// name with " (n)" before its extension: "photo.jpg", 2 -> "photo (2).jpg".
QString numberedFileName(const QString& name, int n);

// A port box's number, or fallback when it is not one.
int portOr(const QString& text, int fallback);

// What the New/Send button does in each mail mode, and the texts after it.
enum class SendStep { StartNew, Send, BackToReceive };
SendStep sendStepOf(const QString& mode);
// The mode, caption and mode label after a successful send.
struct ModeTexts {
    QString mode, caption, label;
};
ModeTexts afterSend(const QString& replyForwardFlag);
ModeTexts afterStartNew();
ModeTexts afterBackToReceive();

// The first address a reply goes to: the message's Reply-To, else its From.
QString replyAddress(const QStringList& replyTo, const QStringList& from);

} // namespace sharing::mail
