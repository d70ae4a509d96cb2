#include "sharing/EMailSetup.h"

TEMailSet1* EMailSet1 = nullptr;

TEMailSet1::TEMailSet1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    EMailSet1 = this;
    setObjectName(QStringLiteral("EMailSet1"));
    setWindowTitle(QStringLiteral("EMail Setup"));
    resize(620, 480);
}

TEMailSet1::~TEMailSet1()
{
    if (EMailSet1 == this)
        EMailSet1 = nullptr;
}
