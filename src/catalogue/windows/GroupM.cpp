#include "catalogue/windows/GroupM.h"

TGroup1* Group1 = nullptr;

TGroup1::TGroup1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    Group1 = this;
    setObjectName(QStringLiteral("Group1"));
    setWindowTitle(QStringLiteral("Group Maintenance"));
    resize(520, 420);
}

TGroup1::~TGroup1()
{
    if (Group1 == this)
        Group1 = nullptr;
}
