#include "platform/keychain/Logging.h"

Q_LOGGING_CATEGORY(lcKeychain, "qm.keychain")
