#pragma once

#include <QStringList>

namespace platform::ui {

// The places a directory tree offers as drives: "/" first, then the volumes mounted under
// /media, /run/media/<user> and /mnt, as real paths.
QStringList driveRoots();

// The drives among the given mount points, for the user named (sorted, "/" first).
QStringList drivesAmong(const QStringList& mountPoints, const QString& userName);

} // namespace platform::ui
