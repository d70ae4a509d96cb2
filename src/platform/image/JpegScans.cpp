#include "platform/image/JpegScans.h"

#include <QIODevice>
#include <QScopeGuard>

#include <array>
#include <cstring>

namespace platform::image::jpeg {

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;
constexpr int kMostComponents = 4;
constexpr int kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kProgressiveHuffman = 0xC2;

// The device's bytes in order, read a large piece at a time.
class Bytes {
public:
    explicit Bytes(QIODevice& device) : device_(device), chunk_(size_t(kChunkBytes)) {}

    qint64 pos() const { return start_ + qint64(at_); }

    // The next byte, or -1 at the end of the data.
    int next()
    {
        if (at_ == size_ && !refill())
            return -1;
        return chunk_[at_++];
    }

    bool skip(qint64 count)
    {
        while (count > 0) {
            if (at_ == size_ && !refill())
                return false;
            const size_t step = size_t(std::min<qint64>(count, qint64(size_ - at_)));
            at_ += step;
            count -= qint64(step);
        }
        return true;
    }

    // Moves past entropy-coded data to the 0xFF that begins the next marker, as libjpeg finds
    // it: 0xFF 0x00 is a data byte, RSTn stays inside the scan, fill bytes (0xFF) are skipped.
    // Returns that 0xFF's position, with the marker's code read; -1 at the end of the data.
    qint64 skipEntropyCoded(int& code)
    {
        for (;;) {
            if (at_ == size_ && !refill())
                return -1;
            const void* ff = std::memchr(chunk_.data() + at_, 0xFF, size_ - at_);
            if (!ff) {
                at_ = size_;
                continue;
            }
            at_ = size_t(static_cast<const uchar*>(ff) - chunk_.data());
            const qint64 at = pos();
            ++at_;
            do
                code = next();
            while (code == 0xFF);
            if (code < 0)
                return -1;
            if (code != 0 && (code < 0xD0 || code > 0xD7))
                return at;
        }
    }

private:
    bool refill()
    {
        start_ += qint64(size_);
        at_ = 0;
        const qint64 got = device_.read(reinterpret_cast<char*>(chunk_.data()), kChunkBytes);
        size_ = got > 0 ? size_t(got) : 0;
        return size_ > 0;
    }

