/*
 * Holds the table of picture adjustments and the functions that carry them out. A one-letter code
 * leads to a table row, a slider position is turned into a value, and applyFilter() runs the row's
 * filter with that value. Rotating, resizing and inverting have functions of their own. Each
 * picture function returns a new image, leaves its input alone and reports failure by throwing.
 */
#include "presentation/editor/Adjustments.h"

#include "platform/os/Error.h"
#include "presentation/filters/FilterManager.h"

#include <QTransform>

#include <cmath>

namespace presentation::editor {

using filters::FilterError;
using filters::TFilterManager;

const std::vector<Adjustment>& adjustments()
{
    using R = ResultRoute;
    // "Bright" and "Contrast" use the same filter and differ in the parameter they set, 1 or 2.
    // "Rotate" and "Resize" name no filter and are not meant for applyFilter().
    static const std::vector<Adjustment> all{
        {'B', "Bright", "Adjust Image Brightness", "BrightNess", -1, 1, 0, "Contrast", 1,
         R::Preview},
        {'C', "Contrast", "Add or Remove Contrast to Photo", "Contrast", 0, 2, 1, "Contrast", 2,
         R::Preview},
        {'H', "Hue", "Add or Remove Color Hue to Photo", "Hue", -1, 1, 0, "HueAdjust", 1,
         R::Preview},
        {'L', "Blur", "Blur Photo", "Blur", 0.01, 10, 5, "BoxBlur", 1, R::FilterAgain},
        {'S', "Sharpen", "Sharpen Photo", "Sharpen", 0, 2, 0, "Sharpen", 1, R::FilterAgain},
        {'W', "Wave", "Add or Remove Waves to Photo", "Wave", 32, 256, 32, "Wave", 2,
         R::FilterAgain},
        {'I', "Ripple", "Add or Remove Ripple to Photo", "Ripple", 0, 1, 0, "Ripple", 2,
         R::FilterAgain},
        {'M', "Magnify", "Magnify Photo", "Magnify", 1, 5, 1, "Magnify", 3, R::FilterAgain},
        {'A', "Swirl", "Add or Remove Swirl to Photo", "Swirl", -70, 70, 0, "Swirl", 2,
         R::FilterAgain},
        {'N', "Bands", "Add or Remove Bands to Photo", "Bands", 0, 150, 0, "Bands", 1,
         R::FilterAgain},
        {'E', "Emboss", "Emboss Photo", "Emboss", 0, 1, 0, "EmBoss", 1, R::Preview},
        {'P', "Pencil", "Pencil Photo", "PencilStroke", 1, 19, 1, "PencilStroke", 1, R::Preview},
        {'D', "Paper", "Paper Sketch Photo", "PaperSketch", 0.6, 10, 0.6, "PaperSketch", 1,
         R::Preview},
        {'T', "Toon", "Posterize Photo", "Toon", 3, 15, 3, "Toon", 1, R::Preview},
        {'O', "Rotate", "Rotate Photo", "Rotate", 0, 360, 10, nullptr, 0, R::Rotate},
        {'R', "Resize", "Resize Photo", "Resize", 0, 0, 0, nullptr, 0, R::Resize},
    };
    return all;
}

// The match is exact, so 'b' does not find 'B'; an unknown code gives null. The pointer stays
// valid because the table is static.
const Adjustment* adjustmentFor(QChar code)
{
    for (const Adjustment& a : adjustments())
        if (a.code == code)
            return &a;
    return nullptr;
}

int sliderPosition(double value)
{
    // Rounds rather than cuts off: at a scale of 100, 0.29 becomes 28.999... in floating point and
    // would otherwise land on 28.
    return int(std::lround(value * kSliderScale));
}

double sliderValue(int position)
{
    // The cast matters: dividing two integers would drop the fraction.
    return position / double(kSliderScale);
}

QImage applyFilter(const Adjustment& a, const QImage& picture, double value)
{
    const QString name = QString::fromLatin1(a.filter ? a.filter : "");
    auto filter = TFilterManager::FilterByName(name);
    const auto* kind = TFilterManager::FilterClassByName(name);
    if (!filter || !kind)
        throw FilterError(QStringLiteral("There is no filter named \"%1\".").arg(name));
    const auto& values = kind->FilterAttr().Values;
    // Parameters count from 1, so parameter 2 is values[1]. Checking first keeps the index inside
    // the list.
    if (a.parameter < 1 || size_t(a.parameter) > values.size())
        throw FilterError(
            QStringLiteral("The filter \"%1\" has no parameter %2.").arg(name).arg(a.parameter));
    // The value and the input picture are both set before the output is asked for.
    filter->SetFilterValuesAsFloat(values[size_t(a.parameter - 1)].Name, value);
    filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), picture);
    return filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
}

QImage invertPicture(const QImage& picture)
{
    auto filter = TFilterManager::FilterByName(QStringLiteral("Invert"));
    if (!filter)
        throw FilterError(QStringLiteral("There is no filter named \"Invert\"."));
    filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), picture);
    return filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
}

QImage rotatePicture(const QImage& picture, double degrees)
{
    // Rows run downwards, so a positive turn of the transform is clockwise as seen.
    QImage turned = picture.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    // A null result counts as a failure only if there was a picture to turn; a null input simply
    // comes back null.
    if (turned.isNull() && !picture.isNull())
        throw platform::Error("The picture could not be rotated: not enough memory.");
    return turned;
}

int roundHalfEven(double value)
{
    // So 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value)); // the default rounding mode sends halves to even
}

// Finds the side that keeps the original proportions. For 1600 x 900, a typed width of 800 gives
// 800 * 900 / 1600 = 450, and a typed height of 450 gives 800. Very narrow pictures can round to
// 0, which resizedPicture() refuses.
int followingSide(QSize original, int typed, bool byHeight)
{
    if (original.width() <= 0 || original.height() <= 0)
        return 0;
    return byHeight ? roundHalfEven(double(typed) * original.width() / original.height())
                    : roundHalfEven(double(typed) * original.height() / original.width());
}

QImage resizedPicture(const QImage& picture, QSize size)
{
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        throw platform::Error("There is no picture to resize.");
    if (size.width() <= 0 || size.height() <= 0)
        throw platform::Error(
            QStringLiteral("A picture cannot be resized to %1 x %2: both sides must be at least 1.")
                .arg(size.width())
                .arg(size.height())
                .toStdString());
    // Scales to exactly the given size, even if that distorts the picture; keeping the proportions
    // is up to the caller, with followingSide().
    QImage out = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (out.isNull())
        throw platform::Error("The picture could not be resized: not enough memory.");
    return out;
}

} // namespace presentation::editor
