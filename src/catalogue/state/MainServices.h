#pragma once

// What tabs and windows ask of the main window, besides the shared state and the tables. The
// main window implements it; a test may give a fake.

#include <QString>

class QComboBox;

namespace catalogue {

class MainServices {
public:
    virtual ~MainServices() = default;

    // The status line (the main window's Label1).
    virtual void SetStatus(const QString& text) = 0;
    virtual QString Status() const = 0;

    // Makes a file from disk the current file.
    virtual void SelectDiskFile(const QString& path) = 0;
    // Sets the kind flags from the file's extension.
    virtual void ProcessFile(const QString& path) = 0;
    // Shows the current file in the window of its kind.
    virtual void ProcessFile2(const QString& path) = 0;

    virtual void SaveOptions() = 0;
    virtual void ApplyStyle(int index) = 0;
    // Shows the help window at the topic of the active tab or of the window that asked.
    virtual void ShowHelp() = 0;
    // Brings the Organize tab to the front.
    virtual void ShowOrganizeTab() = 0;
    // Brings the Share tab to the front.
    virtual void ShowShareTab() {}
    // Closes the main window, which ends the program through its normal close.
    virtual void CloseMain() = 0;

    // Rebuilds the Organize tab's tiles: the list headers, or the items of the current list.
    virtual void BldTileList2H() = 0;
    virtual void BldTileList2D() = 0;

    // Shows the list counters (state.counters) in their spin boxes again.
    virtual void ShowListCounters() {}

    // Opens the item table again through its opener.
    virtual void OpenMediaDFile() {}
    // The Organize tab's group combo (CMBGROUP); nullptr when there is none.
    virtual QComboBox* GroupCombo() { return nullptr; }
};

} // namespace catalogue
