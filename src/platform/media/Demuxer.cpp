/*
 * Opens one local file, picks its best video and audio streams, and then hands out packets in file
 * order. The constructor checks the path, builds the option dictionary, opens the file and reads
 * the stream facts, so a constructed object has at least one stream. Packets come out with the
 * file's own timestamps, while seek takes seconds counted from the file's start.
 */
#include "platform/media/Demuxer.h"

#include "platform/media/AvError.h"

#include <QFileInfo>

#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace platform::media {

namespace {

// The player's music and video types: mp4/mov, mpg, flv, wmv/wma, mp3, wav.
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,mpegvideo,flv,asf,mp3,wav";

struct Dictionary {
    AVDictionary* d = nullptr;
    ~Dictionary() { av_dict_free(&d); }
};

} // namespace

Demuxer::Demuxer(const QString& path, const QStringList& options)
{
    const std::string name = path.toStdString();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        throw std::runtime_error("Cannot play \"" + name + "\": it is not a local file.");
    Dictionary dict;
    for (const QString& option : options) {
        const qsizetype eq = option.indexOf(u'=');
        // An entry without a name or without "=" is skipped: "=5" gives 0 and "abc" gives -1.
        if (eq > 0)
            av_dict_set(&dict.d, option.left(eq).trimmed().toUtf8().constData(),
                        option.mid(eq + 1).trimmed().toUtf8().constData(), 0);
    }
    // These come after the caller's options because a later av_dict_set replaces an earlier value
    // of the same name.
    av_dict_set(&dict.d, "protocol_whitelist", "file", 0);
    av_dict_set(&dict.d, "format_whitelist", kFormats, 0);
    // The explicit prefix keeps a colon in the file name from being read as a protocol.
    const std::string url = "file:" + info.absoluteFilePath().toStdString();
    const std::string what = "Cannot play \"" + name + "\"";
    checkAv(avformat_open_input(&format_, url.c_str(), nullptr, &dict.d), what);
    try {
        checkAv(avformat_find_stream_info(format_, nullptr), what);
        const int v = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const int a = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // Cover art is a still picture attached to music, so such a file counts as sound only.
        if (v >= 0 && !(format_->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video_ = format_->streams[v];
        if (a >= 0)
            audio_ = format_->streams[a];
        if (!video_ && !audio_)
            throw std::runtime_error(what + ": it holds no sound or picture.");
        if (format_->duration > 0)
            duration_ = double(format_->duration) / AV_TIME_BASE;
        if (format_->start_time != AV_NOPTS_VALUE)
            start_ = double(format_->start_time) / AV_TIME_BASE;
    } catch (...) {
        // The destructor does not run when a constructor throws, so the open file is closed here.
        avformat_close_input(&format_);
        throw;
    }
}

Demuxer::~Demuxer()
{
    avformat_close_input(&format_);
}

bool Demuxer::read(AVPacket* packet)
{
    const int rc = av_read_frame(format_, packet);
    if (rc == AVERROR_EOF)
        return false;
    checkAv(rc, "Cannot read the media file");
    return true;
}

void Demuxer::seek(double seconds)
{
    // With a file start of 1.4 s, 10 s becomes 11400000; as ts is also the upper limit, the
    // landing point is not later.
    int64_t ts = int64_t(seconds * AV_TIME_BASE);
    if (format_->start_time != AV_NOPTS_VALUE)
        ts += format_->start_time;
    checkAv(avformat_seek_file(format_, -1, INT64_MIN, ts, ts, 0), "Cannot seek in the media file");
}

} // namespace platform::media
