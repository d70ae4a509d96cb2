/*
 * Holds one picture and paints it where shownRect places it for the wrap mode. A change of picture
 * or mode only asks for a repaint through update, so the drawing happens later in paintEvent; a
 * null image paints nothing.
 */
#include "platform/ui/ImageView.h"

#include "platform/os/Error.h"

#include "platform/image/ImageFile.h"

#include <QPainter>

#include <stdexcept>

namespace platform::ui {

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(32, 32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ImageView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void ImageView::loadFromFile(const QString& path)
{
    const auto result = platform::image::decodeFile(path);
    if (!result.ok())
        throw platform::Error(result.error.toStdString());
    setImage(result.image);
}

void ImageView::clear()
{
    setImage(QImage());
}

void ImageView::setWrapMode(WrapMode mode)
{
    mode_ = mode;
    update();
}

QRect ImageView::shownRect() const
{
    if (image_.isNull())
        return {};
    const QSize area = size();
    QRect target;
    switch (mode_) {
    case WrapMode::Original:
        target = QRect(QPoint(0, 0), image_.size());
        target.moveCenter(rect().center());
        // Centring a picture 1000 wide in an area 800 wide would put its left edge at -100; it
        // starts at 0 instead, so the left side shows and the right is cut.
        if (image_.width() > area.width())
            target.moveLeft(0);
        if (image_.height() > area.height())
            target.moveTop(0);
        break;
    case WrapMode::Fit: {
        QSize s = image_.size();
        // Fit only shrinks: 4000x2000 in 800x600 becomes 800x400, while 200x100 keeps its size.
        if (s.width() > area.width() || s.height() > area.height())
            s.scale(area, Qt::KeepAspectRatio);
        target = QRect(QPoint(0, 0), s);
        target.moveCenter(rect().center());
        break;
    }
    case WrapMode::Stretch:
        target = rect();
        break;
    }
    return target;
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(shownRect(), image_);
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* e)
{
    QWidget::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

} // namespace platform::ui
