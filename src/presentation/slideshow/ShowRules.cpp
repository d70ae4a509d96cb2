/*
 * Holds the arithmetic and text rules of a slide show as free functions that keep no state beyond
 * one list of time items, built on first use. A chosen time item is cut to its stored text by
 * tranTimeOf, read back as seconds by slideSeconds and turned into a timer length by
 * slideIntervalMs. The rectangle functions supply the runner's window and the frames over a
 * picture, and out-of-range input is brought into range.
 */
#include "presentation/slideshow/ShowRules.h"

#include <algorithm>
#include <cmath>

namespace presentation::slideshow {

int roundHalfEven(double x)
{
    const double down = std::floor(x), rest = x - down;
    // The parity test also works below zero, where fmod gives -1 for an odd number: -2.5 has down
    // = -3, so it goes up to -2, while -1.5 has down = -2 and stays there.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2) != 0))
        return int(down) + 1;
    return int(down);
}

const QStringList& timeItems()
{
    static const QStringList items = [] {
        QStringList list;
        // The field width of 2 pads 3 to 9 with a leading blank, which then belongs to the stored
        // time as well.
        for (int s = 3; s <= 20; ++s)
            list << QStringLiteral("%1 Seconds").arg(s, 2);
        list << QStringLiteral("25 Seconds") << QStringLiteral("30 Seconds") << QStringLiteral(" ");
        return list;
    }();
    return items;
}

QString tranTimeOf(const QString& timeItem)
{
    const qsizetype s = timeItem.indexOf(QLatin1Char('S'));
    // A position of 0 has to be caught too, because left(-1) would return the whole text.
    return s <= 0 ? QString() : timeItem.left(s - 1);
}

QString timeItemOf(const QString& tranTime)
{
    // The blank item yields an empty time, so without the isEmpty test an empty tranTime would
    // match it and return a blank instead of nothing.
    for (const QString& item : timeItems())
        if (!tranTime.isEmpty() && tranTimeOf(item) == tranTime)
            return item;
    return {};
}

int slideSeconds(const QString& tranTime)
{
    qsizetype i = 0;
    while (i < tranTime.size() && tranTime[i] == QLatin1Char(' '))
        ++i;
    bool ok = false;
    const qlonglong n = tranTime.mid(i).toLongLong(&ok);
    // Clamping comes before the narrowing to int, so "5000000000" becomes 86400 and does not wrap;
    // "-4" becomes 0.
    return ok ? int(std::clamp<qlonglong>(n, 0, kMostSlideSeconds)) : 0;
}

int slideIntervalMs(int seconds, bool firstSlide)
{
    // The largest result is 86400 * 1000 + 4000 = 86404000, which fits in an int.
    return std::clamp(seconds, 0, kMostSlideSeconds) * 1000 + (firstSlide ? 4000 : 3000);
}

RunnerBounds runnerBounds(int step)
{
    switch (step) {
    case int(ScreenStep::Quarter):
        return {QRect(250, 150, 400, 225)};
    case int(ScreenStep::Half):
        return {QRect(150, 150, 800, 450)};
    case int(ScreenStep::ThreeQuarters):
        return {QRect(80, 80, 1200, 675)};
    case int(ScreenStep::Full):
        return {QRect(0, 0, 1600, 900), true};
    default:
        return {QRect(350, 150, 800, 800)};
    }
}

QRect fitToScreen(QRect bounds, QRect screen)
{
    if (screen.isEmpty())
        return bounds;
    QSize size = bounds.size();
    if (size.width() > screen.width() || size.height() > screen.height())
        size = size.scaled(screen.size(), Qt::KeepAspectRatio);
    // Scaling a very long, thin rectangle can round one side to 0; at least one pixel is kept.
    bounds.setSize(size.expandedTo(QSize(1, 1)));
    // QRect's right() is left + width - 1, hence the + 1: on a screen 1280 wide from 0, a 400 wide
    // window may start at most at 1279 - 400 + 1 = 880. The size must already fit, or clamp would
    // get its limits in the wrong order.
    bounds.moveLeft(std::clamp(bounds.left(), screen.left(), screen.right() - bounds.width() + 1));
    bounds.moveTop(std::clamp(bounds.top(), screen.top(), screen.bottom() - bounds.height() + 1));
    return bounds;
}

QRectF outerFrameRect(QSize picture)
{
    return QRectF(0, 0, picture.width(), picture.height());
}

QRectF innerFrameRect(QSize picture, int outerWidth)
{
    // The inset covers both sides together: a width of 10 gives 19, so in a picture 200 wide the
    // inner frame runs from 10 to 191.
    const int inset = roundHalfEven(1.9 * outerWidth);
    return QRectF(outerWidth, outerWidth, picture.width() - inset, picture.height() - inset);
}

qint64 storedColour(QRgb colour)
{
    return qint64(quint32(colour));
}

QRgb colourFromStored(qint64 stored)
{
    // The mask keeps the low 32 bits, so a negative stored number still gives a colour: -1 becomes
    // 0xffffffff.
    return QRgb(quint64(stored) & 0xffffffffu);
}

QString newShowName(int counter)
{
    return QStringLiteral("New Slide Show %1").arg(counter);
}

} // namespace presentation::slideshow
