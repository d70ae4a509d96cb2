#pragma once

// Small rules of building and running a slide show that need no window: slide times, the
// runner's window bounds and frames, stored colours. (A slide's stored picture is
// platform::image's StoredPicture.)

#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

namespace presentation::slideshow {

// x rounded to the nearest integer, a half to the even neighbour (2.5 → 2, 3.5 → 4).
int roundHalfEven(double x);

// The 21 time items: " 3 Seconds" … " 9 Seconds", "10 Seconds" … "20 Seconds", "25 Seconds",
// "30 Seconds" and one blank.
const QStringList& timeItems();
inline constexpr int kDefaultTimeItem = 2; // " 5 Seconds"
// The stored time of an item: the text in front of its first "S" less its last character
// (" 5 Seconds" → " 5"); empty for the blank item.
QString tranTimeOf(const QString& timeItem);
// The item a stored time came from (" 5" → " 5 Seconds"); empty when none has it.
QString timeItemOf(const QString& tranTime);

// Seconds a slide is shown for: the whole number in its stored time, leading blanks skipped;
// empty or not a number gives 0, and it is kept within 0 … one day.
int slideSeconds(const QString& tranTime);
inline constexpr int kMostSlideSeconds = 86400;
// How long one transition runs, on both runners.
inline constexpr int kTransitionMs = 3000;
// The step's length: the slide's seconds plus 3 s for its transition (4 s for the first slide).
int slideIntervalMs(int seconds, bool firstSlide);

// Window size steps: 0 = 25 %, 1 = 50 %, 2 = 75 %, 3 = 100 % of a 1600 x 900 screen.
enum class ScreenStep { Quarter = 0, Half = 1, ThreeQuarters = 2, Full = 3 };
struct RunnerBounds {
    QRect rect;
    bool maximised = false;
};
// The runner's window for a stored step; any other value gives 800 x 800.
RunnerBounds runnerBounds(int step);
// bounds shrunk (aspect kept) and moved to lie within screen.
QRect fitToScreen(QRect bounds, QRect screen);

// The two frames drawn over a picture of size, in its own pixels: the outer one along its
// edges, the inner one outerWidth in with rounded corners.
inline constexpr double kInnerFrameRadius = 5;
QRectF outerFrameRect(QSize picture);
QRectF innerFrameRect(QSize picture, int outerWidth);

// Colours are stored as 64-bit numbers holding a 32-bit ARGB value.
qint64 storedColour(QRgb colour);
QRgb colourFromStored(qint64 stored);

// "New Slide Show 7" for the counter 7.
QString newShowName(int counter);

} // namespace presentation::slideshow
