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
    // An item was clicked on the Organize tab while this window is open: move its own item
    // table to the record of kind WKFROM whose Path is `path`; no such record changes nothing.
    void LocateItem(const QString& path);

private:
    platform::ui::Instance<TOrganize1> instance_{Organize1, this};
};
