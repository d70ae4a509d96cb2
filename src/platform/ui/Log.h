#pragma once

#include <QLoggingCategory>

namespace platform::ui {

// Messages of the tile list and the directory tree ("quillmere.ui"). Never given a secret.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace platform::ui
