#pragma once

// The Photo Settings adjustments: one code per editor button, with its label, slider range and
// start, filter, parameter position and the way its result reaches the picture; and the
// picture operations behind them (filter, rotate, resize).

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

namespace presentation::editor {

// How an accepted adjustment changes the editor's picture.
enum class ResultRoute {
    Preview,     // the picture becomes what the preview showed
    FilterAgain, // the filter is applied to the picture at the slider's value
    Rotate,      // the picture is turned by the slider's value in degrees
    Resize,      // the picture is resized to the width and height boxes
};

struct Adjustment {
    QChar code;
    const char* button; // editor button caption
    const char* hint;   // editor button hint
    const char* label;  // dialog label
    double minimum, maximum, start;
    const char* filter; // filter name; nullptr for rotate and resize
    int parameter;      // 1-based position of the parameter set
    ResultRoute route;
};

// The 16 codes B C H L S W I M A N E P D T O R in that order.
const std::vector<Adjustment>& adjustments();
// The adjustment of a code, or nullptr for an unknown one.
const Adjustment* adjustmentFor(QChar code);

// The slider works in hundredths, so every range end and start is hit exactly: position p
// stands for p / 100.
inline constexpr int kSliderScale = 100;
int sliderPosition(double value);
double sliderValue(int position);

// picture through the adjustment's filter with its parameter at value. Throws
// filters::FilterError (picture unchanged) when the filter is missing or fails.
QImage applyFilter(const Adjustment& a, const QImage& picture, double value);

// picture through the filter "Invert"; throws filters::FilterError on failure.
QImage invertPicture(const QImage& picture);

// picture turned clockwise, as seen, by degrees; the canvas grows to hold the whole turned
// picture and the corners it gains are transparent.
QImage rotatePicture(const QImage& picture, double degrees);

// value rounded to the nearest integer, a half to the even neighbour.
int roundHalfEven(double value);
// The other side of a resize that keeps the proportions of original: given a new width, the
// height (and the reverse with byHeight).
int followingSide(QSize original, int typed, bool byHeight);

// picture scaled to size. Throws platform::Error for a 0 side or a picture without pixels.
QImage resizedPicture(const QImage& picture, QSize size);

} // namespace presentation::editor
