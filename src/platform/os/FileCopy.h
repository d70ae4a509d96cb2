#pragma once

#include <QString>

namespace platform::os {

// The bytes of source into a new temporary file beside target (in the kernel where it can),
// then renamed over target: a reader never sees half a file. Returns the reason of a failure,
// empty on success; a failed copy leaves target as it was and no temporary file.
QString copyFileBytes(const QString& source, const QString& target);

} // namespace platform::os
