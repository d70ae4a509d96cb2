#pragma once

#include <QLoggingCategory>

namespace platform::media {

// Messages of the media player ("quillmere.media").
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

} // namespace platform::media
