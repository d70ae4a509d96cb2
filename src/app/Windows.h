#pragma once

#include "catalogue/Catalogue.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QApplication;
class TVimbrel1;

// Creates the main window, and every other window once, when first used; releases them in the
// reverse order of their making.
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
    void registerMakers(TVimbrel1& m);
    template <class W, class Make> void onDemand(platform::ui::OnDemand<W>& window, Make make);

    // Made first and released last: every window holds references to its tables.
    catalogue::Catalogue catalogue_;
    std::vector<std::unique_ptr<QWidget>> windows_;
    std::vector<std::function<void()>> clearMakers_;
};
