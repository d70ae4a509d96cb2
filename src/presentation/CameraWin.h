#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

class TCameraWin1;
extern TCameraWin1* CameraWin1;

// Window "Camera Capture Window", created once at start.
class TCameraWin1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TCameraWin1(QWidget* parent = nullptr);

private:
    platform::ui::Instance<TCameraWin1> instance_{CameraWin1, this};
};
