#pragma once

// What a window asks of the main window, for a test that builds that one window over a
// catalogue in a temporary data folder: the status line is kept, tile rebuilds are counted.

#include "catalogue/state/MainServices.h"

namespace qmtest {

class FakeMainServices : public catalogue::MainServices {
public:
    void SetStatus(const QString& t) override { status = t; }
    QString Status() const override { return status; }
    void SelectDiskFile(const QString&) override {}
    void ProcessFile(const QString&) override {}
    void ProcessFile2(const QString&) override {}
    void SaveOptions() override {}
    void ApplyStyle(int) override {}
    void ShowHelp() override {}
    void ShowOrganizeTab() override {}
    void CloseMain() override {}
    void BldTileList2H() override { ++rebuilt; }
    void BldTileList2D() override { ++rebuilt; }
    QString status;
    int rebuilt = 0;
};

} // namespace qmtest
