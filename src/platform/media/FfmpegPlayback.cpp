/*
 * Plays a file with two threads that meet at one queue of finished pictures. The demux thread
 * reads packets, decodes and filters them, then queues pictures and pushes samples to the sound
 * device; the present thread takes a picture when the clock reaches its time. Callers only change
 * flags under mutex_ and wake the threads: a seek or a filter change leaves a target in seekTo_,
 * which the demux thread carries out through restart. Decoders, graphs and the two reused frames
 * belong to that thread once it runs, so they need no lock.
 */
#include "platform/media/FfmpegPlayback.h"

#include "platform/media/DisplayRotation.h"
#include "platform/media/Log.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace platform::media {

namespace {

// Reading ahead stops at four waiting pictures. The test comes before each packet, so one packet
// that yields several pictures can exceed it.
constexpr size_t kVideoAhead = 4;
constexpr double kAudioAhead = 0.3;
constexpr auto kPoll = std::chrono::milliseconds(5);

} // namespace

FfmpegPlayback::FfmpegPlayback(const QString& path, const QStringList& options,
                               PlaybackSettings settings, Hooks hooks)
    : demux_(path, options), hooks_(std::move(hooks))
{
    if (demux_.audioStream()) {
        try {
            audio_ = std::make_unique<AudioOut>();
        } catch (const std::exception& e) {
            // Without a sound device the picture still plays, timed by the wall clock.
            qCWarning(lcMedia) << e.what();
        }
    }
    if (audio_) {
        clock_.setAudio(audio_.get());
        audio_->setVolume(float(settings.volume));
        audio_->setTap(std::move(settings.tap));
        audioDecoder_ = std::make_unique<Decoder>(demux_.audioStream());
        resampler_ = std::make_unique<Resampler>(audio_->rate(), audio_->channels());
    }
    if (demux_.videoStream())
        videoDecoder_ = std::make_unique<Decoder>(demux_.videoStream());
    if (!videoDecoder_ && !audioDecoder_)
        throw std::runtime_error("Cannot play the file: no sound output and no picture.");
    videoFilters_ = settings.videoFilters;
    audioFilters_ = settings.audioFilters;
    decoded_ = av_frame_alloc();
    filtered_ = av_frame_alloc();
    // Being paused makes restart grant one step when there is video, so the first picture appears
    // even if playback is to stay paused.
    paused_ = true;
    try {
        restart(0);
    } catch (...) {
        // A throwing constructor skips the destructor, so the raw frames are freed here; the other
        // members clean up after themselves.
        av_frame_free(&decoded_);
        av_frame_free(&filtered_);
        throw;
    }
    // No lock is needed yet, since the threads start only below.
    setPausedLocked(settings.paused);
    demuxThread_ = std::thread([this] { demuxLoop(); });
    presentThread_ = std::thread([this] { presentLoop(); });
}

FfmpegPlayback::~FfmpegPlayback()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // Both threads must have finished before the sound device and the frames they use are
    // released.
    demuxThread_.join();
    presentThread_.join();
    audio_.reset();
    av_frame_free(&decoded_);
    av_frame_free(&filtered_);
}

double FfmpegPlayback::seconds(int64_t ts, AVRational tb) const
{
    // Gives seconds from the start of the file: 126000 in units of 1/90000 is 1.4 s, which is 0
    // when the file starts at 1.4.
    return double(ts) * av_q2d(tb) - demux_.startTime();
}

// Callers hold mutex_ once the threads run, so that the flag, the sound device and the clock
// change together.
void FfmpegPlayback::setPausedLocked(bool paused)
{
    paused_ = paused;
    if (audio_)
        audio_->setPaused(paused);
    clock_.SetPaused(paused);
}

void FfmpegPlayback::play()
{
    std::unique_lock lock(mutex_);
    if (ended_ || stepped_) {
        // After the end start again; after a step bring the sound back to the picture.
        seekTo_ = ended_ ? 0 : position_;
        ended_ = false;
        stepped_ = false;
    }
    setPausedLocked(false);
    lock.unlock();
    wake_.notify_all();
}

