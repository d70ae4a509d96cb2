#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

class TOrgnHead1;
extern TOrgnHead1* OrgnHead1;

// Window "Create New Photo Album or Play List", created once at start.
class TOrgnHead1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TOrgnHead1(QWidget* parent = nullptr);

private:
    platform::ui::Instance<TOrgnHead1> instance_{OrgnHead1, this};
};
