/*
 * Asks Video4Linux drivers what they can capture. Each public function opens the device nodes it
 * needs for the length of the call, so no descriptor is kept. Settings come from three nested
 * enumerations: pixel formats, the sizes of each format, and the rates of each size.
 * forEachSetting() walks them for both EnumerateSettings(), which collects and sorts, and
 * InputFormatFor(), which looks up the format behind one chosen setting.
 */
#include "platform/camera/V4l2Devices.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::camera {

namespace {

// Owns one descriptor and closes it on scope exit; copying is forbidden because two owners would
// close the same number twice. A failed open leaves a negative value, which callers test through
// get().
class DeviceFd {
public:
    explicit DeviceFd(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~DeviceFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    DeviceFd(const DeviceFd&) = delete;
    DeviceFd& operator=(const DeviceFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Repeats the ioctl when a signal interrupts it. Any other error gives false, which is also how
// the enumeration loops learn that an index is past the end, so a driver failure midway just
// shortens the list.
bool ask(int fd, unsigned long request, void* arg)
{
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

bool isCaptureDevice(const v4l2_capability& cap)
{
    // capabilities covers the whole physical device, device_caps only the node opened. A camera's
    // metadata node may thus show video capture in the first but not in the second.
    const quint32 caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// The name the v4l2 input takes for a pixel format we decode, or null.
const char* inputFormatName(quint32 fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
        return "yuyv422";
    case V4L2_PIX_FMT_UYVY:
        return "uyvy422";
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
        return "mjpeg";
    case V4L2_PIX_FMT_NV12:
        return "nv12";
    case V4L2_PIX_FMT_YUV420:
        return "yuv420p";
    case V4L2_PIX_FMT_RGB24:
        return "rgb24";
    case V4L2_PIX_FMT_BGR24:
        return "bgr24";
    case V4L2_PIX_FMT_GREY:
        return "gray";
    default:
        return nullptr;
    }
}

// The fastest rate of a size; every listed rate when the driver lists them one by one.
QList<double> ratesOf(int fd, quint32 fourcc, quint32 width, quint32 height)
{
    QList<double> rates;
    v4l2_frmivalenum ival{};
    ival.pixel_format = fourcc;
    ival.width = width;
    ival.height = height;
    for (ival.index = 0; ask(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival); ++ival.index) {
        // These are intervals in seconds, so the shortest gives the fastest rate: 1001/30000
        // becomes 30000/1001, about 29.97. An interval with a zero in either part is skipped, as
        // it gives no usable rate.
        const v4l2_fract f =
            ival.type == V4L2_FRMIVAL_TYPE_DISCRETE ? ival.discrete : ival.stepwise.min;
        if (f.numerator > 0 && f.denominator > 0)
            rates.append(double(f.denominator) / f.numerator);
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
    return rates;
}

// Discrete sizes as listed; a stepwise range as its largest and smallest size.
QList<QPair<quint32, quint32>> sizesOf(int fd, quint32 fourcc)
{
    QList<QPair<quint32, quint32>> sizes;
    v4l2_frmsizeenum size{};
    size.pixel_format = fourcc;
    for (size.index = 0; ask(fd, VIDIOC_ENUM_FRAMESIZES, &size); ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.append({size.discrete.width, size.discrete.height});
            continue;
        }
        sizes.append({size.stepwise.max_width, size.stepwise.max_height});
        sizes.append({size.stepwise.min_width, size.stepwise.min_height});
        // One stepwise entry describes the whole range, so there is no next index to ask for.
        break;
    }
    return sizes;
}

} // namespace

QList<CameraDevice> ListCaptureDevices()
{
    QStringList names =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
    // Compares the digits after "video" as numbers, so video2 comes before video10, which text
    // order would reverse.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    QList<CameraDevice> devices;
    for (const QString& name : names) {
        const QString path = QStringLiteral("/dev/") + name;
        DeviceFd fd(path);
        v4l2_capability cap{};
        if (fd.get() < 0 || !ask(fd.get(), VIDIOC_QUERYCAP, &cap) || !isCaptureDevice(cap))
            continue;
        const auto* card = reinterpret_cast<const char*>(cap.card);
        devices.append({path, QString::fromUtf8(card, qstrnlen(card, sizeof cap.card))});
    }
    return devices;
}

namespace {

// Calls visit(format name, setting) for every setting of every decodable format, in the
// driver's order.
template <typename Visit> void forEachSetting(int fd, Visit visit)
{
    v4l2_fmtdesc fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (fmt.index = 0; ask(fd, VIDIOC_ENUM_FMT, &fmt); ++fmt.index) {
        const char* name = inputFormatName(fmt.pixelformat);
        if (!name)
            continue;
        for (const auto& [w, h] : sizesOf(fd, fmt.pixelformat)) {
            for (const double rate : ratesOf(fd, fmt.pixelformat, w, h))
                visit(name, VideoCaptureSetting{int(w), int(h), rate});
        }
    }
}

} // namespace

QList<VideoCaptureSetting> EnumerateSettings(const QString& devicePath)
{
    DeviceFd fd(devicePath);
    if (fd.get() < 0)
        return {};
    QList<VideoCaptureSetting> settings;
    forEachSetting(fd.get(),
                   [&](const char*, const VideoCaptureSetting& s) { settings.append(s); });
    return SortSettings(settings);
}

QByteArray InputFormatFor(const QString& devicePath, const VideoCaptureSetting& setting)
{
    DeviceFd fd(devicePath);
    if (fd.get() < 0)
        return {};
    QByteArray found;
    forEachSetting(fd.get(), [&](const char* name, const VideoCaptureSetting& s) {
        // Exact comparison of the double rate works for a setting taken from EnumerateSettings(),
        // since both come from the same division of the same driver values. The walk goes on after
        // a match, and the isEmpty() test keeps the first.
        if (found.isEmpty() && s == setting)
            found = name;
    });
    return found;
}

} // namespace platform::camera
