#pragma once

// The cipher's failures. Every one reaches callers as an ECipherError with its negative code
// and the message "error : " followed by the code's text.

#include "platform/os/Error.h"

#include <QString>

namespace encryption {

namespace CipherCode {
constexpr int RandomFailed = -12;     // the random source could not be read
constexpr int CipherLength = -207;    // cipher text not whole blocks
constexpr int BadPadding = -208;      // padding of the last block is wrong
constexpr int PlainLength = -211;     // no padding, clear text not whole blocks
constexpr int ShortCipherText = -212; // shorter than IV and one block
} // namespace CipherCode

// The text of a failure code, without the "error : " prefix.
QString cipherErrorText(int code);

class ECipherError : public platform::Error {
public:
    explicit ECipherError(int code);
    int Code() const { return code_; }

private:
    int code_;
};

} // namespace encryption
