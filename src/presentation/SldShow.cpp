#include "presentation/SldShow.h"

TSldShow1* SldShow1 = nullptr;

TSldShow1::TSldShow1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("SldShow1"));
    setWindowTitle(QStringLiteral("Quillmere Slide Show"));
    resize(1000, 680);
}
