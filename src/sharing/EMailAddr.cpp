#include "sharing/EMailAddr.h"

TEMailAddr1* EMailAddr1 = nullptr;

TEMailAddr1::TEMailAddr1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("EMailAddr1"));
    setWindowTitle(QStringLiteral("EMail Contacts"));
    resize(560, 440);
}
