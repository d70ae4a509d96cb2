#pragma once

// Small controls of the photo editor's drawing tabs: a colour panel, the on and off icons of
// the switches, and the layer that shows a rubber band or a selection over a picture control
// without touching the picture.

#include "presentation/editor/DrawCanvas.h"

#include <QIcon>
#include <QRectF>
#include <QWidget>

#include <array>

class QToolButton;

namespace platform::ui {
class ColourQuad;
class HueStrip;
class ColourSwatch;
class ImageView;
} // namespace platform::ui

namespace presentation {

// A hue strip beside a saturation and value square, and a swatch of the chosen colour.
class ColourPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColourPanel(QRgb initial, QWidget* parent = nullptr);
    QRgb color() const { return colour_; }
    void setColor(QRgb argb);

signals:
    void colorChanged(QRgb argb);

private:
    platform::ui::HueStrip* hue_;
    platform::ui::ColourQuad* quad_;
    platform::ui::ColourSwatch* swatch_;
    QRgb colour_;
};

// The switch icons: item 0 off, item 1 on.
std::array<QIcon, 2> switchIcons();
// Shows the on or off icon on a switch and remembers which (the property "switchOn").
void showSwitch(QToolButton* button, const std::array<QIcon, 2>& icons, bool on);
bool switchShown(const QToolButton* button);

// A small picture of a drawing tool for its button: "LINE", "RECTANGLE", "RNDRECTANGLE",
// "ELLIPSE", "ARC" or "POINT".
QIcon toolIcon(const QString& tool);

// A transparent layer over a picture control that outlines one box given in picture pixels.
// Moving the box repaints only the strip of the control it left and the one it enters, so a
// drag over a large picture costs the same as over a small one.
class BandOverlay : public QWidget {
public:
    enum class Shape { None, Rect, RoundRect, Ellipse };
    explicit BandOverlay(platform::ui::ImageView* view);
    void setBand(Shape shape, const QRectF& onPicture, QRgb colour, double width);
    void clearBand() { setBand(Shape::None, {}, colour_, width_); }
    Shape shape() const { return shape_; }
    QRectF band() const { return band_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QRect onControl() const; // the area the band covers, pen included
    platform::ui::ImageView* view_;
    Shape shape_ = Shape::None;
    QRectF band_;
    QRgb colour_ = 0xFF000000;
    double width_ = 1;
};

} // namespace presentation
