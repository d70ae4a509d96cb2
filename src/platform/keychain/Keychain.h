#pragma once

#include "platform/keychain/SecretStore.h"

#include <memory>

namespace platform::keychain {

// The user's secret store: the Secret Service when one is reachable, else key files in
// userConfigFolder(). Decided at each call; the log says which and why.
std::unique_ptr<SecretStore> openSecretStore();

} // namespace platform::keychain
