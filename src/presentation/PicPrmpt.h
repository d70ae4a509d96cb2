#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

class TPictPrmt1;
extern TPictPrmt1* PictPrmt1;

// Window "Photo Settings", created once at start.
class TPictPrmt1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TPictPrmt1(QWidget* parent = nullptr);

private:
    platform::ui::Instance<TPictPrmt1> instance_{PictPrmt1, this};
};
