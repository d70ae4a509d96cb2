#pragma once

#include "platform/ui/Window.h"

#include <QWidget>

class TEMailAddr1;
extern TEMailAddr1* EMailAddr1;

// Window "EMail Contacts", created once at start.
class TEMailAddr1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TEMailAddr1(QWidget* parent = nullptr);

private:
    platform::ui::Instance<TEMailAddr1> instance_{EMailAddr1, this};
};
