#pragma once

// JPEG files written by libjpeg itself with a chosen sampling, progression and coding, for the
// decoders' tests.

#include <QByteArray>
#include <QImage>

#include <cstdio> // jpeglib.h needs FILE
#include <initializer_list>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace qmtest {

jpeg_scan_info jpegScan(std::initializer_list<int> components, int ss, int se, int ah, int al);

struct JpegLayout {
    JpegLayout(int components = 3, int lumaH = 2, int lumaV = 2,
               std::vector<jpeg_scan_info> scans = {}, unsigned restartInterval = 0)
        : components(components), lumaH(lumaH), lumaV(lumaV), scans(std::move(scans)),
          restartInterval(restartInterval)
    {
    }

    int components = 3;
    int lumaH = 2, lumaV = 2;          // the chroma components sample 1 x 1
    std::vector<jpeg_scan_info> scans; // empty: libjpeg's own progression
    unsigned restartInterval = 0;      // in MCUs
    bool progressive = true;
    bool optimized = false; // Huffman tables made for the file instead of the standard ones
    int quality = 88;
};

QByteArray libjpegBytes(const QImage& photo, const JpegLayout& layout);

} // namespace qmtest
