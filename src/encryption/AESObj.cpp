/*
 * Encrypts and decrypts files or streams in chunks, with the key, mode, IV and padding set
 * beforehand. The file forms wrap the source and an atomic destination around the same private
 * encrypt and decrypt that the stream forms call directly. Each run rewinds the devices, expands
 * the key into schedule_ for its own duration, settles the starting chaining value and carries it
 * from chunk to chunk, treating the last block apart when padding is on. Schedule and progress
 * belong to the object, so one object can run one operation at a time. Errors leave as exceptions.
 */
#include "encryption/AESObj.h"

#include "platform/os/Error.h"

#include "platform/os/AtomicFile.h"

#include <QFile>
#include <QFileDevice>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace encryption {

using platform::os::FileError;
using platform::os::fileErrorText;

namespace {

QString lengthMessage(const char* what, int expected)
{
    return QStringLiteral("%1 incorrect, must be %2").arg(QLatin1String(what)).arg(expected);
}

// One byte per character: its code below 256, else the byte at the same position of the
// text in the system's 8-bit encoding.
void textToBytes(const char16_t* text, int chars, std::uint8_t* out, int capacity)
{
    // Text shorter than the capacity leaves zeros in the bytes behind it.
    std::memset(out, 0, static_cast<std::size_t>(capacity));
    const bool wide = std::any_of(text, text + chars, [](char16_t c) { return c >= 256; });
    QByteArray local;
    // The 8-bit conversion is made only when some character needs it. Both temporary copies may
    // hold key text, so each is wiped before it is released.
    if (wide) {
        QString copy = QString::fromUtf16(text, chars);
        local = copy.toLocal8Bit();
        secureWipe(copy.data(), static_cast<std::size_t>(copy.size()) * sizeof(QChar));
    }
    for (int i = 0; i < std::min(chars, capacity); ++i)
        out[i] = text[i] < 256 ? static_cast<std::uint8_t>(text[i])
                               : (i < local.size() ? static_cast<std::uint8_t>(local[i]) : 0);
    if (!local.isEmpty())
        secureWipe(local.data(), static_cast<std::size_t>(local.size()));
}

QString deviceName(const QIODevice& device)
{
    if (const auto* file = qobject_cast<const QFileDevice*>(&device))
        return file->fileName();
    return QStringLiteral("(stream)");
}

// A read may deliver less than asked, so this repeats until count bytes have arrived or the source
// ends. A result below count therefore means end of data, which encrypt uses to recognise its last
// chunk.
qint64 readFully(QIODevice& device, std::uint8_t* buffer, qint64 count, const QString& name)
{
    qint64 got = 0;
    while (got < count) {
        const qint64 n = device.read(reinterpret_cast<char*>(buffer) + got, count - got);
        if (n < 0)
            throw FileError(fileErrorText("Cannot read", name, device.errorString()).toStdString());
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

void writeAll(QIODevice& device, const std::uint8_t* data, qint64 count, const QString& name)
{
    if (count > 0 && device.write(reinterpret_cast<const char*>(data), count) != count)
        throw FileError(fileErrorText("Cannot write", name, device.errorString()).toStdString());
}

void openSource(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            fileErrorText("Cannot open", file.fileName(), file.errorString()).toStdString());
}

// One observer shared by all cipher objects, created at first use.
TAESEncryption::WipeObserver& wipeObserver()
{
    static TAESEncryption::WipeObserver observer;
    return observer;
}

} // namespace

// Expands the key for one operation and wipes the schedule when it ends, also on failure.
class TAESEncryption::ScheduleGuard {
public:
    explicit ScheduleGuard(TAESEncryption& owner) : owner_(owner)
    {
        // Checked before anything is expanded: when a constructor throws, its destructor does not
        // run, so there must be nothing to wipe yet.
        if (owner.keyChars_ == 0) // a missing key would encrypt with a key of zeros
            throw platform::Error(
                lengthMessage("Keylength", owner.keyLengthNum_ / 8).toStdString());
        std::uint8_t key[32];
        // The cipher takes Nk() words of 4 bytes: 4 words or 16 bytes for AES-128, 8 words or 32
        // bytes for AES-256, which fills the buffer.
        textToBytes(owner.keyText_, owner.keyChars_, key, owner.Nk() * 4);
        ExpandKey(key, owner.schedule_, owner.Nk());
        secureWipe(key, sizeof key);
    }
    ~ScheduleGuard() { secureWipe(&owner_.schedule_, sizeof owner_.schedule_); }

private:
    TAESEncryption& owner_;
};

TAESEncryption::TAESEncryption() : random_(RandomBytes) {}

TAESEncryption::~TAESEncryption()
{
    secureWipe(keyText_, sizeof keyText_);
    keyChars_ = 0;
    secureWipe(&schedule_, sizeof schedule_);
    // Called after both wipes, while the members still exist, so the observer sees the storage as
    // it is left behind.
    if (const WipeObserver& observer = wipeObserver())
        observer(keyStorageForTest(),
                 std::span<const std::uint8_t>(schedule_.bytes, sizeof schedule_.bytes));
}

void TAESEncryption::setKeyLength(TAESKeyLength length)
{
    keyLength_ = length;
    // The other sizes derive from this number: 128 gives a key of 128 / 8 = 16 characters and Nk()
    // = 128 / 32 = 4.
    keyLengthNum_ = length == TAESKeyLength::kl128   ? 128
                    : length == TAESKeyLength::kl192 ? 192
                                                     : 256;
}

QString TAESEncryption::key() const
{
    return QString::fromUtf16(keyText_, keyChars_);
}

void TAESEncryption::setKey(const QString& key)
{
    if (key.isEmpty())
        return;
    const int expected = keyLengthNum_ / 8;
    if (key.size() != expected)
        throw platform::Error(lengthMessage("Keylength", expected).toStdString());
    // The whole array is cleared first, because a 16-character key written over a 32-character one
    // would leave the old second half in memory. The length check above keeps the copy within the
    // array, whose 32 places fit the longest key.
    secureWipe(keyText_, sizeof keyText_);
    std::memcpy(keyText_, key.utf16(), static_cast<std::size_t>(expected) * sizeof(char16_t));
    keyChars_ = expected;
}

void TAESEncryption::setIV(const QString& iv)
{
    if (iv.isEmpty())
        return;
    if (iv.size() != kAesBlockSize)
        throw platform::Error(lengthMessage("IV length", kAesBlockSize).toStdString());
    iv_ = iv;
}

void TAESEncryption::setProgress(int value)
{
    // Many chunks of a large file can fall on the same percentage; listeners are called only when
    // the number changes.
    if (value == progress_)
        return;
    progress_ = value;
    DoChange();
}

void TAESEncryption::DoChange()
{
    if (OnChange)
        OnChange(*this);
}

std::span<const std::uint8_t> TAESEncryption::keyStorageForTest() const
{
    return {reinterpret_cast<const std::uint8_t*>(keyText_), sizeof keyText_};
}

void TAESEncryption::setWipeObserverForTest(WipeObserver observer)
{
    wipeObserver() = std::move(observer);
}

// The source is opened first, so an unreadable one fails before the destination is begun. The
// commit comes last and is skipped when encrypt throws, which keeps the old destination.
void TAESEncryption::EncryptFileW(const QString& source, const QString& destination)
{
    QFile in(source);
    openSource(in);
    platform::os::AtomicFile out(destination);
    out.open();
    encrypt(in, out.device(), {source, out.destination()});
    out.commit();
}

void TAESEncryption::DecryptFileW(const QString& source, const QString& destination)
{
    QFile in(source);
    openSource(in);
    platform::os::AtomicFile out(destination);
    out.open();
    decrypt(in, out.device(), {source, out.destination()});
    out.commit();
}

// Output goes straight to the given device, so after an exception it may already hold part of the
// result.
void TAESEncryption::EncryptStream(QIODevice& source, QIODevice& destination)
{
    encrypt(source, destination, {deviceName(source), deviceName(destination)});
}

void TAESEncryption::DecryptStream(QIODevice& source, QIODevice& destination)
{
    decrypt(source, destination, {deviceName(source), deviceName(destination)});
}

void TAESEncryption::prepare(QIODevice& source, QIODevice& destination)
{
    // A sequential device has no size to check in advance and cannot be rewound.
    if (!source.isReadable() || source.isSequential())
        throw std::invalid_argument("the cipher needs a readable source of known size");
    if (!destination.isWritable())
        throw std::invalid_argument("the cipher needs a writable destination");
    source.seek(0);
    if (!destination.isSequential())
        destination.seek(0);
    setProgress(0);
}

// A random IV must travel with the data, so it goes in front of the cipher text. A user-defined
// one is not written, and decryption needs the same IV set again; ECB uses none.
bool TAESEncryption::storesIV() const
{
    return type_ != TAESType::atECB && ivMode_ == TIVMode::rand;
}

void TAESEncryption::ivBytes(std::uint8_t* out) const
{
    textToBytes(reinterpret_cast<const char16_t*>(iv_.utf16()), static_cast<int>(iv_.size()), out,
                kAesBlockSize);
}

void TAESEncryption::encrypt(QIODevice& source, QIODevice& destination, const Names& names)
{
    prepare(source, destination);
    // Taken before the first write, so a missing key fails with no output produced. It lives to
    // the end of the function and wipes the schedule on each way out.
    ScheduleGuard schedule(*this);
    const qint64 size = source.size();
    const bool padded = padding_ == TPaddingMode::PKCS7;
    if (!padded && size % kAesBlockSize != 0)
        throw ECipherError(CipherCode::PlainLength);

    std::uint8_t cv[kAesBlockSize] = {};
    if (storesIV()) {
        if (const int code = random_(kAesBlockSize, cv))
            throw ECipherError(code);
        writeAll(destination, cv, kAesBlockSize, names.destination);
    } else if (type_ != TAESType::atECB) {
        ivBytes(cv);
    }

    auto progressTo = [&](qint64 done) {
        // An empty source would otherwise divide by zero.
        if (size > 0)
            setProgress(static_cast<int>(done * 100 / size));
    };
    std::vector<std::uint8_t> chunk(kCipherChunkSize);
    auto encryptAndWrite = [&](qint64 bytes) {
        // Works in place and passes the same cv each time, so the chain runs on across chunk
        // borders as if the data were one piece.
        EncryptBlocksInMode(chunk.data(), chunk.data(),
                            static_cast<std::size_t>(bytes / kAesBlockSize), schedule_, Nk(), type_,
                            cv);
        writeAll(destination, chunk.data(), bytes, names.destination);
    };

    qint64 done = 0;
    qint64 t = 0;
    // Leaves the loop with the short last read in t, which is 0 when the size is a multiple of the
    // chunk size.
    while ((t = readFully(source, chunk.data(), kCipherChunkSize, names.source)) ==
           kCipherChunkSize) {
        encryptAndWrite(t);
        done += t;
        progressTo(done);
    }
    // For t = 37, whole is 32: two blocks are encrypted here and 5 bytes are left for the padding
    // block.
    const qint64 whole = t - t % kAesBlockSize;
    if (!padded && whole != t) // the source changed size while being read
        throw ECipherError(CipherCode::PlainLength);
    encryptAndWrite(whole);
    done += whole;
    progressTo(done);
    if (padded) {
        // Padding always adds a block. With r = 5, eleven bytes of value 11 follow the data; with
        // r = 0 the block is sixteen bytes of 16. A 32-byte file with a stored IV thus becomes 16
        // + 32 + 16 = 64 bytes.
        std::uint8_t last[kAesBlockSize] = {};
        const int r = static_cast<int>(t % kAesBlockSize);
        std::memcpy(last, chunk.data() + whole, static_cast<std::size_t>(r));
        PadBlock(last, r);
        EncryptBlocksInMode(last, last, 1, schedule_, Nk(), type_, cv);
        writeAll(destination, last, kAesBlockSize, names.destination);
        setProgress(100);
    }
}

void TAESEncryption::decrypt(QIODevice& source, QIODevice& destination, const Names& names)
{
    prepare(source, destination);
    ScheduleGuard schedule(*this);
    const qint64 size = source.size();
    const bool padded = padding_ == TPaddingMode::PKCS7;
    const qint64 ivSize = storesIV() ? kAesBlockSize : 0;
    const qint64 finalSize = padded ? kAesBlockSize : 0;

    // These checks use the size alone and run before any output. With a stored IV and padding the
    // smallest input is 32 bytes, which decrypts to at most 15.
    if (storesIV() && size < ivSize + finalSize)
        throw ECipherError(CipherCode::ShortCipherText);
    if ((size - ivSize) % kAesBlockSize != 0)
        throw ECipherError(CipherCode::CipherLength);
    if (size - ivSize < finalSize) // no block holding the padding
        throw ECipherError(CipherCode::BadPadding);

    std::uint8_t cv[kAesBlockSize] = {};
    if (storesIV()) {
        if (readFully(source, cv, ivSize, names.source) != ivSize)
            throw ECipherError(CipherCode::ShortCipherText);
    } else if (type_ != TAESType::atECB) {
        ivBytes(cv);
    }

    std::vector<std::uint8_t> chunk(kCipherChunkSize);
    qint64 remaining = size - ivSize;
    qint64 done = 0;
    qint64 finalOffset = 0; // where the last block sits in the last chunk
    for (;;) {
        // Both the chunk size and the remainder are multiples of 16, so each read holds whole
        // blocks.
        const qint64 want = std::min(kCipherChunkSize, remaining);
        if (readFully(source, chunk.data(), want, names.source) != want) // shrank while read
            throw ECipherError(CipherCode::CipherLength);
        remaining -= want;
        // The last block is held back when padded, since its padding must not reach the output. A
        // 48-byte input with a stored IV leaves 32 bytes: body is 16 and the final block starts at
        // offset 16.
        const qint64 body = remaining > 0 ? want : want - finalSize;
        DecryptBlocksInMode(chunk.data(), chunk.data(),
                            static_cast<std::size_t>(body / kAesBlockSize), schedule_, Nk(), type_,
                            cv);
        writeAll(destination, chunk.data(), body, names.destination);
        done += body;
        if (size > 0)
            setProgress(static_cast<int>(done * 100 / size));
        if (remaining == 0) {
            finalOffset = body;
            break;
        }
    }
    if (!padded)
        return;

    // Strict PKCS#7: 1 to 16 bytes, all equal to the count. A wrong key or a cut file fails
    // here instead of passing for a plain text.
    std::uint8_t last[kAesBlockSize];
    // cv now holds the chaining state after the body, so this block must be decrypted after the
    // loop and before cv is used for anything else.
    DecryptBlocksInMode(chunk.data() + finalOffset, last, 1, schedule_, Nk(), type_, cv);
    const int p = last[kAesBlockSize - 1];
    bool valid = p >= 1 && p <= kAesBlockSize;
    // With p = 3 this compares bytes 13 to 15. An invalid p starts the loop at 16, so it does not
    // run and no index leaves the block.
    for (int i = kAesBlockSize - (valid ? p : 0); i < kAesBlockSize; ++i)
        valid = valid && last[i] == p;
    if (!valid)
        throw ECipherError(CipherCode::BadPadding);
    // p = 3 writes 13 bytes; p = 16 writes none, as the block was all padding.
    writeAll(destination, last, kAesBlockSize - p, names.destination);
    setProgress(100);
}

} // namespace encryption
