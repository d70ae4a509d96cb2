// The media player and the camera against the ffmpeg tool on the same files, in one run
// (`bench_media <folder> camera [seconds]` runs only the camera, ten minutes by default;
// `bench_media <folder> camera-like` only the camera-like file):
//   decode   every frame of a 10 s 1080p30 H.264 file, no display, vs `ffmpeg -benchmark -i f
//            -f null -` (same frame count checked; median wall time of 5; target ratio <= 1.25)
//   camera-like decode  the same on a 1080p30 file at 100 Mbit/s, as a phone or camera writes:
//            speed against ffmpeg's own decoding time (its "rtime", so not its start), both on
//            their default threads (target >= 0.8x); and that file played to its end, wall time
//            against its length (real time: target <= 1.05)
//   play     the same file played to its end, CPU time, vs `ffmpeg -re -i f -pix_fmt bgra -f
//            null -` (target <= 1.3)
//   open     open plus first frame vs `ffmpeg -i f -frames:v 1 -f null -` (median of 7; <= 1.5)
//   seek     a seek plus first frame vs `ffmpeg -ss T -i f -frames:v 1 -f null -` (<= 1.5)
//   camera   1280x720x30 from lavfi for 10 s, CPU per frame, vs `ffmpeg -f lavfi -i
//            testsrc2=size=1280x720:rate=30 -t 10 -pix_fmt bgra -f null -` (<= 1.2), and the
//            resident memory before and after
//   drift    a 60 s file whose pictures carry their frame number, played with SDL's disk sound
//            driver: at each picture shown, its time against the sound clock (the samples the
//            sound callback produced); the spread of that difference over the minute (< 40 ms)
// The anchors are processes, so their figures include the tool's own start.
//
//   bench_media [work-folder]     (default: $TMPDIR/qm-bench-media, the file made once)

#include "platform/camera/FfmpegCamera.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/MediaEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using platform::media::MediaEngine;

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long residentKb()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run {
    bool ok = false;
    double wall = 0; // seconds
    double cpu = 0;  // seconds of the child
    QByteArray err;
};

Run ffmpeg(const QStringList& args)
{
    Run r;
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-y"} + args);
    r.ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.wall = t.elapsed() / 1000.0;
    r.cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    r.err = p.readAllStandardError();
    if (!r.ok)
        std::fprintf(stderr, "ffmpeg %s failed:\n%s\n", qPrintable(args.join(' ')),
                     r.err.constData());
    return r;
}

