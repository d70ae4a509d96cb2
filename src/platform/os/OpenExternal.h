#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform::os {

struct Command {
    QString program;
    QStringList arguments;
};

// The command that opens target with the desktop's default application: "xdg-open" with the
// target as its one argument. Only existing local files (made absolute, so a name starting
// with "-" cannot pass as an option) and http, https and mailto addresses are accepted; anything
// else gives nullopt and *error says why.
std::optional<Command> openExternalCommand(const QString& target, QString* error = nullptr);

// Starts that command without a shell and without waiting; false (with *error) when the target
// was refused or the opener could not be started.
[[nodiscard]] bool openExternal(const QString& target, QString* error = nullptr);

} // namespace platform::os
