#include "presentation/print/PagePrinter.h"

#include <QLocale>

#include <cmath>

namespace presentation::print {

PagePrinter::PagePrinter(platform::print::PrintCanvas& canvas, bool macFlag, QDateTime now)
    : MULTPLYFONT(macFlag ? 1 : 7), MAC_FLG(macFlag), canvas_(canvas), now_(std::move(now))
{
}

void PagePrinter::SetResolution()
{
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

    canvas_.SetFontSize((MAC_FLG ? 12 : 16) * MULTPLYFONT);
    const QSize title = canvas_.TextExtent(canvas_.Title());
    WkTxtWidth = title.width();
    WkTxtHeight = title.height();
    PrintText(int(std::lround((PageX * WkXRes - WkTxtWidth) / 2)), DevY(4500), canvas_.Title());
    if (tab == PrintTab::Album) {
        PrintAt(3500, 6400, QStringLiteral("Picture"));
        PrintAt(27000, 6400, QStringLiteral("Picture Description"));
        PrintAt(64000, 6400, QStringLiteral("Date Added/Updated"));
    } else if (tab == PrintTab::TextFile) {
        PrintAt(3500, 6400, QStringLiteral("Picture Path"));
        PrintAt(47000, 6400, QStringLiteral("Effect"));
        PrintAt(57000, 6400, QStringLiteral("Time"));
        PrintAt(65000, 6400, QStringLiteral("Date Added/Updated"));
    }
    if (tab != PrintTab::Picture)
        PrintAt(2500, 7000, QString(kRuleLength, QLatin1Char('-')));
    PRINT_Y = kBodyStartY;
    canvas_.SetFontSize(15 * MULTPLYFONT);
}

DocumentGuard::DocumentGuard(platform::print::PrintCanvas& canvas) : canvas_(canvas)
{
    canvas_.BeginDoc();
}

DocumentGuard::~DocumentGuard()
{
    if (!done_)
        canvas_.Abort();
}

void DocumentGuard::Commit()
{
    done_ = true;
    canvas_.EndDoc();
}

} // namespace presentation::print
