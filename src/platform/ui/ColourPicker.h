#pragma once

// Colour controls: a hue strip, a saturation and value square for one hue, and a swatch.
// While the mouse is pressed they report every change; clicked() comes once it is released.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

namespace platform::ui {

// A vertical strip of every hue, red at the top.
class HueStrip : public QWidget {
    Q_OBJECT
public:
    explicit HueStrip(QWidget* parent = nullptr);
    int hue() const { return hue_; } // 0 to 359
    void setHue(int hue);
    QSize sizeHint() const override { return {22, 140}; }

signals:
    void hueChanged(int hue);
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void pickAt(int y);
    int hue_ = 0;
};

// A square of one hue: saturation grows to the right, value upwards.
class ColourQuad : public QWidget {
    Q_OBJECT
public:
    explicit ColourQuad(QWidget* parent = nullptr);
    // The colour at the marker, opaque.
    QRgb color() const;
    // Moves the marker to the colour's saturation and value and takes its hue.
    void setColor(QRgb argb);
    void setHue(int hue);
    QSize sizeHint() const override { return {180, 140}; }

signals:
    void colorChanged(QRgb argb);
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void pickAt(QPoint p);
    int hue_ = 0;
    int saturation_ = 0; // 0 to 255
    int value_ = 0;      // 0 to 255
    QImage square_;
    int squareHue_ = -1;
};

// A patch of one colour with an optional short label drawn in a readable ink. Checkable
// swatches show a ring when checked.
class ColourSwatch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColourSwatch(QWidget* parent = nullptr);
    QRgb color() const { return argb_; }
    void setColor(QRgb argb);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRgb argb_ = 0xFF000000;
};

} // namespace platform::ui