// The real time ffmpeg -benchmark reports for its work ("bench: ... rtime=1.234s"), -1 if none.
double benchRtime(const QByteArray& log)
{
    const auto m = QRegularExpression("rtime=([0-9.]+)s").match(QString::fromLatin1(log));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

int framesReported(const QByteArray& log)
{
    const auto all = QRegularExpression("frame=\\s*(\\d+)").globalMatch(QString::fromLatin1(log));
    int frames = -1;
    for (auto it = all; it.hasNext();)
        frames = it.next().captured(1).toInt();
    return frames;
}

// Every video frame decoded, nothing shown.
int decodeAll(const QString& path)
{
    platform::media::Demuxer demux(path, {});
    platform::media::Decoder decoder(demux.videoStream());
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    while (demux.read(packet)) {
        if (packet->stream_index == demux.videoStream()->index) {
            decoder.send(packet);
            while (decoder.receive(frame))
                ++frames;
        }
        av_packet_unref(packet);
    }
    decoder.send(nullptr);
    while (decoder.receive(frame))
        ++frames;
    av_frame_free(&frame);
    av_packet_free(&packet);
    return frames;
}

// Runs the event loop until signal fires or ms pass; false on timeout.
template <class Sender, class Signal> bool waitFor(Sender* s, Signal signal, int ms)
{
    QEventLoop loop;
    bool fired = false;
    QObject::connect(s, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return fired;
}

// Frame number of a drift picture: the left half's grey is 16 + 4 x (n mod 50), the right
// half's 16 + 4 x (n / 50), in video range.
int frameNumber(const QImage& frame)
{
    const auto level = [&](int x) {
        const double y = qRed(frame.pixel(x, frame.height() / 2)) * 219.0 / 255.0 + 16.0;
        return int(std::lround((y - 16.0) / 4.0));
    };
    return level(frame.width() / 4) + 50 * level(frame.width() * 3 / 4);
}

void drift(const QString& work)
{
    const QString film = work + "/drift60.mp4";
    if (!QFile::exists(film) &&
        !ffmpeg({"-v",
                 "error",
                 "-f",
                 "lavfi",
                 "-i",
                 "nullsrc=size=160x90:rate=30:duration=60,format=yuv420p,"
                 "geq=lum='if(lt(X,W/2),16+4*mod(N,50),16+4*floor(N/50))':cb=128:cr=128",
                 "-f",
                 "lavfi",
                 "-i",
                 "sine=frequency=440:duration=60",
                 "-c:v",
                 "libx264",
                 "-qp",
                 "0",
                 "-pix_fmt",
                 "yuv420p",
                 "-c:a",
                 "aac",
                 "-shortest",
                 film})
             .ok)
        return;
    MediaEngine engine;
    auto played = std::make_shared<std::atomic<long long>>(0);
    engine.SetAudioTap([played](const float*, int frames, int) { *played += frames; });
    std::vector<double> differences;
    QObject::connect(&engine, &MediaEngine::frameReady, [&] {
        const QImage frame = engine.Frame();
        if (!frame.isNull())
            differences.push_back(frameNumber(frame) / 30.0 - double(played->load()) / 48000.0);
    });
    engine.OpenMovie(film, false, true);
    waitFor(&engine, &MediaEngine::ended, 90000);
    engine.CloseMovie();
    if (differences.size() < 60) {
        std::printf("drift    too few pictures (%zu)\n", differences.size());
        return;
    }
    // The first second settles the sound device's buffer.
    const std::vector<double> steady(differences.begin() + 30, differences.end());
    const auto [lo, hi] = std::minmax_element(steady.begin(), steady.end());
    const double start = median(std::vector<double>(steady.begin(), steady.begin() + 30));
    const double end = median(std::vector<double>(steady.end() - 30, steady.end()));
    std::printf("drift    %zu pictures; picture minus sound clock: spread %.1f ms, "
                "first second %.1f ms, last second %.1f ms  (target spread < 40 ms)\n",
                steady.size(), (*hi - *lo) * 1000, start * 1000, end * 1000);
}

void line(const char* what, double ours, double anchor, const char* unit, double target)
{
    std::printf("%-8s ours %8.3f %s  ffmpeg %8.3f %s  ratio %.2f  (target <= %.2f)\n", what, ours,
                unit, anchor, unit, ours / anchor, target);
}

// 10 s of 1080p30 at 100 Mbit/s: noise keeps the encoder from squeezing it, as sensor grain
// does; one key frame a second and no B-frames, as cameras write.
bool makeCameraFilm(const QString& film)
{
    if (QFile::exists(film))
        return true;
    std::printf("making %s...\n", qPrintable(film));
    return ffmpeg({"-v",        "error",
                   "-f",        "lavfi",
                   "-i",        "testsrc2=size=1920x1080:rate=30:duration=10,noise=alls=12:allf=t",
                   "-f",        "lavfi",
                   "-i",        "sine=frequency=440:duration=10",
                   "-c:v",      "libx264",
                   "-preset",   "veryfast",
                   "-b:v",      "100M",
                   "-maxrate",  "100M",
                   "-bufsize",  "100M",
                   "-g",        "30",
                   "-bf",       "0",
                   "-pix_fmt",  "yuv420p",
                   "-c:a",      "aac",
                   "-shortest", film})
        .ok;
}

// Our decoder against ffmpeg's on the camera-like file, then playing it in real time.
bool cameraLikeFilm(const QString& work)
{
    const QString film = work + "/camera1080-100M.mp4";
    if (!makeCameraFilm(film))
        return false;
    const QStringList decodeArgs{"-benchmark", "-i", film, "-map", "0:v", "-f", "null", "-"};
    const Run check = ffmpeg(decodeArgs);
    const int ourFrames = decodeAll(film);
    if (!check.ok || framesReported(check.err) != ourFrames) {
        std::fprintf(stderr, "camera-like decode: frame counts differ: ours %d, ffmpeg %d\n",
                     ourFrames, framesReported(check.err));
        return false;
    }
    std::vector<double> ours, theirs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        decodeAll(film);
        ours.push_back(t.elapsed() / 1000.0);
        theirs.push_back(benchRtime(ffmpeg(decodeArgs).err));
    }
    const double bitrate = double(QFileInfo(film).size()) * 8 / 10 / 1e6;
    std::printf("decode   %d frames of 1920x1080 at %.0f Mbit/s (camera-like)\n", ourFrames,
                bitrate);
    const double speed = median(theirs) / median(ours);
    std::printf("decode   ours %8.3f s  ffmpeg %8.3f s  speed %.2fx ffmpeg  (target >= 0.80)\n",
                median(ours), median(theirs), speed);

    MediaEngine engine;
    QElapsedTimer t;
    t.start();
    engine.OpenMovie(film, false, true);
    const double length = engine.Duration();
    const bool ended = waitFor(&engine, &MediaEngine::ended, 60000);
    const double wall = t.elapsed() / 1000.0;
    engine.CloseMovie();
    if (!ended)
        std::fprintf(stderr, "play: the camera-like file did not end\n");
    // A machine where ffmpeg itself cannot decode in real time cannot play in real time.
    std::printf("play     %.2f s of 1080p30 at %.0f Mbit/s took %.2f s  ratio %.2f  "
                "(real time: target <= 1.05; ffmpeg's decoding alone %.2f)\n",
                length, bitrate, wall, wall / length, median(theirs) / length);
    return true;
}

} // namespace

