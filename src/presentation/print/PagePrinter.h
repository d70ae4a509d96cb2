#pragma once

// The print window's page arithmetic without widgets: logical page units to device units, the
// header every page starts with, and single texts. The jobs (PrintJobs.h) draw through it.

#include "platform/print/PrintCanvas.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace presentation::print {

// Which of the window's tabs is printing; it decides the header's column headings.
enum class PrintTab { Picture, Album, TextFile };

inline constexpr double kListPageX = 83000, kListPageY = 108000;
inline constexpr double kPicturePageX = 80000, kPicturePageY = 100000;
inline constexpr double kBodyStartY = 7000;
// A page or list entry starts anew once the running y passes the page height less this.
inline constexpr double kPageBottomMargin = 8500;
inline constexpr int kRuleLength = 166;
// Where the last column (the dates) starts on the album list and on the text file.
inline constexpr double kAlbumDateX = 64000, kTextDateX = 65000;

class PagePrinter {
public:
    // macFlag chooses the font factor (1, else 7); now is the time the header shows.
    PagePrinter(platform::print::PrintCanvas& canvas, bool macFlag, QDateTime now);

    platform::print::PrintCanvas& Printer() { return canvas_; }

    double PRINT_Y = kBodyStartY;
    int PAGENO = 1;
    int MULTPLYFONT = 1;
    double WkXRes = 0, WkYRes = 0;
    double PageX = kListPageX, PageY = kListPageY;
    double WkTxtWidth = 0, WkTxtHeight = 0;
    bool MAC_FLG = true;
    // The list columns' logical x positions are multiplied by this, so the last column ends
    // inside the printable part of the page; 1 when the positions fit as they are.
    double ColumnScale = 1;

    // Takes WkXRes and WkYRes from the canvas's page size and the logical page.
    void SetResolution();
    // Device units of a logical x or y, rounded to nearest.
    int DevX(double logicalX) const;
    int DevY(double logicalY) const;

    // Font sizes of the header's title and headings, and of the body.
    int HeadingFontSize() const { return (MAC_FLG ? 12 : 16) * MULTPLYFONT; }
    int BodyFontSize() const { return 15 * MULTPLYFONT; }
    // Sets ColumnScale for tab (after SetResolution): its last heading, and each of lastColumn
    // at the body font, then end inside the canvas's printable rectangle.
    void FitColumns(PrintTab tab, const QStringList& lastColumn);

    // Draws text at a device position in a rectangle of its own size.
    void PrintText(int x, int y, const QString& text);
    // The same at a logical position.
    void PrintAt(double x, double y, const QString& text);
    // Date, time, page number (which then counts on), the centred title, the tab's headings and,
    // except for a picture, the rule; leaves the body font set and PRINT_Y at the body's start.
    void PrintPageHeader(PrintTab tab);

private:
    platform::print::PrintCanvas& canvas_;
    QDateTime now_;
};

// Ends the canvas's document when Commit is called; otherwise aborts it, so a failure part way
// never hands half a document on.
class DocumentGuard {
public:
    explicit DocumentGuard(platform::print::PrintCanvas& canvas);
    ~DocumentGuard();
    DocumentGuard(const DocumentGuard&) = delete;
    DocumentGuard& operator=(const DocumentGuard&) = delete;
    void Commit();

private:
    platform::print::PrintCanvas& canvas_;
    bool done_ = false;
};

} // namespace presentation::print
