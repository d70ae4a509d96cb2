#pragma once

// TAESEncryption: the table-file cipher. Encrypts a file into "16-byte IV + AES-CBC of the
// PKCS#7-padded file" (the layout `openssl enc -aes-128-cbc` produces without its header)
// and back. Files are replaced atomically: a failure leaves the destination as it was.

#include "encryption/AesBlock.h"
#include "encryption/CipherError.h"

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace encryption {

enum class TAESKeyLength : std::uint8_t { kl128 = 0, kl192 = 1, kl256 = 2 };
enum class TIVMode : std::uint8_t { rand = 0, userdefined = 1 };
enum class TUnicode : std::uint8_t { noUni = 0, yesUni = 1 };
enum class TPaddingMode : std::uint8_t { PKCS7 = 0, nopadding = 1 };
enum class TConvertType : std::uint8_t { base64 = 0, hexa = 1, base64url = 2, base32 = 3, raw = 4 };

constexpr qint64 kCipherChunkSize = 160000; // 10000 blocks per read and write

class TAESEncryption {
public:
    using TNotifyEvent = std::function<void(TAESEncryption& sender)>;
    // Gives count random bytes into buffer: 0, or a negative code (the IV source).
    using RandomSource = std::function<int(std::size_t count, std::uint8_t* buffer)>;

    TAESEncryption();  // AES-128, CBC, PKCS#7, random IV, no key yet
    ~TAESEncryption(); // wipes the key text and the key schedule
    TAESEncryption(const TAESEncryption&) = delete;
    TAESEncryption& operator=(const TAESEncryption&) = delete;

    TAESKeyLength keyLength() const { return keyLength_; }
    void setKeyLength(TAESKeyLength length);
    int keyLengthBits() const { return keyLengthNum_; }

    // The key must have keyLengthBits() / 8 characters; otherwise throws platform::Error
    // "Keylength incorrect, must be 16" (for 128 bits) and keeps the old key. Empty: ignored.
    QString key() const;
    void setKey(const QString& key);

    TAESType AType() const { return type_; }
    void setAType(TAESType type) { type_ = type; }
    TIVMode IVMode() const { return ivMode_; }
    void setIVMode(TIVMode mode) { ivMode_ = mode; }
    // Used with TIVMode::userdefined: 16 characters, else platform::Error
    // "IV length incorrect, must be 16". Empty: ignored.
    QString IV() const { return iv_; }
    void setIV(const QString& iv);
    TPaddingMode paddingMode() const { return padding_; }
    void setPaddingMode(TPaddingMode mode) { padding_ = mode; }
    // Settings of text encryption, which the program does not use; no effect on files.
    TConvertType outputFormat() const { return outputFormat_; }
    void setOutputFormat(TConvertType format) { outputFormat_ = format; }
    TUnicode Unicode() const { return unicode_; }
    void setUnicode(TUnicode unicode) { unicode_ = unicode; }

    // 0 when an operation starts, whole percentages as chunks are written, 100 at the end.
    int Progress() const { return progress_; }
    void setProgress(int value);
    TNotifyEvent OnChange; // called when Progress changes

    // Replaces destination with the encryption (decryption) of source. Throws
    // platform::os::FileError ("Cannot open file "<source>". <reason>", or the destination's
    // failure) or ECipherError; the destination is then unchanged and the source never is.
    void EncryptFileW(const QString& source, const QString& destination);
    void DecryptFileW(const QString& source, const QString& destination);
    // Stream forms: source must be random-access (its size is read); both start at 0.
    void EncryptStream(QIODevice& source, QIODevice& destination);
    void DecryptStream(QIODevice& source, QIODevice& destination);

    // Replaces the IV source (default: RandomBytes). For tests of a failing source.
    void setRandomSource(RandomSource source) { random_ = std::move(source); }

    // Test hooks for the wipe on destruction: where the key text lives, and an observer the
    // destructor calls, after wiping, with the key text and the schedule storage.
    std::span<const std::uint8_t> keyStorageForTest() const;
    using WipeObserver = std::function<void(std::span<const std::uint8_t> keyText,
                                            std::span<const std::uint8_t> schedule)>;
    static void setWipeObserverForTest(WipeObserver observer);

protected:
    void DoChange();

private:
    struct Names {
        QString source, destination; // for error messages
    };
    class ScheduleGuard;

    void encrypt(QIODevice& source, QIODevice& destination, const Names& names);
    void decrypt(QIODevice& source, QIODevice& destination, const Names& names);
    void prepare(QIODevice& source, QIODevice& destination);
    int Nk() const { return keyLengthNum_ / 32; }
    bool storesIV() const;
    void initialChainingValue(std::uint8_t* cv) const;
    void ivBytes(std::uint8_t* out) const;

    int keyLengthNum_ = 128;
    TAESKeyLength keyLength_ = TAESKeyLength::kl128;
    char16_t keyText_[32] = {}; // never a QString: its shared copies could not be wiped
    int keyChars_ = 0;
    TAESType type_ = TAESType::atCBC;
    TIVMode ivMode_ = TIVMode::rand;
    TUnicode unicode_ = TUnicode::yesUni;
    QString iv_;
    TPaddingMode padding_ = TPaddingMode::PKCS7;
    TConvertType outputFormat_ = TConvertType::hexa;
    int progress_ = 0;
    RandomSource random_;
    KeySchedule schedule_{}; // filled only while an operation runs
};

} // namespace encryption
