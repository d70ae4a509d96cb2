#pragma once

#include "catalogue/Catalogue.h"

#include <QWidget>

#include <memory>
#include <vector>

class QApplication;

// Creates the program's windows once, in their fixed order (the main window first, so its
// creation runs before any other window exists), and releases them in reverse order.
class AppWindows {
public:
    AppWindows();
    ~AppWindows();
    QWidget* mainWindow() const { return windows_.front().get(); }
    // True when the main window could not start; the program then ends at once.
    bool startFailed() const;
    catalogue::Catalogue& catalogue() { return catalogue_; }
    // Shows the main window; closing it ends app's event loop, whatever other window is open.
    void showMain(QApplication& app);

private:
    // Made first and released last: every window holds references to its tables.
    catalogue::Catalogue catalogue_;
    std::vector<std::unique_ptr<QWidget>> windows_;
};
