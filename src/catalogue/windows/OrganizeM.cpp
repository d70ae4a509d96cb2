#include "catalogue/windows/OrganizeM.h"

TOrganize1* Organize1 = nullptr;

TOrganize1::TOrganize1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    Organize1 = this;
    setObjectName(QStringLiteral("Organize1"));
    setWindowTitle(QStringLiteral("Media and Document Info"));
    resize(640, 520);
}

TOrganize1::~TOrganize1()
{
    if (Organize1 == this)
        Organize1 = nullptr;
}
