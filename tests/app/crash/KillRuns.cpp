/*
 * Runs one operation in a child process of this same test program, can kill it after a given
 * delay, and offers the checks for what is left on disk. Parent and child share two channels: an
 * environment variable carries the folder to the child, and the word "ready" on standard output
 * tells the parent when to start counting. The other helpers copy a prepared folder, turn tables
 * into comparable text, run SQLite's check, list hidden leftovers and claim the folder. startOn
 * may change the folder, so damage left by the kill itself has to be looked for before it.
 */
#include "KillRuns.h"

#include "catalogue/DataFolderSafety.h"
#include "platform/os/FolderLock.h"
#include "platform/table/ClientDataSet.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace crashtest {

namespace {
// runChild sets this in a copy of the environment meant for the child, so the parent's own
// childFolder() is not affected.
constexpr const char* kFolderVariable = "QM_CRASH_FOLDER";
} // namespace

QString childFolder()
{
    return qEnvironmentVariable(kFolderVariable);
}

void sayReady()
{
    // Standard output to a pipe is buffered in blocks. Without the flush the word could stay in
    // the child until it ends, and the parent would start its clock too late.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

ChildRun runChild(const QString& name, const QString& folder, qint64 killAfterUs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFolderVariable), folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Both options are needed: the filter picks one test, and disabled tests are skipped unless
    // asked for. A name that matches no test never prints "ready" and is reported below.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CrashChild.DISABLED_") + name,
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ChildRun run;
    if (!child.waitForStarted(30000)) {
        ADD_FAILURE() << "the child did not start: " << child.errorString().toStdString();
        return run;
    }
    QByteArray out;
    // The test framework prints lines of its own and output may arrive in pieces, so it is
    // collected until the word is complete. The 60 seconds apply to each wait, not to the whole
    // loop.
    while (!out.contains("ready\n") && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    if (!out.contains("ready\n")) {
        ADD_FAILURE() << name.toStdString() << " never got ready: " << out.constData()
                      << child.readAllStandardError().constData();
        child.kill();
        child.waitForFinished(10000);
        return run;
    }
    QElapsedTimer clock;
    clock.start();
    if (killAfterUs >= 0) {
        QThread::usleep(quint64(killAfterUs));
        // QProcess learns of an exit only while it handles events. The wait of 0 ms lets it notice
        // a child that has already ended, which state() alone could still call running.
        run.killed = child.state() != QProcess::NotRunning && !child.waitForFinished(0);
        child.kill();
        child.waitForFinished(30000);
        // The child may still end by itself between the test above and kill(). Only a crash exit
        // shows that the signal ended it.
        run.killed = run.killed && child.exitStatus() == QProcess::CrashExit;
        return run;
    }
    const bool ended = child.waitForFinished(120000);
    // Counted from when the parent saw "ready" until the process is gone, so the child's own
    // clean-up is included. 2500000 ns become 2500 us.
    run.readyToEndUs = clock.nsecsElapsed() / 1000;
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << name.toStdString() << " failed on its own: " << child.readAllStandardOutput().constData()
        << child.readAllStandardError().constData();
    return run;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // QFile::copy does not overwrite, so the target must not already hold these files. The
        // first failed copy ends the function and leaves a partial copy.
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            ASSERT_TRUE(QFile::copy(path, target)) << path.toStdString();
    }
}

namespace {

QStringList tableFiles(const QString& folder)
{
    QStringList files;
    // Name filters ignore case unless QDir::CaseSensitive is given, so a backup's "MediaD.CDS" is
    // found too.
    QDirIterator it(folder, {QStringLiteral("*.cds")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString rowsOf(const QString& path)
{
    platform::TClientDataSet t;
    t.SetFileName(path);
    t.Open();
    // The map sorts by ID, so rows stored as 7, 3 are written as 3, 7 and a mere change of storage
    // order makes no difference. Tables without an ID column are numbered in reading order.
    std::map<qint64, QString> rows;
    qint64 seq = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        QString row;
        for (int i = 0; i < t.FieldCount(); ++i) {
            const platform::TField& f = t.Fields(i);
            const bool bytes = f.DataType() == platform::FieldType::Graphic;
            row +=
                f.FieldName() + QLatin1Char('=') +
                (bytes
                     ? QString::fromLatin1(
                           QCryptographicHash::hash(f.AsBytes(), QCryptographicHash::Sha1).toHex())
                     : f.AsString()) +
                QLatin1Char('|');
        }
        const platform::TField* id = t.FindField(QStringLiteral("ID"));
        rows[id ? qint64(id->AsInteger()) : ++seq] = row;
    }
    t.Close();
    QString text;
    for (const auto& [id, row] : rows)
        text += row + QLatin1Char('\n');
    return text;
}

} // namespace

TableTexts tableTexts(const QString& folder)
{
    TableTexts texts;
    for (const QString& path : tableFiles(folder)) {
        const QString name = QDir(folder).relativeFilePath(path);
        // The texts compared come from different folders. With the folder's path replaced,
        // "/tmp/a/d/x.jpg" and "/tmp/b/d/x.jpg" both read "<folder>/x.jpg".
        try {
            // Rows may name files of the folder: the folder itself is not part of the rows.
            texts[name] =
                rowsOf(path).replace(QDir(folder).absolutePath(), QStringLiteral("<folder>"));
        } catch (const std::exception& e) {
            texts[name] = QStringLiteral("unreadable: ") + QString::fromUtf8(e.what());
        }
    }
    return texts;
}

QStringList damagedTables(const QString& folder)
{
    QStringList damaged;
    for (const QString& path : tableFiles(folder)) {
        QByteArray out;
        // The exit code is not looked at: anything but "ok", empty output included, lists the
        // table as damaged.
        qmtest::runProgram(QStringLiteral("sqlite3"),
                           {path, QStringLiteral("PRAGMA integrity_check")}, &out);
        if (out.trimmed() != "ok")
            damaged << QDir(folder).relativeFilePath(path) + QStringLiteral(": ") +
                           QString::fromUtf8(out.trimmed());
    }
    return damaged;
}

QStringList hiddenLeftovers(const QString& folder)
{
    QStringList left;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.startsWith(QLatin1Char('.')) &&
            name != QLatin1String(platform::os::FolderLock::kFileName))
            left << QDir(folder).relativeFilePath(it.filePath());
    }
    left.sort();
    return left;
}

void startOn(const QString& folder)
{
    // No sweep thread is handed to claimDataFolder here, and killAtRandom looks for leftovers as
    // soon as this returns.
    platform::os::FolderLock lock;
    const QString refused = catalogue::claimDataFolder(lock, folder);
    ASSERT_TRUE(refused.isEmpty()) << refused.toStdString();
}

} // namespace crashtest
