#pragma once

#include <vector>

struct AVFrame;
struct SwrContext;

namespace platform::media {

// Filtered audio to interleaved float at the output device's rate and channel count.
class Resampler {
public:
    Resampler(int rate, int channels) : rate_(rate), channels_(channels) {}
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    std::vector<float> convert(const AVFrame* frame);

private:
    void setUp(const AVFrame* frame);
    SwrContext* swr_ = nullptr;
    int rate_;
    int channels_;
    int inRate_ = 0;
    int inFormat_ = -1;
    int inChannels_ = 0;
};

} // namespace platform::media
