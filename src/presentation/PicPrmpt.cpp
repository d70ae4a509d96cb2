#include "presentation/PicPrmpt.h"

TPictPrmt1* PictPrmt1 = nullptr;

TPictPrmt1::TPictPrmt1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    PictPrmt1 = this;
    setObjectName(QStringLiteral("PictPrmt1"));
    setWindowTitle(QStringLiteral("Photo Settings"));
    resize(320, 186);
}

TPictPrmt1::~TPictPrmt1()
{
    if (PictPrmt1 == this)
        PictPrmt1 = nullptr;
}
