#pragma once

#include <QLoggingCategory>

namespace platform::os {

// Messages of the operating-system services ("quillmere.os"). Never given a secret.
Q_DECLARE_LOGGING_CATEGORY(lcOs)

} // namespace platform::os
