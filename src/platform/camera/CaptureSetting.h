#pragma once

#include <QList>
#include <QString>

namespace platform::camera {

// One way a camera can capture: frame size and frames per second.
struct VideoCaptureSetting {
    int width = 0;
    int height = 0;
    double frameRate = 0;

    bool operator==(const VideoCaptureSetting&) const = default;
};

// "1280 x 720 x 30": the sizes in decimal, the rate as the shortest real-number text
// ("29.97", "7.5").
QString SettingText(const VideoCaptureSetting& setting);

// Largest frame first, then fastest rate; exact repeats (the same setting offered by several
// pixel formats) kept once, first seen.
QList<VideoCaptureSetting> SortSettings(QList<VideoCaptureSetting> settings);

// The frame rate as a rational text for the capture options ("30000/1001" for 29.97), so a
// driver's exact interval is asked for rather than a rounded one.
QString FrameRateOption(double frameRate);

} // namespace platform::camera
