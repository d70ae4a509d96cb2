/*
 * Gives tests a throwaway folder and runs programs for them; failed setup throws, while failed
 * reads and runs show only in the return value.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace qmtest {

DataFolder::DataFolder() : dir_(QDir::tempPath() + "/qmtest-XXXXXX")
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString DataFolder::file(const QString& name) const
{
    return dir_.filePath(name);
}

QString DataFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString p = file(name);
    // QFile does not create folders, so for "a/b.txt" the folder "a" must exist before the open.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + p.toStdString());
    return p;
}

// A file that cannot be opened reads the same as an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int runProgram(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs))
        return -1;
    // A program that reads its input to the end would otherwise wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs))
        return -1;
    if (out)
        *out = p.readAll();
    // A crash gives -1, as a timeout does.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString sourceDir()
{
    const QByteArray d = qgetenv("QM_SOURCE_DIR");
    // Unset and empty both mean the current folder.
    return d.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(d);
}

} // namespace qmtest
