#pragma once

#include "platform/media/VideoFrames.h"

#include <QWidget>

namespace platform::media {

// Paints the newest video frame, fitted into the widget with its proportions kept.
class VideoWidget : public QWidget, public VideoSink {
    Q_OBJECT
public:
    explicit VideoWidget(QWidget* parent = nullptr);
    void ShowFrame(const QImage& frame) override;
    QImage frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage frame_;
};

} // namespace platform::media
