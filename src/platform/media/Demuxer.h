#pragma once

#include <QString>
#include <QStringList>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace platform::media {

// An open local media file. Only the "file" protocol and the demuxers of the player's music
// and video types are allowed, so a path such as "concat:..." or "http://..." or a play list
// file never makes the player read anything but the named file.
class Demuxer {
public:
    // options: "name=value" demuxer options; the safety options above cannot be overridden.
    Demuxer(const QString& path, const QStringList& options);
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    AVStream* videoStream() const { return video_; }
    AVStream* audioStream() const { return audio_; }
    double duration() const { return duration_; }
    // The file's first timestamp in seconds; positions count from it.
    double startTime() const { return start_; }
    // False at the end of the file; throws on a read error.
    bool read(AVPacket* packet);
    void seek(double seconds);

private:
    AVFormatContext* format_ = nullptr;
    AVStream* video_ = nullptr;
    AVStream* audio_ = nullptr;
    double duration_ = 0;
    double start_ = 0;
};

} // namespace platform::media
