#pragma once

// A service's tokens: the secrets in the user's secret store, a marker file in the data folder
// ("googlephotos.ini", "dropbox.ini") that holds nothing secret. A token found in the marker
// file (written there by an older copy or by hand) is moved into the store.

#include "platform/keychain/SecretStore.h"

#include <QString>

namespace platform::cloud {

struct Tokens {
    QString access, refresh;
    bool empty() const { return access.isEmpty() && refresh.isEmpty(); }
};

class TokenStore {
public:
    // service names the tokens in the store ("googlephotos", "dropbox"); section is the marker
    // file's section ("tokens", or "General" for the unnamed one).
    TokenStore(platform::keychain::SecretStore& secrets, QString service);

    void setFile(const QString& iniPath, const QString& section);
    const QString& file() const { return ini_; }

    // The stored tokens (empty when none). Moves tokens found in the marker file into the
    // store and rewrites the file without them. Throws KeychainError or FileError.
    Tokens load();
    // Stores the tokens and writes the marker file (atomically, mode 0600).
    void save(const Tokens& tokens);
    // Forgets the stored tokens and the marker file's entries.
    void clear();

    platform::keychain::Attributes attributes() const;

private:
    void writeMarker(bool stored);

    platform::keychain::SecretStore& secrets_;
    QString service_, ini_, section_;
};

} // namespace platform::cloud
