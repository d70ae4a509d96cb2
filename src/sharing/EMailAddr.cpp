#include "sharing/EMailAddr.h"

TEMailAddr1* EMailAddr1 = nullptr;

TEMailAddr1::TEMailAddr1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    EMailAddr1 = this;
    setObjectName(QStringLiteral("EMailAddr1"));
    setWindowTitle(QStringLiteral("EMail Contacts"));
    resize(560, 440);
}

TEMailAddr1::~TEMailAddr1()
{
    if (EMailAddr1 == this)
        EMailAddr1 = nullptr;
}
