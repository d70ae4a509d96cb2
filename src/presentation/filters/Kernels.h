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
class PicturePool;

class KernelValues {
public:
    KernelValues(const TFilterRec& rec, const std::vector<QVariant>& values,
                 const QImage* target = nullptr, PicturePool* pool = nullptr)
        : rec_(rec), values_(values), target_(target), pool_(pool)
    {
    }
    double number(QStringView name) const;
    QPointF point(QStringView name) const;
    // A transition's incoming picture: the size and format of its input.
    const QImage& target() const { return *target_; }
    // A premultiplied picture to work in, its pixels not set; memory of earlier frames when
    // there is some. Throws std::bad_alloc when memory runs out.
    QImage scratch(QSize size) const;

private:
    const QVariant& value(QStringView name) const;
    const TFilterRec& rec_;
    const std::vector<QVariant>& values_;
    const QImage* target_;
    PicturePool* pool_;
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

// Transitions (TransitionKernels.cpp): from the input at Progress 0 to the target at 100,
// both exactly.
void bandedSwirlTransition(const QImage& in, QImage& out, const KernelValues& v,
                           const RowRunner& rows);
void blindTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void bloodTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void blurTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void brightTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void circleTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void crumpleTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void dissolveTransition(const QImage& in, QImage& out, const KernelValues& v,
                        const RowRunner& rows);
void dropTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void fadeTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void lineTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void magnifyTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void pixelateTransition(const QImage& in, QImage& out, const KernelValues& v,
                        const RowRunner& rows);
void rippleTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void rotateCrumpleTransition(const QImage& in, QImage& out, const KernelValues& v,
                             const RowRunner& rows);
void saturateTransition(const QImage& in, QImage& out, const KernelValues& v,
                        const RowRunner& rows);
void shapeTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void slideTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void swirlTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void waterTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void waveTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);
void wiggleTransition(const QImage& in, QImage& out, const KernelValues& v, const RowRunner& rows);

} // namespace presentation::filters
