/*
 * Turns FFmpeg's negative return codes into exceptions with readable text, so callers can wrap
 * each call; zero and positive results pass.
 */
#include "platform/media/AvError.h"

#include <stdexcept>

extern "C" {
#include <libavutil/error.h>
}

namespace platform::media {

std::string avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void checkAv(int code, const std::string& what)
{
    if (code < 0)
        throw std::runtime_error(what + ": " + avErrorText(code));
}

} // namespace platform::media
