#include "catalogue/windows/OrgnHead.h"

TOrgnHead1* OrgnHead1 = nullptr;

TOrgnHead1::TOrgnHead1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    OrgnHead1 = this;
    setObjectName(QStringLiteral("OrgnHead1"));
    setWindowTitle(QStringLiteral("Create New Photo Album or Play List"));
    resize(480, 300);
}

TOrgnHead1::~TOrgnHead1()
{
    if (OrgnHead1 == this)
        OrgnHead1 = nullptr;
}
