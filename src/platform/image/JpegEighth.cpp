#include "platform/image/JpegEighth.h"

#include "platform/image/JpegBits.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio> // jpeglib.h needs FILE
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace platform::image::jpeg {

namespace {

// Zigzag position to row-major position, with libjpeg's extra entries for runs past the end.
constexpr std::array<quint8, 80> kNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// libjpeg's range limit after its inverse DCT (index & 1023).
quint8 idctLimit(long x)
{
    const int i = int(x & 1023);
    return quint8(i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896);
}

long descale(long x, int n)
{
    return (x + (1L << (n - 1))) >> n;
}

struct Component {
    const HuffTable* dc = nullptr;
    const HuffTable* ac = nullptr;
    int h = 1, v = 1;      // blocks per MCU
    bool twoByTwo = false; // reduced by a 2 x 2 inverse DCT; otherwise its DC alone
    int repeatX = 1, repeatY = 1;
    int plane = 0;         // its place among the frame's components
    qint16 quant[64] = {}; // row-major, as libjpeg's multipliers (16 bits)
    int predictor = 0;
};

struct Layout {
    std::vector<Component> scan; // in the scan's order
    std::array<HuffTable, 8> tables;
    int mcusAcross = 0, mcusDown = 0;
    int bandRows = 1; // output rows an MCU row makes
    unsigned restartInterval = 0;
    int width = 0, height = 0;
    bool grey = false;
};

int tableIndex(bool ac, int number)
{
    return (ac ? 4 : 0) + number;
}

bool buildTable(Layout& l, const JHUFF_TBL* source, bool ac, int number, bool skipTable)
{
    if (!source || number < 0 || number > 3)
        return false;
    int count = 0;
    for (int i = 1; i <= 16; ++i)
        count += source->bits[i];
    HuffTable& t = l.tables[size_t(tableIndex(ac, number))];
    if (!t.build(source->bits, source->huffval, count, skipTable))
        return false;
    return ac || t.largestSymbol <= 15; // libjpeg refuses larger DC sizes
}

// What this decoder takes: one interleaved baseline scan of 8-bit YCbCr or grey, every
// component either at full size and reduced to its DC, or at half size both ways (4:2:0's
// chroma) and reduced by a 2 x 2 inverse DCT. False for anything else.
bool layoutOf(const jpeg_decompress_struct& info, Layout& l)
{
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1 &&
                      info.out_color_space == JCS_GRAYSCALE;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const J_COLOR_SPACE colourOut = JCS_EXT_BGRA;
#else
    const J_COLOR_SPACE colourOut = JCS_EXT_ARGB;
#endif
    const bool colour = info.jpeg_color_space == JCS_YCbCr && info.num_components == 3 &&
                        info.out_color_space == colourOut;
    if ((!grey && !colour) || info.progressive_mode || info.arith_code ||
        info.data_precision != 8 || info.CCIR601_sampling || info.scale_num != 1 ||
        info.scale_denom != 8 || info.comps_in_scan != info.num_components || info.Ss != 0 ||
        info.Se != 63 || info.Ah != 0 || info.Al != 0)
        return false;
    l.grey = grey;
    l.width = int(info.output_width);
    l.height = int(info.output_height);
    l.restartInterval = info.restart_interval;
    const int maxH = info.max_h_samp_factor, maxV = info.max_v_samp_factor;
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info& c = *info.cur_comp_info[i];
        Component out;
        out.plane = c.component_index;
        out.h = info.comps_in_scan == 1 ? 1 : c.h_samp_factor;
        out.v = info.comps_in_scan == 1 ? 1 : c.v_samp_factor;
#if JPEG_LIB_VERSION >= 70
        const int scaled = c.DCT_h_scaled_size == c.DCT_v_scaled_size ? c.DCT_h_scaled_size : 0;
#else
        const int scaled = c.DCT_scaled_size;
#endif
        if (c.h_samp_factor <= 0 || c.v_samp_factor <= 0 || maxH % c.h_samp_factor ||
            maxV % c.v_samp_factor)
            return false;
        // Each of its output pixels covers this many of the picture's, which libjpeg repeats.
        out.repeatX = grey ? 1 : maxH / c.h_samp_factor;
        out.repeatY = grey ? 1 : maxV / c.v_samp_factor;
        if (scaled == 2 && out.repeatX == 2 && out.repeatY == 2)
            out.twoByTwo = true;
        else if (scaled != 1)
            return false;
        const JQUANT_TBL* q = c.quant_tbl_no >= 0 && c.quant_tbl_no < NUM_QUANT_TBLS
                                  ? info.quant_tbl_ptrs[c.quant_tbl_no]
                                  : nullptr;
        if (!q || !c.component_needed || out.plane < 0 || out.plane >= info.num_components)
            return false;
        for (int k = 0; k < 64; ++k)
            out.quant[k] = qint16(q->quantval[k]);
        if (!buildTable(l, info.dc_huff_tbl_ptrs[c.dc_tbl_no], false, c.dc_tbl_no, false) ||
            !buildTable(l, info.ac_huff_tbl_ptrs[c.ac_tbl_no], true, c.ac_tbl_no, !out.twoByTwo))
            return false;
        out.dc = &l.tables[size_t(tableIndex(false, c.dc_tbl_no))];
        out.ac = &l.tables[size_t(tableIndex(true, c.ac_tbl_no))];
        l.scan.push_back(out);
    }
    l.bandRows = info.comps_in_scan == 1 ? 1 : maxV;
    if (info.comps_in_scan == 1) {
        l.mcusAcross = int(info.cur_comp_info[0]->width_in_blocks);
        l.mcusDown = int(info.cur_comp_info[0]->height_in_blocks);
    } else {
        l.mcusAcross = int((info.image_width + JDIMENSION(maxH * 8) - 1) / JDIMENSION(maxH * 8));
        l.mcusDown = int((info.image_height + JDIMENSION(maxV * 8) - 1) / JDIMENSION(maxV * 8));
    }
    return l.width > 0 && l.height > 0;
}

int extend(int bits, int size)
{
    return bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
}

// A block's codes read with the reader's bits held in locals; the reader itself only for the
// rare long code, a top-up near a marker or 0xFF, and after the block.
class BlockBits {
public:
    explicit BlockBits(BitReader& reader) : reader_(reader), l_(reader.local()) {}
    ~BlockBits() { reader_.store(l_); }

    // At least 32 bits at hand (zero bits past a marker).
    void fill()
    {
        if (l_.count < 32 && !l_.top()) {
            reader_.store(l_);
            reader_.fill();
            l_ = reader_.local();
        }
    }
    // The next symbol of table; -1 for a code the table does not have.
    int symbol(const HuffTable& table)
    {
        fill();
        const quint16 e = table.look[l_.peek(HuffTable::kLookBits)];
        if (e) {
            l_.drop(e >> 8);
            return e & 0xFF;
        }
        reader_.store(l_);
        const int s = reader_.decode(table);
        l_ = reader_.local();
        return s;
    }
    // After symbol(): its extra bits (at most 16 are then at hand).
    int take(int n) { return l_.take(n); }

    // Passes over the AC codes; false for a code the table lacks.
    bool skipCoefficients(const HuffTable& ac)
    {
        const quint32* skip = ac.skip.data();
        const auto chain = [&](int& k) {
            const quint32 e = skip[l_.peek(HuffTable::kSkipBits)];
            if (k + int(e >> 12) > 64)
                return false;
            l_.drop(int(e & 31));
            k += int(e >> 5) & 127;
            return true;
        };
        for (int k = 1; k < 64;) {
            fill();
            // 32 bits hold two windows.
            if (chain(k) && (k >= 64 || chain(k)))
                continue;
            const int s = symbol(ac);
            if (s < 0)
                return false;
            const int run = s >> 4, size = s & 15;
            l_.drop(size);
            if (size)
                k += run + 1;
            else if (run == 15)
                k += 16;
            else
                break;
        }
        return true;
    }

    // Reads the AC coefficients into block (row-major, as libjpeg stores them).
    bool readCoefficients(const HuffTable& ac, qint16 block[64])
    {
        for (int k = 1; k < 64; ++k) {
            const int s = symbol(ac);
            if (s < 0)
                return false;
            const int run = s >> 4, size = s & 15;
            if (size) {
                k += run;
                block[kNatural[size_t(k)]] = qint16(extend(take(size), size));
            } else if (run == 15) {
                k += 15;
            } else {
                break;
            }
        }
        return true;
    }

private:
    BitReader& reader_;
    BitReader::Local l_;
};

// libjpeg's 2 x 2 reduced inverse DCT (jidctred.c), to the same integers.
void idct2x2(const qint16 in[64], const qint16 q[64], quint8 out[2][2])
{
    constexpr int kConstBits = 13, kPass1Bits = 2;
    long ws[16]; // columns 2, 4 and 6 are never read
    for (const int col : {0, 1, 3, 5, 7}) {
        const auto dq = [&](int row) { return long(in[row * 8 + col]) * q[row * 8 + col]; };
        if (!in[8 + col] && !in[24 + col] && !in[40 + col] && !in[56 + col]) {
            ws[col] = ws[8 + col] = dq(0) * (1 << kPass1Bits);
            continue;
        }
        const long even = dq(0) * (1L << (kConstBits + 2));
        const long odd = dq(7) * -5906 + dq(5) * 6967 + dq(3) * -10426 + dq(1) * 29692;
        ws[col] = descale(even + odd, kConstBits - kPass1Bits + 2);
        ws[8 + col] = descale(even - odd, kConstBits - kPass1Bits + 2);
    }
    for (int row = 0; row < 2; ++row) {
        const long* w = ws + row * 8;
        if (!w[1] && !w[3] && !w[5] && !w[7]) {
            out[row][0] = out[row][1] = idctLimit(descale(w[0], kPass1Bits + 3));
            continue;
        }
        const long even = w[0] * (1L << (kConstBits + 2));
        const long odd = w[7] * -5906 + w[5] * 6967 + w[3] * -10426 + w[1] * 29692;
        out[row][0] = idctLimit(descale(even + odd, kConstBits + kPass1Bits + 3 + 2));
        out[row][1] = idctLimit(descale(even - odd, kConstBits + kPass1Bits + 3 + 2));
    }
}

// The components' pixels of one band of output rows (an MCU row's), before they are made RGB.
struct Planes {
    int width, rows, height; // band width and rows; the picture's height
    int top = 0;             // the band's first row in the picture
    std::vector<quint8> data[3];

    void put(int plane, int x, int y, quint8 value)
    {
        y -= top;
        if (x < width && y < rows && top + y < height)
            data[plane][size_t(y) * size_t(width) + size_t(x)] = value;
    }
};

// One block of c at block position (bx, by) of its component.
bool decodeBlock(BitReader& reader, Component& c, int bx, int by, Planes& planes)
{
    BlockBits bits(reader);
    const int size = bits.symbol(*c.dc);
    if (size < 0)
        return false;
    const long dc = long(c.predictor) + (size ? extend(bits.take(size), size) : 0);
    if (dc > INT_MAX || dc < INT_MIN)
        return false;
    c.predictor = int(dc);
    if (!c.twoByTwo) {
        if (!bits.skipCoefficients(*c.ac))
            return false;
        const long value = long(qint16(c.predictor)) * c.quant[0];
        const quint8 pixel = idctLimit(descale(value, 3));
        for (int y = 0; y < c.repeatY; ++y)
            for (int x = 0; x < c.repeatX; ++x)
                planes.put(c.plane, bx * c.repeatX + x, by * c.repeatY + y, pixel);
        return true;
    }
    qint16 block[64] = {};
    block[0] = qint16(c.predictor);
    if (!bits.readCoefficients(*c.ac, block))
        return false;
    quint8 out[2][2];
    idct2x2(block, c.quant, out);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            planes.put(c.plane, bx * 2 + x, by * 2 + y, out[y][x]);
    return true;
}

void toRows(const Planes& p, QImage& image, bool grey);

bool decodeScan(BitReader& bits, Layout& l, Planes& planes, QImage& image)
{
    unsigned untilRestart = l.restartInterval;
    int nextRestart = 0;
    for (int my = 0; my < l.mcusDown; ++my)
        for (int mx = 0; mx < l.mcusAcross; ++mx) {
            if (l.restartInterval && untilRestart-- == 0) {
                if (!bits.atMarker() || bits.marker() != 0xD0 + nextRestart)
                    return false;
                bits.skipMarker();
                nextRestart = (nextRestart + 1) & 7;
                untilRestart = l.restartInterval - 1;
                for (Component& c : l.scan)
                    c.predictor = 0;
            }
            for (Component& c : l.scan)
                for (int v = 0; v < c.v; ++v)
                    for (int h = 0; h < c.h; ++h)
                        if (!decodeBlock(bits, c, mx * c.h + h, my * c.v + v, planes))
                            return false;
            if (mx + 1 == l.mcusAcross) {
                toRows(planes, image, l.grey);
                planes.top += l.bandRows;
            }
        }
    return bits.atMarker() && bits.marker() == 0xD9 && !bits.deviceFailed();
}

// The band's rows of image: libjpeg's YCbCr to RGB (jdcolor.c), its tables and rounding.
void toRows(const Planes& p, QImage& image, bool grey)
{
    const int rows = std::min(p.rows, p.height - p.top);
    if (grey) {
        for (int y = 0; y < rows; ++y)
            std::copy_n(p.data[0].data() + size_t(y) * size_t(p.width), p.width,
                        image.scanLine(p.top + y));
        return;
    }
    constexpr int kScale = 16;
    constexpr long kHalf = 1L << (kScale - 1);
    static const auto tables = [] {
        const auto fix = [](double x) { return long(x * (1L << kScale) + 0.5); };
        std::array<std::array<int, 256>, 4> t{};
        for (int i = 0; i < 256; ++i) {
            const long x = i - 128;
            t[0][size_t(i)] = int((fix(1.40200) * x + kHalf) >> kScale); // Cr to red
            t[1][size_t(i)] = int((fix(1.77200) * x + kHalf) >> kScale); // Cb to blue
            t[2][size_t(i)] = int(-fix(0.71414) * x);                    // Cr to green
            t[3][size_t(i)] = int(-fix(0.34414) * x + kHalf);            // Cb to green
        }
        return t;
    }();
    const auto limit = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    for (int y = 0; y < rows; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(p.top + y));
        const size_t row = size_t(y) * size_t(p.width);
        for (int x = 0; x < p.width; ++x) {
            const int luma = p.data[0][row + size_t(x)];
            const size_t cb = p.data[1][row + size_t(x)], cr = p.data[2][row + size_t(x)];
            line[x] = qRgb(limit(luma + tables[0][cr]),
                           limit(luma + int((long(tables[3][cb]) + tables[2][cr]) >> kScale)),
                           limit(luma + tables[1][cb]));
        }
    }
}

} // namespace

QImage decodeEighth(const jpeg_decompress_struct& info, const uchar* pending, size_t pendingSize,
                    uchar* buffer, size_t capacity, QIODevice& device)
{
    // The components point into its tables: it stays where it is made.
    auto layout = std::make_unique<Layout>();
    if (!layoutOf(info, *layout))
        return {};
    QImage image(layout->width, layout->height,
                 layout->grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    Planes planes{layout->width, layout->bandRows, layout->height, 0, {}};
    for (int i = 0; i < (layout->grey ? 1 : 3); ++i)
        planes.data[i].assign(size_t(planes.width) * size_t(planes.rows), 0);
    BitReader bits(buffer, capacity, pending, pendingSize, device);
    if (!decodeScan(bits, *layout, planes, image))
        return {};
    return image;
}

} // namespace platform::image::jpeg
