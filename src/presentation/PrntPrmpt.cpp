#include "presentation/PrntPrmpt.h"

TPrntPrmpt1* PrntPrmpt1 = nullptr;

TPrntPrmpt1::TPrntPrmpt1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    PrntPrmpt1 = this;
    setObjectName(QStringLiteral("PrntPrmpt1"));
    setWindowTitle(QStringLiteral("Print Pictures, Favorites, and Slide Show Selections"));
    resize(372, 477);
}

TPrntPrmpt1::~TPrntPrmpt1()
{
    if (PrntPrmpt1 == this)
        PrntPrmpt1 = nullptr;
}
