#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

class TOrganize1;
extern TOrganize1* Organize1;

// Window "Media and Document Info", created once at start.
class TOrganize1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TOrganize1(QWidget* parent = nullptr);

private:
    platform::ui::Instance<TOrganize1> instance_{Organize1, this};
};
