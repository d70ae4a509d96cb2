/*
 * Keeps the last picture it was given and draws it centred on black.
 */
#include "platform/media/VideoWidget.h"

#include <QPainter>

namespace platform::media {

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent)
{
    // Qt will not clear the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoWidget::ShowFrame(const QImage& frame)
{
    frame_ = frame;
    update();
}

void VideoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull())
        return;
    // A 1920x1080 picture in an 800x600 widget becomes 800x450, placed 75 pixels down.
    const QSize size = frame_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
}

} // namespace platform::media
