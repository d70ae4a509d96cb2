#include "presentation/SldShow.h"

TSldShow1* SldShow1 = nullptr;

TSldShow1::TSldShow1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    SldShow1 = this;
    setObjectName(QStringLiteral("SldShow1"));
    setWindowTitle(QStringLiteral("Quillmere Slide Show"));
    resize(1000, 680);
}

TSldShow1::~TSldShow1()
{
    if (SldShow1 == this)
        SldShow1 = nullptr;
}
