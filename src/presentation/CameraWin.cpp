#include "presentation/CameraWin.h"

TCameraWin1* CameraWin1 = nullptr;

TCameraWin1::TCameraWin1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    CameraWin1 = this;
    setObjectName(QStringLiteral("CameraWin1"));
    setWindowTitle(QStringLiteral("Camera Capture Window"));
    resize(826, 593);
}

TCameraWin1::~TCameraWin1()
{
    if (CameraWin1 == this)
        CameraWin1 = nullptr;
}
