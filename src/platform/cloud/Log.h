#pragma once

#include <QLoggingCategory>

namespace platform::cloud {

// Messages of the cloud services ("quillmere.cloud"). Never given a token, key or code.
Q_DECLARE_LOGGING_CATEGORY(lcCloud)

} // namespace platform::cloud
