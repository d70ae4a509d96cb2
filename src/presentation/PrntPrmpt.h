#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

class TPrntPrmpt1;
extern TPrntPrmpt1* PrntPrmpt1;

// Window "Print Pictures, Favorites, and Slide Show Selections", created once at start.
class TPrntPrmpt1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TPrntPrmpt1(QWidget* parent = nullptr);

private:
    platform::ui::Instance<TPrntPrmpt1> instance_{PrntPrmpt1, this};
};
