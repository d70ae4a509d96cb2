#pragma once

#include <QLoggingCategory>

// Which store holds the secrets and why; never a secret itself.
Q_DECLARE_LOGGING_CATEGORY(lcKeychain)
