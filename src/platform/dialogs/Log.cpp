/*
 * Defines the logging category that showFailure writes to when a notice fails.
 */
#include "platform/dialogs/Log.h"

namespace platform::ui {

Q_LOGGING_CATEGORY(lcDialogs, "quillmere.dialogs")

} // namespace platform::ui
