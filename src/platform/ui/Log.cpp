/*
 * Defines the logging category that the header declares.
 */
#include "platform/ui/Log.h"

namespace platform::ui {

Q_LOGGING_CATEGORY(lcUi, "quillmere.ui")

} // namespace platform::ui
