#include "presentation/CameraWin.h"

TCameraWin1* CameraWin1 = nullptr;

TCameraWin1::TCameraWin1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("CameraWin1"));
    setWindowTitle(QStringLiteral("Camera Capture Window"));
    resize(826, 593);
}
