#pragma once

// The entropy-coded data of a baseline JPEG scan, read bit by bit: Huffman tables and a bit
// reader that unstuffs 0xFF 0x00 and stops at the next marker. Used by the eighth-scale decoder,
// which needs every code read but few of the values.

#include <QtEndian>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

class QIODevice;

namespace platform::image::jpeg {

// One Huffman table, as a DHT segment gives it (counts per code length, then the symbols).
class HuffTable {
public:
    // False for a table libjpeg refuses (over-full, or too many symbols). The skip table is
    // made only when asked: it takes longer to make than a small picture takes to decode.
    bool build(const quint8 counts[17], const quint8* symbols, int symbolCount, bool withSkip);

    static constexpr int kLookBits = 9;
    static constexpr int kSkipBits = 13;

    // (length << 8) | symbol for codes of at most kLookBits bits; 0: a longer code.
    std::array<quint16, 1 << kLookBits> look{};
    // For the next kSkipBits bits of an AC table, the whole codes (with their extra bits) that
    // fit there: the bits they take (bits 0-4), how far they move the coefficient index (bits
    // 5-11; past the block for an end of block) and how far the index may be from the block's
    // end for them to belong to it (bits 12-18; kNoSkip when no whole code fits).
    std::vector<quint32> skip;
    static constexpr quint32 kNoSkip = 127;
    int maxCode[18]{};
    int valueOffset[18]{};
    std::array<quint8, 256> symbols{};
    quint8 largestSymbol = 0;

private:
    void buildSkip();
};

// The bits of one scan's data, from bytes already read and then the device.
class BitReader {
public:
    // Reads into buffer (of capacity bytes, more than 8), starting with the pendingSize bytes at
    // pending, which may lie in the buffer.
    BitReader(uchar* buffer, size_t capacity, const uchar* pending, size_t pendingSize,
              QIODevice& device);

    // Keeps at least 32 bits ready; past the next marker, zero bits.
    void fill()
    {
        if (count_ < 32)
            refill();
    }
    // The next symbol of table; -1 for a code the table does not have.
    int decode(const HuffTable& table);

    // The reader's bits as a tight loop's locals, which the compiler keeps in registers: topped
    // up in place while eight bytes without 0xFF are at hand (top() false: let the reader do
    // it), and put back before the reader is used again.
    struct Local {
        quint64 bits;
        int count;
        const uchar* at;
        const uchar* end;
        bool clean; // no marker met yet

        bool top()
        {
            if (!clean || end - at < 8)
                return false;
            quint64 x;
            std::memcpy(&x, at, 8);
            if (hasFF(x))
                return false;
            bits |= qFromBigEndian(x) >> count;
            at += (63 - count) >> 3;
            count |= 56;
            return true;
        }
        quint32 peek(int n) const { return quint32(bits >> (64 - n)); }
        void drop(int n)
        {
            bits <<= n;
            count -= n;
        }
        int take(int n)
        {
            const int v = n ? int(bits >> (64 - n)) : 0;
            drop(n);
            return v;
        }
    };
    Local local() const { return {bits_, count_, at_, end_, marker_ < 0}; }
    void store(const Local& l)
    {
        bits_ = l.bits;
        count_ = l.count;
        at_ = l.at;
    }

    static bool hasFF(quint64 x)
    {
        const quint64 v = ~x;
        return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
    }

    // True when the data so far ended at a marker, with no bit past it used and nothing but the
    // last byte's padding left; then marker() is its code, and after skipMarker() reading goes on
    // after it.
    bool atMarker();
    int marker() const { return marker_; }
    void skipMarker();
    bool deviceFailed() const { return failed_; }

private:
    void refill();
    bool ensure(size_t n);

    QIODevice& device_;
    uchar* buffer_;
    size_t capacity_;
    const uchar* at_ = nullptr;
    const uchar* end_ = nullptr;
    quint64 bits_ = 0;
    int count_ = 0;
    int marker_ = -1;     // the marker the data stopped at, or -1
    qint64 zeroBits_ = 0; // zero bits given after it
    bool failed_ = false;
};

} // namespace platform::image::jpeg
