#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace qmtest {

// A fresh temporary data folder for one test, removed when the test ends.
class DataFolder {
public:
    DataFolder();
    QString path() const { return dir_.path(); }
    // Full path of a name inside the folder.
    QString file(const QString& name) const;
    // Writes bytes to a name inside the folder (parent folders are created) and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

QByteArray readAll(const QString& path);

// Runs a program without a shell; returns its exit code (-1 when it could not start).
int runProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr,
               int timeoutMs = 60000);

// The source tree, for shipped fixtures under tests/data.
QString sourceDir();

} // namespace qmtest
