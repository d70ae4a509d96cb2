#pragma once

// Kill runs: an operation of the program runs in a child process (a disabled test of this same
// program, started on a copy of a prepared data folder) and is killed with SIGKILL at a random
// moment after it says it is ready. The parent then looks at what the kill left.

#include <QMap>
#include <QString>
#include <QStringList>

namespace crashtest {

// In a child run: the data folder it works on (empty in the parent).
QString childFolder();
// In a child run: everything is set up, the operation starts now.
void sayReady();

struct ChildRun {
    bool killed = false;     // the kill landed before the child ended
    qint64 readyToEndUs = 0; // how long the operation ran, when it was not killed
};
// Runs the disabled test `CrashChild.DISABLED_<name>` of this program on folder; killAfterUs < 0
// lets it end by itself (and it must end well).
ChildRun runChild(const QString& name, const QString& folder, qint64 killAfterUs);

// A whole copy of a folder, hidden files included.
void copyFolder(const QString& from, const QString& to);

// Every table file under folder ("*.cds", any depth), read as the next start reads it: its
// rows as text in ID order (pictures by their hash, the folder's own path as "<folder>"), by
// path relative to folder.
// A table that cannot be read gives its error as its content.
using TableTexts = QMap<QString, QString>;
TableTexts tableTexts(const QString& folder);
// Table files whose SQLite integrity check does not say "ok".
QStringList damagedTables(const QString& folder);
// Hidden files and folders under folder (every temporary the program makes is hidden), but the
// data folder's lock file.
QStringList hiddenLeftovers(const QString& folder);
// What the next start does first: claims the folder and sweeps a killed run's temporaries.
void startOn(const QString& folder);

} // namespace crashtest
