/*
 * Defines the logging category that the table code writes its messages to.
 */
#include "platform/table/Log.h"

namespace platform {

Q_LOGGING_CATEGORY(lcTable, "quillmere.table")

} // namespace platform
