#include "platform/media/Decoder.h"

#include "platform/media/AvError.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform::media {

Decoder::Decoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw std::runtime_error("Cannot play the file: its codec \"" +
                                 std::string(avcodec_get_name(stream->codecpar->codec_id)) +
                                 "\" is not supported.");
    context_ = avcodec_alloc_context3(codec);
    try {
        checkAv(avcodec_parameters_to_context(context_, stream->codecpar),
                "Cannot decode the file");
        context_->pkt_timebase = stream->time_base;
        // As many threads as the machine has cores, frame and slice threading both: one
        // thread cannot keep up with a high-bitrate 1080p camera file.
        context_->thread_count = 0;
        context_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        checkAv(avcodec_open2(context_, codec, nullptr), "Cannot decode the file");
    } catch (...) {
        avcodec_free_context(&context_);
        throw;
    }
}

Decoder::~Decoder()
{
    avcodec_free_context(&context_);
}

void Decoder::send(const AVPacket* packet)
{
    const int rc = avcodec_send_packet(context_, packet);
    // A damaged packet is skipped, as players do; the next key frame recovers.
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF && rc != AVERROR_INVALIDDATA)
        checkAv(rc, "Cannot decode the file");
}

bool Decoder::receive(AVFrame* frame)
{
    const int rc = avcodec_receive_frame(context_, frame);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
        return false;
    if (rc == AVERROR_INVALIDDATA)
        return false;
    checkAv(rc, "Cannot decode the file");
    return true;
}

void Decoder::flush()
{
    avcodec_flush_buffers(context_);
}

} // namespace platform::media
