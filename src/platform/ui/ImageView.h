#pragma once

// A picture control: holds a QImage and paints it at natural size, fitted or stretched.

#include <QImage>
#include <QWidget>

namespace platform::ui {

enum class WrapMode { Original, Fit, Stretch };

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    void setImage(const QImage& image);
    // Loads a picture file at full size; throws platform::Error with a clear message when
    // it cannot be read. The shown picture stays as it was on failure.
    void loadFromFile(const QString& path);
    void clear();

    WrapMode wrapMode() const { return mode_; }
    void setWrapMode(WrapMode mode);
    // Where the picture is painted in the control; empty without a picture.
    QRect shownRect() const;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QImage image_;
    WrapMode mode_ = WrapMode::Fit;
};

} // namespace platform::ui
