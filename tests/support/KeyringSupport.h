#pragma once

// For tests run by with-keyring.sh: the session's gnome-keyring through libsecret's own
// `secret-tool`, and locking it the way a screen lock or a timeout does.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace qmtest {

// `secret-tool <args>` with input on stdin; its exit code, its standard output in *out.
inline int secretTool(const QStringList& args, QByteArray* out = nullptr,
                      const QByteArray& input = {})
{
    QProcess p;
    p.start("secret-tool", args);
    if (!p.waitForStarted(30000))
        return -1;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Locks the keyring gnome-keyring-daemon --unlock made; true when the service agreed.
inline bool lockLoginKeyring()
{
    QProcess p;
    p.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                      "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                      "[objectpath '/org/freedesktop/secrets/collection/login']"});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace qmtest
