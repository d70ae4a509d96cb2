#pragma once

#include <QLoggingCategory>

namespace platform {

// Messages of the table engine ("quillmere.table"). Never given a secret.
Q_DECLARE_LOGGING_CATEGORY(lcTable)

} // namespace platform