void FfmpegPlayback::pause()
{
    std::lock_guard lock(mutex_);
    // Nobody is woken: the present thread checks paused_ before each picture, and reading ahead
    // goes on until the buffers are full.
    setPausedLocked(true);
}

void FfmpegPlayback::step()
{
    {
        std::lock_guard lock(mutex_);
        setPausedLocked(true);
        if (!videoDecoder_ || ended_)
            return;
        // A count rather than a flag, so that several quick calls each show one picture.
        ++steps_;
        stepped_ = true;
    }
    wake_.notify_all();
}

bool FfmpegPlayback::playing() const
{
    std::lock_guard lock(mutex_);
    return !paused_ && !ended_;
}

double FfmpegPlayback::position() const
{
    std::lock_guard lock(mutex_);
    if (ended_)
        return duration();
    // A waiting seek reports its target, so the position does not jump back to the old picture in
    // the meantime.
    if (seekTo_)
        return *seekTo_;
    // Without pictures nothing moves position_ during play, so the sound tells the time; a
    // negative source time means there is none to use.
    if (!videoDecoder_ && audio_ && audio_->sourceTime() >= 0)
        return audio_->sourceTime();
    return position_;
}

void FfmpegPlayback::seek(double seconds)
{
    {
        std::lock_guard lock(mutex_);
        // With a duration of 60, a request for 75 becomes 60 and one for -3 becomes 0.
        seekTo_ = std::clamp(seconds, 0.0, std::max(0.0, duration()));
        ended_ = false;
        stepped_ = false;
        // Steps asked for at the old place are dropped; restart adds one itself if playback is
        // paused.
        steps_ = 0;
    }
    wake_.notify_all();
}

void FfmpegPlayback::setVolume(double volume)
{
    if (audio_)
        audio_->setVolume(float(volume));
}

void FfmpegPlayback::setFilters(const std::string& video, const std::string& audio)
{
    {
        std::lock_guard lock(mutex_);
        if (video == videoFilters_ && audio == audioFilters_)
            return;
        videoFilters_ = video;
        audioFilters_ = audio;
        // Only restart builds graphs, so new filters take effect through a seek to the current
        // place.
        if (!seekTo_)
            seekTo_ = ended_ ? duration() : position_;
        if (!videoDecoder_ && audio_ && !ended_ && audio_->sourceTime() >= 0)
            seekTo_ = audio_->sourceTime();
    }
    wake_.notify_all();
}

// Demux thread: seek, flush, new filter graphs, empty buffers; the clock starts again at 0.
void FfmpegPlayback::restart(double target)
{
    std::string videoText;
    std::string audioText;
    {
        // The texts are copied so that the slow work below runs without the lock and a caller may
        // change them meanwhile.
        std::lock_guard lock(mutex_);
        queue_.clear();
        videoText = videoFilters_;
        audioText = audioFilters_;
        position_ = target;
        eof_ = false;
        // Paused, the picture at the new position is still shown, then any step asked meanwhile.
        steps_ = paused_ && videoDecoder_ ? steps_ + 1 : 0;
    }
    // The first call, at 0 and without graphs, needs no seek because the file has just been
    // opened.
    if (target > 0 || videoGraph_ || audioGraph_)
        demux_.seek(target);
    skipUntil_ = target;
    haveVideoOrigin_ = false;
    audioSource_ = target;
    if (videoDecoder_) {
        videoDecoder_->flush();
        const AVStream* s = demux_.videoStream();
        const AVRational rate = av_guess_frame_rate(nullptr, const_cast<AVStream*>(s), nullptr);
        // Half a picture of tolerance keeps one whose timestamp is rounded slightly low: at 25
        // pictures a second, a target of 10 accepts from 9.98.
        if (rate.num > 0)
            skipUntil_ = target - 0.5 * av_q2d(av_inv_q(rate));
        videoGraph_.reset();
        // Upright first, so the speed filters and every frame shown or captured see it so.
        std::string text = uprightFilter(displayRotation(s));
        if (!videoText.empty())
            text += (text.empty() ? "" : ",") + videoText;
        videoGraph_ = std::make_unique<FilterGraph>(videoDecoder_->context(), s->time_base, text);
    }
    if (audioDecoder_) {
        audioDecoder_->flush();
        audioGraph_.reset();
        audioGraph_ = std::make_unique<FilterGraph>(audioDecoder_->context(),
                                                    demux_.audioStream()->time_base, audioText);
        audio_->clear();
    }
    // Comes last so that a wall clock does not count the time spent seeking and building graphs.
    clock_.Reset();
}

