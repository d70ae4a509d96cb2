#pragma once

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace platform::media {

// A decoder for one stream.
class Decoder {
public:
    explicit Decoder(const AVStream* stream);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    AVCodecContext* context() const { return context_; }
    // Sends a packet; nullptr drains the decoder.
    void send(const AVPacket* packet);
    // False when no frame is ready (more input needed or drained).
    bool receive(AVFrame* frame);
    void flush();

private:
    AVCodecContext* context_ = nullptr;
};

} // namespace platform::media
