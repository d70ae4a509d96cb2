#include "platform/image/JpegBits.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace platform::image::jpeg {

bool HuffTable::build(const quint8 counts[17], const quint8* values, int symbolCount, bool withSkip)
{
    if (symbolCount > 256)
        return false;
    int code = 0, k = 0;
    std::array<int, 257> codeOf{};
    std::array<quint8, 257> lengthOf{};
    for (int length = 1; length <= 16; ++length) {
        if (counts[length] == 0) {
            maxCode[length] = -1;
        } else {
            valueOffset[length] = k - code;
            for (int i = 0; i < counts[length]; ++i) {
                if (k >= symbolCount)
                    return false;
                codeOf[k] = code++;
                lengthOf[k++] = quint8(length);
            }
            maxCode[length] = code - 1;
        }
        if (code >= (1 << length) && counts[length])
            return false; // a code of all ones
        code <<= 1;
    }
    maxCode[17] = 0x7FFFFFFF;
    if (k != symbolCount)
        return false;
    std::copy(values, values + symbolCount, symbols.begin());
    look.fill(0);
    for (int i = 0; i < symbolCount; ++i) {
        largestSymbol = std::max(largestSymbol, values[i]);
        const int length = lengthOf[i];
        if (length > kLookBits)
            continue;
        const int first = codeOf[i] << (kLookBits - length);
        for (int j = 0; j < 1 << (kLookBits - length); ++j)
            look[size_t(first + j)] = quint16(length << 8 | values[i]);
    }
    if (withSkip)
        buildSkip();
    return true;
}

// Chains the codes that fit whole (with their extra bits) in each kSkipBits-bit window: a
// block's run of small coefficients is passed over in one step instead of one per code.
void HuffTable::buildSkip()
{
    skip.assign(size_t(1) << kSkipBits, 0);
    const quint32 mask = (1u << kSkipBits) - 1;
    for (quint32 window = 0; window <= mask; ++window) {
        int used = 0, advance = 0, count = 0;
        bool end = false;
        while (!end) {
            const int left = kSkipBits - used;
            const quint32 rest = (window << used) & mask;
            int length = 1, symbol = -1;
            for (; length <= left; ++length) {
                const int code = int(rest >> (kSkipBits - length));
                if (code <= maxCode[length]) {
                    symbol = symbols[size_t((code + valueOffset[length]) & 0xFF)];
                    break;
                }
            }
            if (symbol < 0)
                break;
            const int run = symbol >> 4, size = symbol & 15;
            if (used + length + size > kSkipBits)
                break;
            if (size == 0 && run != 15) { // end of block
                used += length;
                end = true;
            } else {
                const int step = size ? run + 1 : 16;
                if (advance + step > 63)
                    break;
                used += length + size;
                advance += step;
            }
            ++count;
        }
        // An end of block may not come after the block's last coefficient: it then belongs to
        // the next block.
        const quint32 room = count ? quint32(advance + end) : kNoSkip;
        skip[window] = quint32(used) | quint32(end ? 64 : advance) << 5 | room << 12;
    }
}

BitReader::BitReader(uchar* buffer, size_t capacity, const uchar* pending, size_t pendingSize,
                     QIODevice& device)
    : device_(device), buffer_(buffer), capacity_(capacity)
{
    pendingSize = std::min(pendingSize, capacity);
    std::memmove(buffer_, pending, pendingSize);
    at_ = buffer_;
    end_ = at_ + pendingSize;
}

// At least n bytes from at_ on, unless the device has no more.
bool BitReader::ensure(size_t n)
{
    if (size_t(end_ - at_) >= n)
        return true;
    const size_t left = size_t(end_ - at_);
    std::memmove(buffer_, at_, left);
    at_ = buffer_;
    end_ = at_ + left;
    const qint64 got =
        device_.read(reinterpret_cast<char*>(buffer_ + left), qint64(capacity_ - left));
    if (got < 0)
        failed_ = true;
    end_ += std::max<qint64>(got, 0);
    return size_t(end_ - at_) >= n;
}

void BitReader::refill()
{
    // Eight bytes without 0xFF at once; the bits below count_ are then the following bytes,
    // which the next load puts in the same places.
    Local l = local();
    if (l.top()) {
        store(l);
        return;
    }
    bits_ &= count_ ? ~0ull << (64 - count_) : 0;
    while (count_ <= 56) {
        quint64 byte = 0;
        if (marker_ < 0 && ensure(2)) {
            byte = *at_;
            if (byte != 0xFF) {
                ++at_;
            } else if (at_[1] == 0) {
                at_ += 2;
            } else if (at_[1] == 0xFF) {
                ++at_; // a fill byte before the marker
                continue;
            } else {
                marker_ = at_[1];
                byte = 0;
            }
        } else if (marker_ < 0) {
            marker_ = 0x100; // the data ends without a marker
        }
        if (marker_ >= 0)
            zeroBits_ += 8;
        bits_ |= byte << (56 - count_);
        count_ += 8;
    }
}

int BitReader::decode(const HuffTable& table)
{
    fill();
    Local l = local();
    const quint16 e = table.look[l.peek(HuffTable::kLookBits)];
    int length = e >> 8, symbol = e & 0xFF;
    if (!e) {
        length = HuffTable::kLookBits + 1;
        while (length <= 16 && int(l.peek(length)) > table.maxCode[length])
            ++length;
        if (length > 16)
            return -1;
        symbol = table.symbols[size_t((int(l.peek(length)) + table.valueOffset[length]) & 0xFF)];
    }
    l.drop(length);
    store(l);
    return symbol;
}

bool BitReader::atMarker()
{
    if (marker_ < 0) {
        if (count_ >= 8)
            return false; // more data before the marker
        refill();
    }
    if (marker_ < 0 || marker_ == 0x100)
        return false;
    // The zero bits given past the marker are the last of the buffer; none may have been used,
    // and only the padding of the data's last byte may be left.
    const qint64 zerosLeft = std::min<qint64>(zeroBits_, count_);
    return zeroBits_ == zerosLeft && count_ - zerosLeft < 8;
}

void BitReader::skipMarker()
{
    at_ += 2;
    bits_ = 0;
    count_ = 0;
    marker_ = -1;
    zeroBits_ = 0;
}

} // namespace platform::image::jpeg
