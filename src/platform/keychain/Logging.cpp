/*
 * Defines the logging category "quillmere.keychain", the name that Qt's logging rules filter by.
 */
#include "platform/keychain/Logging.h"

Q_LOGGING_CATEGORY(lcKeychain, "quillmere.keychain")
