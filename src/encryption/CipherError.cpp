/*
 * Turns the cipher's numeric failure codes into text, and into an exception that carries both the
 * text and the code.
 */
#include "encryption/CipherError.h"

namespace encryption {

QString cipherErrorText(int code)
{
    switch (code) {
    case CipherCode::RandomFailed:
        return QStringLiteral("the generation of random int fails!");
    case CipherCode::CipherLength:
        return QStringLiteral("in AES, the cipher text must have a length multiple of 128 bits!");
    case CipherCode::BadPadding:
        return QStringLiteral(
            "in AES, the cipher text cannot be decrypted because the padding is not correct!");
    case CipherCode::PlainLength:
        return QStringLiteral(
            "in AES with no padding, the length of the clear text must be a multiple of 16 bytes!");
    case CipherCode::ShortCipherText:
        return QStringLiteral("in AES with IV in cipher text, the cipher text must have a length "
                              "minimum 16 bytes!");
    // A code without a case still gives a message that names it: -5 reads "unknown cipher failure
    // -5".
    default:
        return QStringLiteral("unknown cipher failure %1").arg(code);
    }
}

// The code is kept beside the finished message, so a caller can tell failures apart without
// parsing text.
ECipherError::ECipherError(int code)
    : platform::Error(("error : " + cipherErrorText(code)).toStdString()), code_(code)
{
}

} // namespace encryption
