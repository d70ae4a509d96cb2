#pragma once

#include <QString>

#include <sys/types.h>

namespace platform::os {

// The bytes of source into a new temporary file beside target (in the kernel where it can),
// then renamed over target: a reader never sees half a file. Returns the reason of a failure,
// empty on success; a failed copy leaves target as it was and no temporary file.
QString copyFileBytes(const QString& source, const QString& target);

// size bytes of the open file in, from its start, appended to the open file out (in the
// kernel where it can); in's own position is not used. A source that got shorter while copied
// ends the copy early. Returns the reason of a failure, empty on success.
QString copyDescriptorBytes(int in, int out, off_t size);

} // namespace platform::os
