#pragma once

// Names of the camera window's snapshots.

#include <QDateTime>
#include <QStringList>

namespace presentation {

// "CAM" + the local date and time as the locale's short date and a 24-hour time, without "/",
// ":" or " ", + ".jpg". A name already in taken gets "-2", "-3"... before ".jpg", so two
// snapshots in one second are both kept when saved into one folder.
QString thumbName(const QDateTime& when, const QStringList& taken = {});

} // namespace presentation
