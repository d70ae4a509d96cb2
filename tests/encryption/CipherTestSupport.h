#pragma once

// Shared helpers of the cipher tests: hex, reproducible bytes, a test key and a guard that
// runs a test on one AES implementation.

#include "encryption/AESObj.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

namespace cipher_test {

inline const char* backendName(encryption::AesBackend b)
{
    switch (b) {
    case encryption::AesBackend::AesNi:
        return "AesNi";
    case encryption::AesBackend::Vperm:
        return "Vperm";
    case encryption::AesBackend::Portable:
        break;
    }
    return "Portable";
}

inline constexpr encryption::AesBackend kAllBackends[] = {
    encryption::AesBackend::Portable, encryption::AesBackend::Vperm, encryption::AesBackend::AesNi};

} // namespace cipher_test

namespace encryption {
inline void PrintTo(AesBackend b, std::ostream* os)
{
    *os << cipher_test::backendName(b);
}
} // namespace encryption

namespace cipher_test {

// Our own key, not the build's catalogue key.
inline const QString kTestKey = QStringLiteral("Tst-key:16chars!");

inline std::vector<std::uint8_t> hex(const char* text)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray(text));
    return {bytes.begin(), bytes.end()};
}

inline std::string toHex(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
        .toHex()
        .toStdString();
}

inline std::string toHex(const std::vector<std::uint8_t>& v)
{
    return toHex(v.data(), v.size());
}

inline QByteArray randomData(qsizetype size, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (auto& c : data)
        c = static_cast<char>(gen());
    return data;
}

// Runs the enclosing scope on one AES implementation, then back to the automatic choice.
class BackendGuard {
public:
    explicit BackendGuard(encryption::AesBackend backend)
    {
        ok_ = encryption::forceAesBackend(backend);
    }
    ~BackendGuard() { encryption::clearForcedAesBackend(); }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// A cipher with the test key; progress values, when asked for, are recorded as they change.
inline std::unique_ptr<encryption::TAESEncryption> makeCipher(std::vector<int>* progress = nullptr)
{
    auto cipher = std::make_unique<encryption::TAESEncryption>();
    cipher->setKey(kTestKey);
    if (progress)
        cipher->OnChange = [progress](encryption::TAESEncryption& sender) {
            progress->push_back(sender.Progress());
        };
    return cipher;
}

// Files in a folder other than the ones named: leftover temporary files show up here.
inline QStringList strayFiles(const QString& folder, const QStringList& expected)
{
    QStringList stray;
    const auto entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        if (!expected.contains(name))
            stray << name;
    return stray;
}

} // namespace cipher_test
