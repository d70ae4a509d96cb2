#pragma once

// The drawing of each filter. A kernel reads its input (Format_ARGB32_Premultiplied, never
// empty) and writes every pixel of out (same size and format); it reads its parameters, already
// clamped to their ranges, by name.

#include "presentation/filters/Parallel.h"

#include <QImage>
#include <QPointF>
#include <QStringView>
#include <QVariant>

#include <vector>

namespace presentation::filters {

struct TFilterRec;

class KernelValues {
public:
    KernelValues(const TFilterRec& rec, const std::vector<QVariant>& values)
        : rec_(rec), values_(values)
    {
    }
    double number(QStringView name) const;
    QPointF point(QStringView name) const;

private:
    const QVariant& value(QStringView name) const;
    const TFilterRec& rec_;
    const std::vector<QVariant>& values_;
};

using Kernel = void (*)(const QImage& in, QImage& out, const KernelValues& values,
                        const RowRunner& rows);

// Colour kernels (ColourKernels.cpp): one pixel at a time.
void contrastKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void hueAdjustKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void bandsKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void toonKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void invertKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);

// Neighbourhood kernels (BlurKernels.cpp).
void boxBlurKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void sharpenKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void embossKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);

// Warps (WarpKernels.cpp): each output pixel samples the input at a moved position.
void waveKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void rippleKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void magnifyKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void swirlKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);

// Sketches (SketchKernels.cpp): grey drawings on white paper.
void pencilStrokeKernel(const QImage& in, QImage& out, const KernelValues& v,
                        const RowRunner& rows);
void paperSketchKernel(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);

} // namespace presentation::filters
