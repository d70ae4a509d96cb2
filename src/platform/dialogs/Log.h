#pragma once

#include <QLoggingCategory>

namespace platform::ui {

// Messages of the dialog layer ("quillmere.dialogs"). Never given a secret.
Q_DECLARE_LOGGING_CATEGORY(lcDialogs)

} // namespace platform::ui
