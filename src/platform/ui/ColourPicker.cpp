/*
 * Draws the colour controls and turns mouse positions into hue, saturation and value. In the strip
 * and the square, a press or drag goes through pickAt, which stores the new value, schedules a
 * repaint and emits a change signal only if something changed. Painting and picking share the
 * rectangle from inner(), so marker and mouse agree. The controls are not connected to each other
 * here: passing the strip's hue to the square is left to their user.
 */
#include "platform/ui/ColourPicker.h"

#include "platform/ui/Contrast.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr int kInset = 3; // room for the markers at the edges

// A white ring over a wider black one, so that the marker shows on light and dark colours alike.
void drawMarker(QPainter& p, QPointF centre, qreal radius)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 2.5));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(centre, radius, radius);
}

QRect inner(const QRect& r)
{
    return r.adjusted(kInset, kInset, -kInset, -kInset);
}

} // namespace

// ---------------------------------------------------------------- hue strip

HueStrip::HueStrip(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(16, 60);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void HueStrip::setHue(int hue)
{
    // Clamping here lets pickAt pass on positions above or below the strip, which arrive while a
    // drag leaves the widget.
    hue = std::clamp(hue, 0, 359);
    if (hue == hue_)
        return;
    hue_ = hue;
    update();
    emit hueChanged(hue_);
}

void HueStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = inner(rect());
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // Seven stops 60 degrees apart; the modulo turns the last, 360, back into red, as QColor takes
    // hues only up to 359.
    for (int i = 0; i <= 6; ++i)
        g.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    QPainterPath path;
    path.addRoundedRect(r, 3, 3);
    p.fillPath(path, g);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawPath(path);
    const qreal y = r.top() + r.height() * hue_ / 359.0;
    p.setPen(QPen(Qt::black, 2.5));
    p.drawLine(QPointF(r.left() - 2, y), QPointF(r.right() + 2, y));
    p.setPen(QPen(Qt::white, 1.2));
    p.drawLine(QPointF(r.left() - 2, y), QPointF(r.right() + 2, y));
}

void HueStrip::pickAt(int y)
{
    const QRect r = inner(rect());
    // In a strip 140 high the inner rectangle starts at 3 and is 134 high, so y = 70 gives 359 *
    // 67 / 134 = 179.5, rounded to hue 180.
    setHue(int(std::lround(359.0 * (y - r.top()) / std::max(1, r.height()))));
}

void HueStrip::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pickAt(e->position().toPoint().y());
}

void HueStrip::mouseMoveEvent(QMouseEvent* e)
{
    // A move event's button() is always NoButton; the buttons held are in buttons().
    if (e->buttons() & Qt::LeftButton)
        pickAt(e->position().toPoint().y());
}

void HueStrip::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt keeps sending the mouse to the widget it was pressed in, so a drag that ends outside
    // still reports clicked().
    if (e->button() == Qt::LeftButton)
        emit clicked();
}

// ---------------------------------------------------------------- colour square

ColourQuad::ColourQuad(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(80, 60);
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRgb ColourQuad::color() const
{
    return QColor::fromHsv(hue_, saturation_, value_).rgba();
}

// Emits no colorChanged, unlike setHue and pickAt, so setting a colour from code does not echo
// back.
void ColourQuad::setColor(QRgb argb)
{
    const QColor c = QColor::fromRgba(argb).toHsv();
    if (c.hsvHue() >= 0) // greys keep the hue shown
        hue_ = c.hsvHue();
    saturation_ = c.hsvSaturation();
    value_ = c.value();
    update();
}

// Expects 0 to 359, as the hue is not clamped here. The signal comes even when the colour stays
// the same, as it does for a grey, whose saturation is 0.
void ColourQuad::setHue(int hue)
{
    if (hue == hue_)
        return;
    hue_ = hue;
    update();
    emit colorChanged(color());
}

void ColourQuad::paintEvent(QPaintEvent*)
{
    const QRect r = inner(rect());
    // The square is computed pixel by pixel, so it is kept until the size or hue changes; moving
    // the marker only redraws it. squareHue_ starts at -1, which no hue matches.
    if (square_.size() != r.size() || squareHue_ != hue_) {
        square_ = QImage(r.size(), QImage::Format_RGB32);
        // Dividing by the size less one brings the last column to saturation 255 and the last row
        // to value 0; max avoids dividing by zero when the square is one pixel wide or high.
        const int w = std::max(1, r.width() - 1), h = std::max(1, r.height() - 1);
        for (int y = 0; y < r.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(square_.scanLine(y));
            const int v = 255 - y * 255 / h;
            for (int x = 0; x < r.width(); ++x)
                line[x] = QColor::fromHsv(hue_, x * 255 / w, v).rgb();
        }
        squareHue_ = hue_;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(r, 3, 3);
    p.setClipPath(clip);
    p.drawImage(r.topLeft(), square_);
    // The border is drawn unclipped, or the outer half of its stroke would be cut off, and so
    // would a marker near the edge.
    p.setClipping(false);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawPath(clip);
    const QPointF at(r.left() + r.width() * saturation_ / 255.0,
                     r.top() + r.height() * (255 - value_) / 255.0);
    drawMarker(p, at, 5);
}

void ColourQuad::pickAt(QPoint pos)
{
    const QRect r = inner(rect());
    // With an inner width of 174, the last column gives 255 * 173 / 174, rounded to 254; 255 is
    // reached one pixel further right, within the inset. Positions beyond that are clamped.
    const int s =
        std::clamp(int(std::lround(255.0 * (pos.x() - r.left()) / std::max(1, r.width()))), 0, 255);
    const int v = std::clamp(
        255 - int(std::lround(255.0 * (pos.y() - r.top()) / std::max(1, r.height()))), 0, 255);
    if (s == saturation_ && v == value_)
        return;
    saturation_ = s;
    value_ = v;
    update();
    emit colorChanged(color());
}

void ColourQuad::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pickAt(e->position().toPoint());
}

void ColourQuad::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        pickAt(e->position().toPoint());
}

void ColourQuad::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit clicked();
}

// ---------------------------------------------------------------- swatch

ColourSwatch::ColourSwatch(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key only; a click does not take it.
    setFocusPolicy(Qt::TabFocus);
}

void ColourSwatch::setColor(QRgb argb)
{
    argb_ = argb;
    update();
}

QSize ColourSwatch::sizeHint() const
{
    const QFontMetrics fm(font());
    const int w = text().isEmpty() ? 48 : fm.horizontalAdvance(text()) + 24;
    return {std::max(48, w), fm.height() + 18};
}

void ColourSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the ring drawn around the patch when it is checked or has focus.
    const QRectF r = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    const QColor fill = QColor::fromRgba(argb_);
    p.setPen(QPen(fill.darker(135), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 5, 5);
    if (isChecked() || hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), isChecked() ? 2.5 : 1.2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    if (!text().isEmpty()) {
        p.setPen(QColor::fromRgba(readableInk(argb_, 0xFF000000)));
        p.drawText(r, Qt::AlignCenter,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(r.width()) - 6));
    }
}

} // namespace platform::ui
