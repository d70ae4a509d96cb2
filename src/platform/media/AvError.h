#pragma once

#include <string>

namespace platform::media {

// FFmpeg's text for an error code.
std::string avErrorText(int code);
// Throws std::runtime_error "<what>: <FFmpeg's text>" when code is negative.
void checkAv(int code, const std::string& what);

} // namespace platform::media
