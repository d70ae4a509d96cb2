#include "presentation/PictEdit.h"

#include <QVBoxLayout>

TPictEdit1* PictEdit1 = nullptr;

TPictEdit1::TPictEdit1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("PictEdit1"));
    setWindowTitle(QStringLiteral("Picture and Photo Editor"));
    resize(971, 572);
    Image1 = new platform::ui::ImageView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(Image1);
}
