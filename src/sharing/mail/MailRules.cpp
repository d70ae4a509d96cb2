/*
 * Holds the decisions of the mail panel as plain functions: which messages are listed, what the
 * address, server and port boxes turn into, and what the send button does next. They keep no
 * state; the caller passes in the current texts and takes back the new ones. The mode text links
 * the button functions: sendStepOf reads it to pick a step, and the ModeTexts returned after that
 * step carry the mode for the next press.
 */
#include "sharing/mail/MailRules.h"

#include "platform/mail/CurlTransfer.h"

#include <algorithm>

namespace sharing::mail {

ListedRange listedRange(int messageCount, int numToRead)
{
    if (messageCount <= 0 || numToRead <= 0)
        return {1, 0};
    // With 100 messages and 20 to read, first is 81 and count 20. With 5 messages the difference
    // is -14, so first is held at 1 and count becomes 5.
    const int first = std::max(1, messageCount - numToRead + 1);
    return {first, messageCount - first + 1};
}

int messageOfRow(const ListedRange& r, int row)
{
    return r.first + std::max(0, row);
}

quint32 SetMailGridColor(int i)
{
    if (i <= 3)
        return 0xFFFFFFFF;
    if (i <= 7)
        return 0xFFA52A2A;
    if (i == 8)
        return 0xFFFFA500;
    if (i <= 11)
        return 0xFF000000;
    switch (i) {
    case 12:
        return 0xFF708090;
    case 13:
        return 0xFF4169E1;
    case 14:
        return 0xFFBC8F8F;
    case 15:
        return 0xFFFA8072;
    case 16:
        return 0xFF8A2BE2;
    case 17:
        return 0xFFF0FBFF;
    case 22:
        return 0xFFF0FBFF;
    case 23:
    case 24:
        return 0xFF808080;
    default:
        break;
    }
    // Reached by 18 to 21, which get the first value, and by 25 and above, which get the second.
    return i <= 21 ? 0xFF000000 : 0xFFF0FBFF;
}

QString autoFillTo(bool autoFill, const QStringList& toOptions)
{
    if (!autoFill)
        return {};
    QStringList kept;
    // Blank options are skipped, but kept ones are joined as written, with their outer blanks.
    for (const QString& a : toOptions)
        if (!a.trimmed().isEmpty())
            kept << a;
    return kept.join(u';');
}

QString appendAddress(const QString& toBox, const QString& address)
{
    return toBox + (toBox.trimmed().isEmpty() ? QString() : QStringLiteral(";")) + address;
}

QString smtpFromPopServer(const QString& popServer, const QString& smtpBox)
{
    // "mypop3" becomes "mysmtp3": the three letters are replaced and the text on both sides stays.
    // A filled SMTP box is never overwritten.
    const int p = popServer.indexOf(QLatin1String("pop"));
    if (!smtpBox.isEmpty() || p < 0)
        return smtpBox;
    return popServer.left(p) + "smtp" + popServer.mid(p + 3);
}

bool secureFromPort(const QString& popPortText, bool current)
{
    // The text must match exactly; "995" with a blank beside it leaves the box as it was.
    if (popPortText == QLatin1String("995"))
        return true;
    if (popPortText == QLatin1String("110"))
        return false;
    return current;
}

bool smtpNeedsTls(int popPort, int smtpPort)
{
    // Either port is enough: a POP port of 995 demands TLS even when the SMTP port is 25.
    return popPort == 995 || platform::mail::isImplicitTlsPort(smtpPort);
}

QString numberedFileName(const QString& name, int n)
{
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not start an extension: ".profile" with 2 gives ".profile (2)".
    // Only the last dot counts, so "a.tar.gz" gives "a.tar (2).gz".
    const auto at = dot > 0 ? dot : name.size();
    return name.left(at) + QStringLiteral(" (%1)").arg(n) + name.mid(at);
}

int portOr(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Blanks around the number are accepted; an empty box or one with other text gives the
    // fallback.
    return ok ? n : fallback;
}

SendStep sendStepOf(const QString& mode)
{
    if (mode == QLatin1String("N"))
        return SendStep::Send;
    if (mode == QLatin1String("S"))
        return SendStep::BackToReceive;
    // Mode "R" lands here, as does any unknown or empty mode.
    return SendStep::StartNew;
}

ModeTexts afterSend(const QString& flag)
{
    // An empty flag means a new message was sent. Its mode "S" makes the next press go back to
    // receiving, while the "R" after a reply or forward makes it start a new message.
    if (flag.isEmpty())
        return {"S", "Send", " - New Message Sent - "};
    return {"R", "Send",
            flag == QLatin1String("R") ? " - Reply Message Sent - " : " - Forward Message Sent - "};
}

ModeTexts afterStartNew()
{
    return {"N", "Send", " - Compose New - "};
}

ModeTexts afterBackToReceive()
{
    return {"R", "New", " - Receive Mode - "};
}

QString replyAddress(const QStringList& replyTo, const QStringList& from)
{
    // All Reply-To addresses are used together; From counts only when that list is empty.
    return !replyTo.isEmpty() ? replyTo.join(u';') : from.join(u';');
}

} // namespace sharing::mail
