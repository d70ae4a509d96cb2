#pragma once

#include "presentation/filters/FilterManager.h"

#include <QImage>

#include <utility>
#include <vector>

namespace presentation::filters::test {

using Setting = std::pair<const char*, double>;

// Pictures in the filters' own format unless named otherwise.
QImage constant(int w, int h, QRgb colour);
// Opaque pseudo-random colours, the same for a seed.
QImage noise(int w, int h, unsigned seed);
// A smooth opaque picture: colours change slowly across it.
QImage smooth(int w, int h);

// The output of filter name on picture with settings, drawn on threads threads.
QImage apply(const char* name, const QImage& picture, const std::vector<Setting>& settings = {},
             int threads = 0);

// Mean absolute difference per channel between two pictures of one size.
double meanDifference(const QImage& a, const QImage& b);
// Largest absolute difference of any channel.
int maxDifference(const QImage& a, const QImage& b);

// The fourteen filters of the photo editor, each with values that change a picture.
struct EditorCase {
    const char* name;
    std::vector<Setting> settings;
};
const std::vector<EditorCase>& editorCases();

} // namespace presentation::filters::test
