/*
 * Names, titles and sizes the group window when it is constructed.
 */
#include "catalogue/windows/GroupM.h"

TGroup1* Group1 = nullptr;

TGroup1::TGroup1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("Group1"));
    setWindowTitle(QStringLiteral("Group Maintenance"));
    resize(520, 420);
}
