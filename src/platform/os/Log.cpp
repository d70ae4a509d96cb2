/*
 * Defines the logging category lcOs under the name "quillmere.os".
 */
#include "platform/os/Log.h"

namespace platform::os {

Q_LOGGING_CATEGORY(lcOs, "quillmere.os")

} // namespace platform::os
