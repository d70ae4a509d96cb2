/*
 * Turns a link or a path into a command line for the desktop's opener and starts it.
 * openExternalCommand only checks and builds, so it can be called without starting anything;
 * openExternal runs what it returns and passes a refusal on through error.
 */
#include "platform/os/OpenExternal.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform::os {

std::optional<Command> openExternalCommand(const QString& target, QString* error)
{
    auto refuse = [&](const QString& why) -> std::optional<Command> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (target.trimmed().isEmpty())
        return refuse(QStringLiteral("Nothing to open."));
    for (const QChar c : target)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return refuse(QStringLiteral("The name holds a control character: \"%1\"").arg(target));

    const QUrl url(target, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Only these three schemes count as addresses. Anything else is looked up as a path, so
    // "ftp:a" is refused unless a file of that name exists.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        if (!url.isValid())
            return refuse(QStringLiteral("Not a valid address: \"%1\"").arg(target));
        return Command{QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)}};
    }
    const QFileInfo info(target);
    if (!info.exists())
        return refuse(QStringLiteral("Cannot open \"%1\": no such file.").arg(target));
    return Command{QStringLiteral("xdg-open"), {info.absoluteFilePath()}};
}

bool openExternal(const QString& target, QString* error)
{
    const auto cmd = openExternalCommand(target, error);
    if (!cmd)
        return false;
    // Success means that the opener was started, not that it could show the target.
    if (!QProcess::startDetached(cmd->program, cmd->arguments)) {
        if (error)
            *error = QStringLiteral("Cannot start \"%1\".").arg(cmd->program);
        return false;
    }
    return true;
}

} // namespace platform::os
