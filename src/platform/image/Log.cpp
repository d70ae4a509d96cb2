/*
 * Gives the logging category declared in the header its single definition.
 */
#include "platform/image/Log.h"

namespace platform::image {

Q_LOGGING_CATEGORY(lcImage, "quillmere.image")

} // namespace platform::image
