#pragma once

#include <string>

struct AVStream;

namespace platform::media {

// The counter-clockwise angle in degrees of the stream's display matrix (a phone's "rotate"),
// 0 when it has none.
double displayRotation(const AVStream* stream);

// The filters that turn pictures stored at that angle upright, as the ffmpeg tool does
// ("transpose=clock" for -90); empty when no turn is needed.
std::string uprightFilter(double counterClockwiseDegrees);

} // namespace platform::media
