#include "presentation/PrntPrmpt.h"

TPrntPrmpt1* PrntPrmpt1 = nullptr;

TPrntPrmpt1::TPrntPrmpt1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("PrntPrmpt1"));
    setWindowTitle(QStringLiteral("Print Pictures, Favorites, and Slide Show Selections"));
    resize(372, 477);
}
