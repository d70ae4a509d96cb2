/*
 * Builds the table of filters: effects, which draw from one picture, and transitions, which go
 * from one picture to another. Small helpers make the parameter records, effect() and transition()
 * join them with a name, a category and a kernel, and makeCatalog() lists the results.
 * filterCatalog() builds the table on its first call and returns the same one afterwards.
 * Parameter order and spelling both matter: callers pick parameters by position, kernels by name.
 */
#include "presentation/filters/FilterCatalog.h"

#include <QPointF>

#include <utility>

namespace presentation::filters {

namespace {

const QString kEffect = QStringLiteral("Effect");
const QString kTransition = QStringLiteral("Transition");

// The arguments are doubles so that a literal such as 0 is stored in its QVariant as a double, not
// an int.
TFilterValueRec number(const char* name, double start, double min, double max)
{
    return {QString::fromLatin1(name), TFilterValueType::Float, start, min, max};
}

// A point in picture-relative coordinates, the middle of the picture unless set.
TFilterValueRec centre()
{
    return {QStringLiteral("Center"), TFilterValueType::Point, QPointF(0.5, 0.5), QPointF(0, 0),
            QPointF(1, 1)};
}

TFilterValueRec picture(const char* name)
{
    return {QString::fromLatin1(name), TFilterValueType::Bitmap, {}, {}, {}};
}

TFilterClass effect(const char* name, std::vector<TFilterValueRec> values, Kernel kernel)
{
    // The picture goes last, so an effect's own parameters count from 0: Contrast has Brightness
    // at 0, Contrast at 1 and Input at 2, while Invert has Input at 0.
    values.push_back(picture("Input"));
    return {{QString::fromLatin1(name), std::move(values)}, kEffect, kernel};
}

// Transitions share one layout: Progress at 0, Input at 1, Target at 2. Progress is a percentage,
// which fraction() turns into 0.25 for 25; its default of 0 shows the input alone.
TFilterClass transition(const char* name, Kernel kernel)
{
    return {{QString::fromLatin1(name),
             {number("Progress", 0, 0, 100), picture("Input"), picture("Target")}},
            kTransition,
            kernel};
}

// Defaults are the editor's slider starts, so a value left unset draws what the editor's
// first look draws. The leading parameters the editor does not set:
//  Wave "Phase": where the wave starts, in periods (0..1);
//  Ripple, Magnify, Swirl "Center": the middle of the effect, picture-relative;
//  Magnify "Radius": the lens radius as a fraction of half the shorter side.
std::vector<TFilterClass> makeCatalog()
{
    std::vector<TFilterClass> all{
        effect("Contrast", {number("Brightness", 0, -1, 1), number("Contrast", 1, 0, 2)},
               contrastKernel),
        effect("HueAdjust", {number("Hue", 0, -1, 1)}, hueAdjustKernel),
        effect("BoxBlur", {number("BlurAmount", 5, 0.01, 10)}, boxBlurKernel),
        effect("Sharpen", {number("Amount", 0, 0, 2)}, sharpenKernel),
        effect("Wave", {number("Phase", 0, 0, 1), number("WaveSize", 32, 32, 256)}, waveKernel),
        effect("Ripple", {centre(), number("Amplitude", 0, 0, 1)}, rippleKernel),
        effect("Magnify", {centre(), number("Radius", 0.5, 0, 1), number("Magnification", 1, 1, 5)},
               magnifyKernel),
        effect("Swirl", {centre(), number("SpiralStrength", 0, -70, 70)}, swirlKernel),
        effect("Bands", {number("BandDensity", 0, 0, 150)}, bandsKernel),
        effect("EmBoss", {number("Amount", 0, 0, 1)}, embossKernel),
        effect("PencilStroke", {number("brushSize", 1, 1, 19)}, pencilStrokeKernel),
        effect("PaperSketch", {number("brushSize", 0.6, 0.6, 10)}, paperSketchKernel),
        effect("Toon", {number("Levels", 3, 3, 15)}, toonKernel),
        effect("Invert", {}, invertKernel),
    };
    // Transitions differ only in name and kernel, so a row here describes one fully.
    const std::pair<const char*, Kernel> transitions[] = {
        {"BandedSwirlTransition", bandedSwirlTransition},
        {"BlindTransition", blindTransition},
        {"BloodTransition", bloodTransition},
        {"BlurTransition", blurTransition},
        {"BrightTransition", brightTransition},
        {"CircleTransition", circleTransition},
        {"CrumpleTransition", crumpleTransition},
        {"DissolveTransition", dissolveTransition},
        {"DropTransition", dropTransition},
        {"FadeTransition", fadeTransition},
        {"LineTransition", lineTransition},
        {"MagnifyTransition", magnifyTransition},
        {"PixelateTransition", pixelateTransition},
        {"RippleTransition", rippleTransition},
        {"RotateCrumpleTransition", rotateCrumpleTransition},
        {"SaturateTransition", saturateTransition},
        {"ShapeTransition", shapeTransition},
        {"SlideTransition", slideTransition},
        {"SwirlTransition", swirlTransition},
        {"WaterTransition", waterTransition},
        {"WaveTransition", waveTransition},
        {"WiggleTransition", wiggleTransition},
    };
    // Growing the vector can move its elements, so this has to finish before pointers to them are
    // handed out.
    for (const auto& [name, kernel] : transitions)
        all.push_back(transition(name, kernel));
    return all;
}

} // namespace

const std::vector<TFilterClass>& filterCatalog()
{
    // Initialised once even when threads race to the first call. FilterClassByName() returns
    // pointers into this table, so it must stay unchanged afterwards.
    static const std::vector<TFilterClass> catalog = makeCatalog();
    return catalog;
}

} // namespace presentation::filters
