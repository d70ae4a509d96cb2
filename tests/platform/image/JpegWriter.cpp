/*
 * Encodes a QImage in memory through libjpeg, with the sampling, scan script and restart interval
 * a layout asks for; scripts are built from jpegScan entries.
 */
#include "JpegWriter.h"

#include <cstdlib>

namespace qmtest {

jpeg_scan_info jpegScan(std::initializer_list<int> components, int ss, int se, int ah, int al)
{
    // Zeroed so that comps_in_scan can serve as the insert index: {0, 2} fills slots 0 and 1 and
    // leaves the count at 2.
    jpeg_scan_info s{};
    for (const int c : components)
        s.component_index[s.comps_in_scan++] = c;
    s.Ss = ss;
    s.Se = se;
    s.Ah = ah;
    s.Al = al;
    return s;
}

QByteArray libjpegBytes(const QImage& photo, const JpegLayout& layout)
{
    const bool grey = layout.components == 1;
    const QImage rows =
        photo.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(rows.width());
    c.image_height = JDIMENSION(rows.height());
    c.input_components = layout.components;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, layout.quality, TRUE);
    // Must follow jpeg_set_defaults, which resets the sampling factors.
    if (!grey) {
        c.comp_info[0].h_samp_factor = layout.lumaH;
        c.comp_info[0].v_samp_factor = layout.lumaV;
    }
    c.restart_interval = layout.restartInterval;
    c.optimize_coding = layout.optimized ? TRUE : FALSE;
    if (layout.progressive && layout.scans.empty()) {
        jpeg_simple_progression(&c);
    } else if (layout.progressive) {
        // Borrowed, not copied: layout must outlive the compression.
        c.scan_info = layout.scans.data();
        c.num_scans = int(layout.scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // Row by row because QImage pads lines to 4 bytes: 803 RGB pixels take 2409 bytes, stored
        // as 2412.
        auto row = const_cast<JSAMPROW>(rows.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copies the bytes, since jpeg_destroy_compress leaves the malloc'd buffer to the caller.
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

} // namespace qmtest
