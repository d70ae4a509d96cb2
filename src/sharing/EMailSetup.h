#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

class TEMailSet1;
extern TEMailSet1* EMailSet1;

// Window "EMail Setup", created once at start.
class TEMailSet1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TEMailSet1(QWidget* parent = nullptr);

private:
    platform::ui::Instance<TEMailSet1> instance_{EMailSet1, this};
};
