#pragma once

#include "platform/ui/ImageView.h"

#include <QWidget>

// Window "Picture and Photo Editor", created once at start.
class TPictEdit1 : public QWidget {
    Q_OBJECT
public:
    explicit TPictEdit1(QWidget* parent = nullptr);
    ~TPictEdit1() override;
    // The picture being edited.
    platform::ui::ImageView* Image1;
};

extern TPictEdit1* PictEdit1;
