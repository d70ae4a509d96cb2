/*
 * Gives camera settings as text, sorts them without duplicates, and writes frame rates as whole
 * numbers, fractions or decimals.
 */
#include "platform/camera/CaptureSetting.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace platform::camera {

QString SettingText(const VideoCaptureSetting& setting)
{
    return QStringLiteral("%1 x %2 x %3")
        .arg(setting.width)
        .arg(setting.height)
        .arg(QString::number(setting.frameRate, 'g', 6));
}

QList<VideoCaptureSetting> SortSettings(QList<VideoCaptureSetting> settings)
{
    // The swapped operands sort largest first, by width, then height, then rate. Sorting also
    // brings duplicates together, as std::unique drops only neighbours.
    std::stable_sort(settings.begin(), settings.end(),
                     [](const VideoCaptureSetting& a, const VideoCaptureSetting& b) {
                         return std::tie(b.width, b.height, b.frameRate) <
                                std::tie(a.width, a.height, a.frameRate);
                     });
    settings.erase(std::unique(settings.begin(), settings.end()), settings.end());
    return settings;
}

QString FrameRateOption(double frameRate)
{
    // Drivers state intervals as fractions; NTSC-style rates are n*1000/1001.
    for (const int den : {1, 1001}) {
        const double num = frameRate * den;
        const double rounded = std::round(num);
        // For 29.97 the whole-number test fails by 0.03; times 1001 it is 29999.97, near 30000,
        // giving 30000/1001. A rate of 12.5 gives 12512.5, too far from 13000, and stays decimal.
        if (rounded > 0 && std::abs(num - rounded) < 1e-3 * den) {
            if (den == 1)
                return QString::number(qint64(rounded));
            const qint64 exact = std::llround(rounded / 1000) * 1000;
            if (std::abs(num - double(exact)) < 1.0)
                return QStringLiteral("%1/1001").arg(exact);
        }
    }
    return QString::number(frameRate, 'g', 10);
}

} // namespace platform::camera
