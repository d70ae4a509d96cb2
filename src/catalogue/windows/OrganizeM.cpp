/*
 * Gives the media and document window its object name, title and starting size when it is
 * constructed.
 */
#include "catalogue/windows/OrganizeM.h"

TOrganize1* Organize1 = nullptr;

TOrganize1::TOrganize1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("Organize1"));
    setWindowTitle(QStringLiteral("Media and Document Info"));
    resize(640, 520);
}

void TOrganize1::LocateItem(const QString& path)
{
    Q_UNUSED(path);
}
