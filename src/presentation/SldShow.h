#pragma once

#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"

#include <QWidget>

class TSldShow1;
extern TSldShow1* SldShow1;

// Window "Quillmere Slide Show", created once at start.
class TSldShow1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TSldShow1(QWidget* parent = nullptr);
    // Slide and sound tables; closed by the main window before exit encryption.
    platform::TClientDataSet ClientDataSet2;
    platform::TClientDataSet ClientDataSet3;

private:
    platform::ui::Instance<TSldShow1> instance_{SldShow1, this};
};
