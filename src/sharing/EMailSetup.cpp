#include "sharing/EMailSetup.h"

TEMailSet1* EMailSet1 = nullptr;

TEMailSet1::TEMailSet1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("EMailSet1"));
    setWindowTitle(QStringLiteral("EMail Setup"));
    resize(620, 480);
}
