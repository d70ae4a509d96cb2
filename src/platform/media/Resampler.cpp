/*
 * Converts audio frames to interleaved floats with libswresample, building the converter on the
 * first frame and again when the input's rate, format or channel count changes. The converter may
 * hold back samples between calls, so one object should be given the frames of one stream in
 * order.
 */
#include "platform/media/Resampler.h"

#include "platform/media/AvError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace platform::media {

Resampler::~Resampler()
{
    swr_free(&swr_);
}

void Resampler::setUp(const AVFrame* frame)
{
    swr_free(&swr_);
    AVChannelLayout in;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &frame->ch_layout);
    AVChannelLayout out;
    av_channel_layout_default(&out, channels_);
    const int rc =
        swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, rate_, &in,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // Checked only after both layouts are released, so an exception here leaves neither behind.
    checkAv(rc, "Cannot convert the sound");
    checkAv(swr_init(swr_), "Cannot convert the sound");
    inRate_ = frame->sample_rate;
    inFormat_ = frame->format;
    inChannels_ = frame->ch_layout.nb_channels;
}

std::vector<float> Resampler::convert(const AVFrame* frame)
{
    if (!swr_ || frame->sample_rate != inRate_ || frame->format != inFormat_ ||
        frame->ch_layout.nb_channels != inChannels_)
        setUp(frame);
    // An upper bound that counts samples still held in the converter. The vector is cut to the
    // real number afterwards.
    const int room = swr_get_out_samples(swr_, frame->nb_samples);
    std::vector<float> samples(size_t(room) * channels_);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
    const int made = swr_convert(swr_, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    checkAv(made, "Cannot convert the sound");
    // Counts are per channel: 1024 samples made for two channels are 2048 floats.
    samples.resize(size_t(made) * channels_);
    return samples;
}

} // namespace platform::media
