// Our files against the real `openssl enc -aes-128-cbc`, both ways: an encrypted file is the
// IV followed by exactly what openssl writes for that key and IV.

#include "CipherTestSupport.h"

#include "support/TestSupport.h"

using namespace encryption;
using cipher_test::makeCipher;
using cipher_test::randomData;

namespace {

// The -K option takes the key in hex, so each Latin-1 byte of the test key becomes two digits.
const QString kKeyHex = QString::fromLatin1(cipher_test::kTestKey.toLatin1().toHex());

int openssl(const QStringList& args, QByteArray* output)
{
    return qmtest::runProgram(QStringLiteral("openssl"), args, output);
}

TEST(OpenSslCross, OpenSslDecryptsOurFiles)
{
    qmtest::DataFolder dir;
    // PKCS#7 padding always adds 1 to 16 bytes: size 0 becomes one block of padding alone, 15
    // gains a single byte, and 16 gains a whole second block. 160000 is an exact 10000 blocks and
    // 160001 runs one byte over.
    for (const qsizetype size : {0, 15, 16, 160000, 160001, 400000}) {
        SCOPED_TRACE(size);
        const QByteArray plain = randomData(size, static_cast<unsigned>(size) + 1);
        const QString src = dir.write("plain", plain);
        makeCipher()->EncryptFileW(src, dir.file("plain.enc"));
        const QByteArray enc = qmtest::readAll(dir.file("plain.enc"));
        // Even empty input gives 16 bytes of IV and one padding block, hence at least 32.
        ASSERT_GE(enc.size(), 32);
        // With -K and -iv openssl expects bare ciphertext, so the IV is cut off here and passed as
        // hex.
        dir.write("body", enc.mid(16));
        QByteArray out;
        // The folder is shared by all sizes, so a failure must end the test before an earlier
        // round's output is compared.
        ASSERT_EQ(openssl({"enc", "-d", "-aes-128-cbc", "-K", kKeyHex, "-iv",
                           QString::fromLatin1(enc.left(16).toHex()), "-in", dir.file("body"),
                           "-out", dir.file("byopenssl")},
                          &out),
                  0)
            << out.constData();
        EXPECT_EQ(qmtest::readAll(dir.file("byopenssl")), plain);
    }
}

TEST(OpenSslCross, WeDecryptOpenSslFiles)
{
    qmtest::DataFolder dir;
    for (const qsizetype size : {0, 15, 16, 160000, 160001, 400000}) {
        SCOPED_TRACE(size);
        const QByteArray plain = randomData(size, static_cast<unsigned>(size) + 2);
        const QByteArray iv = randomData(16, static_cast<unsigned>(size) + 3);
        const QString src = dir.write("plain", plain);
        QByteArray out;
        ASSERT_EQ(openssl({"enc", "-aes-128-cbc", "-K", kKeyHex, "-iv",
                           QString::fromLatin1(iv.toHex()), "-in", src, "-out", dir.file("body")},
                          &out),
                  0)
            << out.constData();
        // Given a raw key, openssl writes no IV into its output, so it is put in front for
        // DecryptFileW to find.
        dir.write("ours.enc", iv + qmtest::readAll(dir.file("body")));
        makeCipher()->DecryptFileW(dir.file("ours.enc"), dir.file("back"));
        EXPECT_EQ(qmtest::readAll(dir.file("back")), plain);
    }
}

TEST(OpenSslCross, OpenSslRejectsWhatWeReject)
{
    // A file cut by one block fails in both, with their padding checks.
    qmtest::DataFolder dir;
    // 64 bytes fill four blocks, so the padding is a fifth block of its own.
    const QString src = dir.write("plain", QByteArray(64, 'A'));
    makeCipher()->EncryptFileW(src, dir.file("plain.enc"));
    // The cut leaves the IV and four blocks of 'A'. The last byte then reads as padding length 65,
    // above the limit of 16, so the check must fail.
    const QByteArray enc = qmtest::readAll(dir.file("plain.enc")).chopped(16);
    dir.write("cut.enc", enc);
    dir.write("body", enc.mid(16));
    QByteArray out;
    EXPECT_NE(openssl({"enc", "-d", "-aes-128-cbc", "-K", kKeyHex, "-iv",
                       QString::fromLatin1(enc.left(16).toHex()), "-in", dir.file("body"), "-out",
                       dir.file("byopenssl")},
                      &out),
              0);
    EXPECT_THROW(makeCipher()->DecryptFileW(dir.file("cut.enc"), dir.file("back")), ECipherError);
}

} // namespace
