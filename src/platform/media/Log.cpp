/*
 * Defines the category that the player's warnings are logged under.
 */
#include "platform/media/Log.h"

namespace platform::media {

Q_LOGGING_CATEGORY(lcMedia, "quillmere.media")

} // namespace platform::media