// Needs mutex_ held. Sound alone does not fill the buffer while a video file has no picture
// waiting, because the next picture may lie behind more sound packets.
bool FfmpegPlayback::bufferFull() const
{
    return queue_.size() >= kVideoAhead || (audio_ && audio_->bufferedSeconds() > kAudioAhead &&
                                            (queue_.size() > 0 || !videoDecoder_));
}

void FfmpegPlayback::demuxLoop()
{
    AVPacket* packet = av_packet_alloc();
    try {
        for (;;) {
            std::unique_lock lock(mutex_);
            // The timeout matters: the sound buffer's level and the end of playback are found by
            // looking again, not by a notification.
            wake_.wait_for(lock, kPoll,
                           [this] { return quit_ || seekTo_ || (!eof_ && !bufferFull()); });
            if (quit_)
                break;
            if (seekTo_) {
                const double target = *seekTo_;
                // restart locks mutex_ itself, so it must be free here.
                lock.unlock();
                restart(target);
                lock.lock();
                // A different target set during the restart stays and is handled in the next
                // round. Until seekTo_ is empty, no picture is shown.
                if (seekTo_ && *seekTo_ == target)
                    seekTo_.reset();
                continue;
            }
            if (eof_) {
                // The end of the file is not the end of playback: queued pictures, buffered sound
                // and steps must be used up first.
                if (!ended_ && queue_.empty() && (!audio_ || audio_->bufferedSeconds() <= 0) &&
                    steps_ == 0) {
                    ended_ = true;
                    // The hook runs unlocked, so it may call methods such as seek that take the
                    // mutex.
                    lock.unlock();
                    if (hooks_.ended)
                        hooks_.ended();
                }
                continue;
            }
            if (bufferFull())
                continue;
            lock.unlock();
            if (!demux_.read(packet)) {
                finishInput();
                continue;
            }
            if (videoDecoder_ && packet->stream_index == demux_.videoStream()->index)
                decodeVideo(packet);
            else if (audioDecoder_ && packet->stream_index == demux_.audioStream()->index)
                decodeAudio(packet);
            // Packets of other streams end here unused; each must be released before the next
            // read.
            av_packet_unref(packet);
        }
    } catch (const std::exception& e) {
        // An exception leaving a thread would end the program, so it is logged and reported as the
        // end of playback.
        qCWarning(lcMedia) << "Playback stopped:" << e.what();
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        if (hooks_.ended)
            hooks_.ended();
    }
    av_packet_free(&packet);
}

// Empties the stages in order: a null packet brings out the decoder's last frames, then a null
// frame brings out what the filters still hold. eof_ then stops further reading until restart
// clears it.
void FfmpegPlayback::finishInput()
{
    if (videoDecoder_) {
        decodeVideo(nullptr);
        videoGraph_->push(nullptr);
        pullVideo();
    }
    if (audioDecoder_) {
        decodeAudio(nullptr);
        audioGraph_->push(nullptr);
        pullAudio();
    }
    std::lock_guard lock(mutex_);
    eof_ = true;
}

