#include "presentation/PicPrmpt.h"

TPictPrmt1* PictPrmt1 = nullptr;

TPictPrmt1::TPictPrmt1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("PictPrmt1"));
    setWindowTitle(QStringLiteral("Photo Settings"));
    resize(320, 186);
}