// The camera on the test pattern for `seconds`: CPU per frame against ffmpeg's, and the resident
// memory every minute, which must stay flat however long it runs.
static void cameraRun(int seconds)
{
    auto camera = platform::camera::FfmpegCamera::ForTestSource();
    camera->SetCaptureSetting({1280, 720, 30});
    int frames = 0;
    QImage picture;
    QObject::connect(camera.get(), &platform::camera::TCameraComponent::OnSampleBufferReady, [&] {
        if (camera->SampleBufferToBitmap(picture, true))
            ++frames;
    });
    const long rssBefore = residentKb();
    const double before = cpuSeconds(RUSAGE_SELF);
    camera->SetActive(true);
    QEventLoop loop;
    QTimer minute;
    int minutes = 0;
    QObject::connect(&minute, &QTimer::timeout, [&] {
        std::printf("camera   after %d min: resident memory %ld kB, %d frames\n", ++minutes,
                    residentKb(), frames);
        std::fflush(stdout);
    });
    minute.start(60000);
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    camera->SetActive(false);
    const double ours = cpuSeconds(RUSAGE_SELF) - before;
    const long rssAfter = residentKb();
    const Run anchor = ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-t",
                               QString::number(seconds), "-pix_fmt", "bgra", "-f", "null", "-"});
    const int anchorFrames = framesReported(anchor.err);
    std::printf("camera   ours %d frames shown in %d s, ffmpeg %d frames\n", frames, seconds,
                anchorFrames);
    line("camera", ours / std::max(1, frames) * 1000, anchor.cpu / std::max(1, anchorFrames) * 1000,
         "cpu ms/frame", 1.2);
    std::printf("camera   resident memory %ld kB before, %ld kB after\n", rssBefore, rssAfter);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QGuiApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[2], "camera") == 0) { // bench_media <folder> camera [seconds]
        cameraRun(argc > 3 ? std::atoi(argv[3]) : 600);
        return 0;
    }
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::tempPath() + QStringLiteral("/qm-bench-media");
    QDir().mkpath(work);
    if (argc > 2 && qstrcmp(argv[2], "camera-like") == 0)
        return cameraLikeFilm(work) ? 0 : 1;
    const QString film = work + "/film1080.mp4";
    if (!QFile::exists(film)) {
        std::printf("making %s...\n", qPrintable(film));
        if (!ffmpeg({"-v",        "error",
                     "-f",        "lavfi",
                     "-i",        "testsrc2=size=1920x1080:rate=30:duration=10",
                     "-f",        "lavfi",
                     "-i",        "sine=frequency=440:duration=10",
                     "-c:v",      "libx264",
                     "-preset",   "veryfast",
                     "-pix_fmt",  "yuv420p",
                     "-c:a",      "aac",
                     "-shortest", film})
                 .ok)
            return 1;
    }

    // decode
    {
        const Run check = ffmpeg({"-benchmark", "-i", film, "-map", "0:v", "-f", "null", "-"});
        const int ourFrames = decodeAll(film);
        if (!check.ok || framesReported(check.err) != ourFrames) {
            std::fprintf(stderr, "decode: frame counts differ: ours %d, ffmpeg %d\n", ourFrames,
                         framesReported(check.err));
            return 1;
        }
        std::vector<double> ours, theirs;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            decodeAll(film);
            ours.push_back(t.elapsed() / 1000.0);
            theirs.push_back(
                ffmpeg({"-benchmark", "-i", film, "-map", "0:v", "-f", "null", "-"}).wall);
        }
        std::printf("decode   %d frames of 1920x1080\n", ourFrames);
        line("decode", median(ours), median(theirs), "s   ", 1.25);
    }

    // play
    {
        MediaEngine engine;
        const double before = cpuSeconds(RUSAGE_SELF);
        engine.OpenMovie(film, false, true);
        const bool ended = waitFor(&engine, &MediaEngine::ended, 30000);
        const double ours = cpuSeconds(RUSAGE_SELF) - before;
        const double position = engine.Position();
        engine.CloseMovie();
        const Run anchor = ffmpeg({"-re", "-i", film, "-pix_fmt", "bgra", "-f", "null", "-"});
        if (!ended)
            std::fprintf(stderr, "play: the file did not end (position %.2f)\n", position);
        line("play", ours, anchor.cpu, "cpu s", 1.3);
    }

    // open and seek
    {
        std::vector<double> open, seek, openAnchor, seekAnchor;
        for (int i = 0; i < 7; ++i) {
            MediaEngine engine;
            QElapsedTimer t;
            t.start();
            engine.OpenMovie(film, true, true);
            if (engine.Frame().isNull() && !waitFor(&engine, &MediaEngine::frameReady, 10000))
                return 1;
            open.push_back(t.elapsed() / 1000.0);
            t.restart();
            engine.SetPosition(6.5);
            if (!waitFor(&engine, &MediaEngine::frameReady, 10000))
                return 1;
            seek.push_back(t.elapsed() / 1000.0);
            openAnchor.push_back(ffmpeg({"-i", film, "-frames:v", "1", "-f", "null", "-"}).wall);
            seekAnchor.push_back(
                ffmpeg({"-ss", "6.5", "-i", film, "-frames:v", "1", "-f", "null", "-"}).wall);
        }
        line("open", median(open) * 1000, median(openAnchor) * 1000, "ms  ", 1.5);
        line("seek", median(seek) * 1000, median(seekAnchor) * 1000, "ms  ", 1.5);
    }

    if (!cameraLikeFilm(work))
        return 1;
    cameraRun(10);
    if (qEnvironmentVariableIsEmpty("SDL_DISKAUDIOFILE"))
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(work + "/sound.raw"));
    qputenv("SDL_AUDIODRIVER", "disk");
    drift(work);
    return 0;
}