    QIODevice& device_;
    std::vector<uchar> chunk_;
    qint64 start_ = 0; // file position of chunk_[0]
    size_t at_ = 0, size_ = 0;
};

// The marker that must follow at the current position (fill bytes allowed); its 0xFF's
// position, or -1 when something else comes first (libjpeg would warn of stray bytes).
qint64 nextMarker(Bytes& in, int& code)
{
    if (in.next() != 0xFF)
        return -1;
    const qint64 at = in.pos() - 1;
    do
        code = in.next();
    while (code == 0xFF);
    return code < 0 ? -1 : at;
}

int readLength(Bytes& in)
{
    const int high = in.next(), low = in.next();
    return high < 0 || low < 0 ? -1 : (high << 8) | low;
}

bool readInto(Bytes& in, uchar* into, int count)
{
    for (int i = 0; i < count; ++i) {
        const int b = in.next();
        if (b < 0)
            return false;
        into[i] = uchar(b);
    }
    return true;
}

bool isSof(int code)
{
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

// Segments kept as they are and never looked into: tables, restart interval, APPn, comments.
bool isPlainSegment(int code)
{
    return code == 0xC4 || code == 0xCC || code == 0xDB || code == 0xDD ||
           (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

struct Scan {
    int count = 0;
    std::array<int, kMostComponents> components{}; // indexes into the frame
    int ss = 0, se = 0, ah = 0, al = 0;
};

// The walk through one file: the frame's components and how far each coefficient of each has
// been refined (-1: not yet seen; the successive-approximation bit still to come otherwise),
// followed as libjpeg follows it so that a scan order it would warn about is not passed over.
class Walk {
public:
    Walk(Bytes& in, const DcOnly& dcOnly) : in_(in), dcOnly_(dcOnly)
    {
        for (auto& bits : coefBits_)
            bits.fill(-1);
    }

    std::optional<std::vector<Piece>> run()
    {
        if (in_.next() != 0xFF || in_.next() != kSoi)
            return {};
        int code = 0;
        qint64 at = nextMarker(in_, code);
        while (at >= 0) {
            if (code == kEoi)
                return finish(at);
            if (code == kSos)
                at = scan(at, code);
            else if ((isSof(code) && readFrame(code)) || (isPlainSegment(code) && skipSegment()))
                at = nextMarker(in_, code);
            else
                return {};
        }
        return {};
    }

private:
    bool skipSegment()
    {
        const int length = readLength(in_);
        return length >= 2 && in_.skip(length - 2);
    }

    bool readFrame(int code)
    {
        const int length = readLength(in_);
        std::array<uchar, 6 + 3 * kMostComponents> body{};
        if (code != kProgressiveHuffman || components_ > 0 || length < 8 ||
            !readInto(in_, body.data(), 6))
            return false;
        const int count = body[5];
        if (count < 1 || count > kMostComponents || length != 8 + 3 * count ||
            !readInto(in_, body.data() + 6, 3 * count))
            return false;
        for (int c = 0; c < count; ++c) {
            ids_[c] = body[6 + 3 * c];
            for (int earlier = 0; earlier < c; ++earlier)
                if (ids_[earlier] == ids_[c])
                    return false;
        }
        components_ = count;
        return true;
    }

    // Reads the scan whose SOS marker is at sosAt and the data after it; returns the position of
    // the marker that follows (code set to it), or -1 when the file is not understood.
    qint64 scan(qint64 sosAt, int& code)
    {
        Scan s;
        if (!readScanHeader(s) || !followProgression(s))
            return -1;
        const qint64 end = in_.skipEntropyCoded(code);
        if (end < 0)
            return -1;
        if (!needed(s)) {
            if (sosAt > keptFrom_)
                pieces_.push_back({keptFrom_, sosAt - keptFrom_});
            keptFrom_ = end;
            skipped_ = true;
        }
        return end;
    }

    bool readScanHeader(Scan& s)
    {
        const int length = readLength(in_);
        s.count = in_.next();
        if (components_ == 0 || s.count < 1 || s.count > components_ || length != 6 + 2 * s.count)
            return false;
        std::array<uchar, 2 * kMostComponents + 3> body{};
        if (!readInto(in_, body.data(), 2 * s.count + 3))
            return false;
        for (int i = 0; i < s.count; ++i) {
            int c = 0;
            while (c < components_ && ids_[c] != body[2 * i])
                ++c;
            if (c == components_)
                return false;
            for (int earlier = 0; earlier < i; ++earlier)
                if (s.components[earlier] == c)
                    return false;
            s.components[i] = c;
        }
        s.ss = body[2 * s.count];
        s.se = body[2 * s.count + 1];
        s.ah = body[2 * s.count + 2] >> 4;
        s.al = body[2 * s.count + 2] & 15;
        return true;
    }

    // libjpeg's own checks of a progressive scan, each of which it answers with an error or a
    // warning.
    bool followProgression(const Scan& s)
    {
        const bool dc = s.ss == 0;
        if ((dc && s.se != 0) || (!dc && (s.se < s.ss || s.se > 63 || s.count != 1)))
            return false;
        if ((s.ah != 0 && s.al != s.ah - 1) || s.al > 13)
            return false;
        for (int i = 0; i < s.count; ++i) {
            auto& bits = coefBits_[s.components[i]];
            if (!dc && bits[0] < 0)
                return false;
            for (int k = s.ss; k <= s.se; ++k) {
                if (s.ah != std::max(0, int(bits[k])))
                    return false;
                bits[k] = qint8(s.al);
            }
        }
        return true;
    }

    bool needed(const Scan& s) const
    {
        if (s.ss == 0)
            return true;
        for (int i = 0; i < s.count; ++i)
            if (!dcOnly_.test(ids_[s.components[i]]))
                return true;
        return false;
    }

    std::optional<std::vector<Piece>> finish(qint64 eoiAt)
    {
        for (int c = 0; c < components_; ++c)
            for (const qint8 bits : coefBits_[c])
                if (bits != 0)
                    return {};
        if (!skipped_)
            return {};
        if (eoiAt > keptFrom_)
            pieces_.push_back({keptFrom_, eoiAt - keptFrom_});
        return std::move(pieces_);
    }

    Bytes& in_;
    const DcOnly& dcOnly_;
    int components_ = 0;
    std::array<int, kMostComponents> ids_{};
    std::array<std::array<qint8, 64>, kMostComponents> coefBits_{};
    std::vector<Piece> pieces_;
    qint64 keptFrom_ = 0;
    bool skipped_ = false;
};

} // namespace

std::optional<std::vector<Piece>> scansNeeded(QIODevice& device, const DcOnly& dcOnly)
{
    if (device.isSequential())
        return {};
    const qint64 at = device.pos();
    const auto restore = qScopeGuard([&] { device.seek(at); });
    if (!device.seek(0))
        return {};
    Bytes in(device);
    return Walk(in, dcOnly).run();
}

} // namespace platform::image::jpeg
