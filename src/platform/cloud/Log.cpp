/*
 * Defines the logging category that Log.h declares for the cloud code.
 */
#include "platform/cloud/Log.h"

namespace platform::cloud {

Q_LOGGING_CATEGORY(lcCloud, "quillmere.cloud")

} // namespace platform::cloud
