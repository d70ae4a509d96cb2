/*
 * Reads the angle stored in a stream's display matrix and turns it into filter text that undoes
 * it. Quarter turns use exact pixel moves; other angles fall back to the general rotate filter.
 */
#include "platform/media/DisplayRotation.h"

#include <cmath>
#include <cstdio>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace platform::media {

double displayRotation(const AVStream* stream)
{
    const uint8_t* matrix = nullptr;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 31, 102)
    const AVPacketSideData* sd =
        av_packet_side_data_get(stream->codecpar->coded_side_data,
                                stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    // The matrix is nine 32-bit integers, so shorter data is not read.
    if (sd && sd->size >= 9 * sizeof(int32_t))
        matrix = sd->data;
#else
    size_t size = 0;
    matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (size < 9 * sizeof(int32_t))
        matrix = nullptr;
#endif
    if (!matrix)
        return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // A matrix that cannot be inverted gives NaN, which counts as no turn.
    return std::isfinite(angle) ? angle : 0;
}

std::string uprightFilter(double counterClockwiseDegrees)
{
    // The clockwise turn that undoes it, in [0, 360).
    double theta = -std::round(counterClockwiseDegrees);
    // Brings the angle into one turn: a stored 90 gives -90, then 270, and so "transpose=cclock".
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    if (std::fabs(theta - 90) < 1)
        return "transpose=clock";
    if (std::fabs(theta - 180) < 1)
        return "hflip,vflip";
    if (std::fabs(theta - 270) < 1)
        return "transpose=cclock";
    if (std::fabs(theta) < 1 || std::fabs(theta - 360) < 1)
        return {};
    char text[64];
    // The filter takes radians: a stored 45 becomes 315 degrees and "rotate=5.497787".
    std::snprintf(text, sizeof text, "rotate=%.6f", theta * std::numbers::pi / 180);
    return text;
}

} // namespace platform::media
