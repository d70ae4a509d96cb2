/*
 * Names, titles and sizes the window for new albums and play lists when it is constructed.
 */
#include "catalogue/windows/OrgnHead.h"

TOrgnHead1* OrgnHead1 = nullptr;

TOrgnHead1::TOrgnHead1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("OrgnHead1"));
    setWindowTitle(QStringLiteral("Create New Photo Album or Play List"));
    resize(480, 300);
}
