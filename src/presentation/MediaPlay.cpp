#include "presentation/MediaPlay.h"

TMediaPlay1* MediaPlay1 = nullptr;

TMediaPlay1::TMediaPlay1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    MediaPlay1 = this;
    setObjectName(QStringLiteral("MediaPlay1"));
    setWindowTitle(QStringLiteral("Multimedia Player"));
    resize(528, 489);
}

TMediaPlay1::~TMediaPlay1()
{
    if (MediaPlay1 == this)
        MediaPlay1 = nullptr;
}
