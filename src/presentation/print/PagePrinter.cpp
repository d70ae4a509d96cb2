/*
 * Turns logical page positions into device units and draws the header that starts a page. A job
 * sets PageX and PageY, calls SetResolution, then for a list FitColumns, and only then prints,
 * since each step uses the results of the one before. DocumentGuard brackets all drawing between
 * the beginning and the end or abort of a document.
 */
#include "presentation/print/PagePrinter.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace presentation::print {

PagePrinter::PagePrinter(platform::print::PrintCanvas& canvas, bool macFlag, QDateTime now)
    : MULTPLYFONT(macFlag ? 1 : 7), MAC_FLG(macFlag), canvas_(canvas), now_(std::move(now))
{
}

void PagePrinter::SetResolution()
{
    // A page 8300 device units wide with PageX 83000 gives WkXRes 0.1, so DevX(9000) is 900.
    // Changing PageX or PageY later needs another call.
    const QSize page = canvas_.PageSize();
    WkXRes = page.width() / PageX;
    WkYRes = page.height() / PageY;
}

int PagePrinter::DevX(double logicalX) const
{
    return int(std::lround(logicalX * WkXRes));
}

int PagePrinter::DevY(double logicalY) const
{
    return int(std::lround(logicalY * WkYRes));
}

void PagePrinter::FitColumns(PrintTab tab, const QStringList& lastColumn)
{
    ColumnScale = 1;
    if (tab == PrintTab::Picture)
        return;
    // Text is measured in the font currently set, so the fonts are switched for measuring and the
    // caller's size is put back.
    const int font = canvas_.FontSize();
    canvas_.SetFontSize(HeadingFontSize());
    int widest = canvas_.TextExtent(QStringLiteral("Date Added/Updated")).width();
    canvas_.SetFontSize(BodyFontSize());
    for (const QString& text : lastColumn)
        widest = std::max(widest, canvas_.TextExtent(text).width());
    canvas_.SetFontSize(font);
    const double x = tab == PrintTab::Album ? kAlbumDateX : kTextDateX;
    // QRect's right() is the last unit inside, hence the 1. With WkXRes 0.1, x 65000, an edge at
    // 8000 and a widest text of 1700, 6500 + 1700 passes the edge and the scale becomes 6299 /
    // 6500, about 0.97.
    const int right = canvas_.PrintableRect().right() + 1;
    if (WkXRes <= 0 || DevX(x) + widest <= right)
        return;
    // One unit short of the edge, so rounding to device units never crosses it.
    ColumnScale = std::clamp((right - widest - 1) / (x * WkXRes), 0.0, 1.0);
}

void PagePrinter::PrintText(int x, int y, const QString& text)
{
    const QSize size = canvas_.TextExtent(text);
    canvas_.TextRect(QRect(x, y, size.width(), size.height()), text);
}

void PagePrinter::PrintAt(double x, double y, const QString& text)
{
    PrintText(DevX(x), DevY(y), text);
}

void PagePrinter::PrintPageHeader(PrintTab tab)
{
    const QLocale locale;
    canvas_.SetFontSize(10 * MULTPLYFONT);
    PrintAt(3000, 2000, QStringLiteral("Date"));
    PrintAt(9000, 2000, locale.toString(now_.date(), QLocale::ShortFormat));
    PrintAt(3000, 3200, QStringLiteral("Time"));
    PrintAt(9000, 3200, locale.toString(now_.time(), QLocale::LongFormat));
    PrintAt(70100, 2000, QStringLiteral("Page No"));
    PrintAt(78000, 2000, QString::number(PAGENO));
    ++PAGENO;

    canvas_.SetFontSize(HeadingFontSize());
    const QSize title = canvas_.TextExtent(canvas_.Title());
    WkTxtWidth = title.width();
    WkTxtHeight = title.height();
    // Centred in device units: a title 1000 wide on a page of 8300 starts at 3650.
    PrintText(int(std::lround((PageX * WkXRes - WkTxtWidth) / 2)), DevY(4500), canvas_.Title());
    // Only the column headings are scaled; a job that prints under them must multiply its own x
    // positions by the same ColumnScale.
    const double s = ColumnScale;
    if (tab == PrintTab::Album) {
        PrintAt(3500 * s, 6400, QStringLiteral("Picture"));
        PrintAt(27000 * s, 6400, QStringLiteral("Picture Description"));
        PrintAt(kAlbumDateX * s, 6400, QStringLiteral("Date Added/Updated"));
    } else if (tab == PrintTab::TextFile) {
        PrintAt(3500 * s, 6400, QStringLiteral("Picture Path"));
        PrintAt(47000 * s, 6400, QStringLiteral("Effect"));
        PrintAt(57000 * s, 6400, QStringLiteral("Time"));
        PrintAt(kTextDateX * s, 6400, QStringLiteral("Date Added/Updated"));
    }
    if (tab != PrintTab::Picture)
        PrintAt(2500, 7000, QString(kRuleLength, QLatin1Char('-')));
    PRINT_Y = kBodyStartY;
    canvas_.SetFontSize(BodyFontSize());
}

DocumentGuard::DocumentGuard(platform::print::PrintCanvas& canvas) : canvas_(canvas)
{
    // If this throws, the object was never built, so its destructor does not run and Abort is not
    // called.
    canvas_.BeginDoc();
}

DocumentGuard::~DocumentGuard()
{
    if (!done_)
        canvas_.Abort();
}

void DocumentGuard::Commit()
{
    // Set before EndDoc, so the destructor does not abort even when EndDoc throws.
    done_ = true;
    canvas_.EndDoc();
}

} // namespace presentation::print
