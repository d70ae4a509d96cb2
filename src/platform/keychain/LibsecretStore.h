#pragma once

#include "platform/keychain/SecretStore.h"

#include <memory>

namespace platform::keychain {

// The session's Secret Service (gnome-keyring, KeePassXC, KWallet...) through libsecret. Its
// calls wait for the service without running the program's event loop; a locked keyring makes
// the service ask the user for its password in a window of its own.
//
// Connects and opens a session with the service; throws KeychainError (with the reason) when
// no service is reachable on the session bus.
std::unique_ptr<SecretStore> connectSecretService();

} // namespace platform::keychain
