#pragma once

#include <QWidget>

// Window "Camera Capture Window", created once at start.
class TCameraWin1 : public QWidget {
    Q_OBJECT
public:
    explicit TCameraWin1(QWidget* parent = nullptr);
    ~TCameraWin1() override;
};

extern TCameraWin1* CameraWin1;
