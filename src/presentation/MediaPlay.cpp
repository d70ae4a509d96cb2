#include "presentation/MediaPlay.h"

TMediaPlay1* MediaPlay1 = nullptr;

TMediaPlay1::TMediaPlay1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("MediaPlay1"));
    setWindowTitle(QStringLiteral("Multimedia Player"));
    resize(528, 489);
}
