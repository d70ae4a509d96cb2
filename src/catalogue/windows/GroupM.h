#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

class TGroup1;
extern TGroup1* Group1;

// Window "Group Maintenance", created once at start.
class TGroup1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TGroup1(QWidget* parent = nullptr);

private:
    platform::ui::Instance<TGroup1> instance_{Group1, this};
};
