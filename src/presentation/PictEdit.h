#pragma once

#include "platform/ui/ImageView.h"

#include "platform/ui/Window.h"

#include <QWidget>

class TPictEdit1;
extern TPictEdit1* PictEdit1;

// Window "Picture and Photo Editor", created once at start.
class TPictEdit1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TPictEdit1(QWidget* parent = nullptr);
    // The picture being edited.
    platform::ui::ImageView* Image1;

private:
    platform::ui::Instance<TPictEdit1> instance_{PictEdit1, this};
};
