#pragma once

// Secrets of the program (the catalogue key; mail, cloud and network passwords) kept outside
// its data folder, each found by a set of attributes. Never log, show or store a secret
// anywhere else.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform::keychain {

// Names and values that find a secret, e.g. {"application": "quillmere", "key": "catalogue"}.
// They are not secret: the Secret Service shows them and the key file store puts them in a
// file name.
using Attributes = QMap<QString, QString>;

// A store that cannot be reached, read or written, or attributes it cannot take. The message
// names the store and the reason; it never holds a secret.
class KeychainError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret stored under these attributes, nullopt when there is none. Throws
    // KeychainError when the store cannot be read (a locked keyring counts as unreadable, not
    // as empty).
    virtual std::optional<QByteArray> lookup(const Attributes& attributes) = 0;
    // Stores secret (UTF-8 text without NUL bytes) under these attributes, replacing what was
    // stored under the same ones; label is what keyring managers show. Throws KeychainError.
    virtual void store(const QString& label, const Attributes& attributes,
                       const QByteArray& secret) = 0;
    // Removes the secret stored under these attributes; false when there was none. Throws
    // KeychainError.
    virtual bool remove(const Attributes& attributes) = 0;
    // Where the secrets live, for messages: "the Secret Service" or the key file folder.
    virtual QString where() const = 0;
};

// Throws KeychainError unless the attributes are at least one with non-empty names.
void checkAttributes(const Attributes& attributes);
// Throws KeychainError unless secret can be stored as text: not empty, no NUL, valid UTF-8.
void checkSecret(const QByteArray& secret);
// Overwrites a secret's bytes before the array is released.
void wipe(QByteArray& secret);

} // namespace platform::keychain
