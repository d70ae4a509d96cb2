#pragma once

#include "platform/keychain/SecretStore.h"

namespace platform::keychain {

// Secrets as files in one folder, for a session without a Secret Service: one file per set of
// attributes, holding the secret exactly, mode 0600 from its creation on and replaced
// atomically. Anyone who can read the user's files can read them.
class KeyFileStore final : public SecretStore {
public:
    explicit KeyFileStore(QString folder);

    std::optional<QByteArray> lookup(const Attributes& attributes) override;
    void store(const QString& label, const Attributes& attributes,
               const QByteArray& secret) override;
    bool remove(const Attributes& attributes) override;
    QString where() const override;

    // The file that holds the secret of these attributes: "name=value" pairs in name order,
    // joined by ",", percent-encoded so no attribute can reach outside the folder, and
    // ".secret", e.g. "application=quillmere,key=catalogue.secret". Throws KeychainError for
    // attributes that give no valid file name.
    QString pathFor(const Attributes& attributes) const;

private:
    QString folder_;
};

// The program's folder in the user's config folder: $XDG_CONFIG_HOME/quillmere, or
// ~/.config/quillmere when XDG_CONFIG_HOME is unset or not an absolute path.
QString userConfigFolder();

} // namespace platform::keychain