void FfmpegPlayback::decodeVideo(const AVPacket* packet)
{
    videoDecoder_->send(packet);
    const AVRational tb = demux_.videoStream()->time_base;
    while (videoDecoder_->receive(decoded_)) {
        decoded_->pts = decoded_->best_effort_timestamp;
        // A seek lands on an earlier key frame, so the frames from there to the target must be
        // decoded but are not shown.
        if (decoded_->pts == AV_NOPTS_VALUE || seconds(decoded_->pts, tb) < skipUntil_) {
            av_frame_unref(decoded_);
            continue;
        }
        videoGraph_->push(decoded_);
        av_frame_unref(decoded_);
        pullVideo();
    }
}

void FfmpegPlayback::pullVideo()
{
    const AVRational outTb = videoGraph_->outputTimeBase();
    const AVRational tb = demux_.videoStream()->time_base;
    while (videoGraph_->pull(filtered_)) {
        // Times count from the first picture after a restart. At double speed from 10 s, source
        // 10.04 comes out at 5.02 against an origin of 5.00, so it is due at 0.02.
        const double out = double(filtered_->pts) * av_q2d(outTb);
        if (!haveVideoOrigin_) {
            videoOrigin_ = out;
            haveVideoOrigin_ = true;
        }
        // The filters retime pts; the decoder's own timestamp still names the source second.
        const double source = seconds(filtered_->best_effort_timestamp, tb);
        // Converting before taking the lock keeps the present thread and callers from waiting on
        // it.
        QImage image = converter_.convert(filtered_);
        av_frame_unref(filtered_);
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(image), out - videoOrigin_, source});
    }
    wake_.notify_all();
}

void FfmpegPlayback::decodeAudio(const AVPacket* packet)
{
    audioDecoder_->send(packet);
    const AVRational tb = demux_.audioStream()->time_base;
    while (audioDecoder_->receive(decoded_)) {
        // A block without a timestamp keeps the previous source time.
        if (decoded_->pts != AV_NOPTS_VALUE)
            audioSource_ = seconds(decoded_->pts, tb);
        // A block that spans the limit is kept whole: 1024 samples at 48000 Hz from 9.99 end at
        // about 10.011, past a limit of 10.
        const double end = audioSource_ + double(decoded_->nb_samples) / decoded_->sample_rate;
        if (end <= skipUntil_) {
            av_frame_unref(decoded_);
            continue;
        }
        audioGraph_->push(decoded_);
        av_frame_unref(decoded_);
        pullAudio();
    }
}

void FfmpegPlayback::pullAudio()
{
    while (audioGraph_->pull(filtered_)) {
        std::vector<float> samples = resampler_->convert(filtered_);
        av_frame_unref(filtered_);
        // Samples carry the source time of the latest decoded block, held at 0 or more because
        // position() takes a negative time as none.
        if (!samples.empty())
            audio_->push(std::move(samples), std::max(0.0, audioSource_));
    }
}

void FfmpegPlayback::presentLoop()
{
    for (;;) {
        std::unique_lock lock(mutex_);
        // Needs mutex_ held. A step ignores both pause and clock, but a waiting seek blocks
        // everything because the queue still holds pictures from the old place.
        const auto ready = [this] {
            return !queue_.empty() && !seekTo_ &&
                   (steps_ > 0 || (!paused_ && clock_.Now() >= queue_.front().at));
        };
        wake_.wait_for(lock, kPoll, [&] { return quit_ || ready(); });
        if (quit_)
            break;
        if (!ready())
            continue;
        VideoItem item = std::move(queue_.front());
        queue_.pop_front();
        if (steps_ > 0)
            --steps_;
        position_ = item.source;
        latest_.set(std::move(item.image));
        lock.unlock();
        // The queue has room again, so the demux thread can read on.
        wake_.notify_all();
        if (hooks_.frameReady)
            hooks_.frameReady();
    }
}

} // namespace platform::media
