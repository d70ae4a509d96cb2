#pragma once

#include <QLoggingCategory>

namespace platform::image {

// Messages of picture loading ("quillmere.image"). Never given a secret.
Q_DECLARE_LOGGING_CATEGORY(lcImage)

} // namespace platform::image
