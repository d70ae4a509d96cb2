// HTML thumbnail pages from the batch list.

#include "platform/dialogs/Dialogs.h"
#include "platform/os/Error.h"
#include "sharing/DistributeTab.h"
#include "sharing/distribute/HtmlBuild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QScopeGuard>

namespace sharing {

namespace {

// Turns the batch list into HTML thumbnail pages and, when CHKZIP is ticked, a zip file.
// CreateHTMLPages drives the run: CheckHTMLPath settles the first page's path in state_.html,
// BuildHTMLPages copies the tab's controls into the shared state and an HtmlRun, and the first
// page is then opened. The counts and zip entries that come back are stored on the tab, and
// ZipHTMLPages needs that entry list filled first. A platform::Error raised while building ends up
// as text in Label3a.
QString comboColourText(const QComboBox* c)
{
    // With nothing selected, currentData is invalid and toUInt gives 0, so the text is that of
    // colour 0.
    return distribute::AlphaColorToText(QRgb(c->currentData().toUInt()));
}

// Spaces around the number are dropped, so " 120 " gives 120, while 0, -5, 12.5 and blank text
// throw. The what argument completes the message, as in "width".
int wholeNumber(const QString& text, const char* what)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n <= 0)
        throw platform::Error(QStringLiteral("The thumbnail %1 must be a whole number above 0.")
                                  .arg(QLatin1String(what))
                                  .toStdString());
    return n;
}

} // namespace

void DistributeTab::CreateHTMLPages()
{
    if (!CheckHTMLPath())
        return;
    BuildHTMLPages();
    const QString first = state_.html.HTML_PATH;
    // BuildHTMLPages returns no result, so the file on disk decides whether there is a page to
    // open.
    if (QFileInfo(first).isFile()) {
        QString error;
        if (!OpenExternal(first, &error))
            platform::ui::dialogs().notice(this, error);
    }
}

bool DistributeTab::CheckHTMLPath()
{
    const QChar delim = state_.paths.FILE_DELIM2;
    QString name = Edit20->text().trimmed();
    if (name.endsWith(delim)) {
        platform::ui::dialogs().notice(this,
                                       QStringLiteral("You must Enter a Name for the HTML Pages."));
        return false;
    }
    // A bare name goes to the data folder: with ROOTPATH /data and / as both delimiters, trip
    // becomes /data/trip, and the missing suffix then makes it /data/trip.Htm. A name that has a
    // delimiter keeps its own folder.
    if (!name.contains(delim))
        name = state_.paths.ROOTPATH + state_.paths.FILE_DELIM + name;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".Htm");
    state_.html.HTML_PATH = name;
    if (QFileInfo::exists(name)) {
        if (platform::ui::dialogs().question(
                this, QStringLiteral("Do you want to Replace HTML File - ") + name) ==
            platform::ui::Answer::No)
            return false;
        Edit20->setFocus();
    }
    return true;
}

// When picsPerRow gives no value, the earlier PICSPERROW stays and the next run uses it.
void DistributeTab::SetPicsPerRow(int width)
{
    if (const auto n = distribute::picsPerRow(width))
        state_.html.PICSPERROW = *n;
}

void DistributeTab::SetPicsPerCol(int height)
{
    if (const auto n = distribute::picsPerCol(height))
        state_.html.PICSPERCOL = *n;
}

void DistributeTab::BuildHTMLPages()
{
    auto& h = state_.html;
    try {
        HTMPIC_CTN = 0;
        h.ZIPHTML_CTN = 0;
        h.HTMLUSE_FLG = RDUSE1->isChecked();
        h.HTMLZIP_FLG = CHKZIP->isChecked();
        h.HTMLASPECT_FLG = CHKASPECTRATIO->isChecked();
        const QStringList pictures = BatchFiles();
        h.TOTAL_PICS = int(pictures.size());
        h.HPHEIGHT = Edit22->text();
        h.HPWIDTH = Edit23->text();
        HBACKCOLOR = comboColourText(CMBCLRB);
        HTEXTCOLOR = comboColourText(CMBCLRT);
        const QFileInfo first(h.HTML_PATH);
        h.TOPATH = first.absolutePath();
        // These lists are appended to further down, so without the clearing a second run would
        // carry the first run's files along, into the zip as well.
        HTMLPICTS_ARR.clear();
        ZIPHTML_ARR.clear();
        htmlZipEntries_.clear();
        h.PAGE_TITLE = Edit24->text();
        // Both sizes are checked before any page is built; a bad one jumps to the catch below.
        const int width = wholeNumber(h.HPWIDTH, "width");
        const int height = wholeNumber(h.HPHEIGHT, "height");
        SetPicsPerRow(width);
        SetPicsPerCol(height);

        distribute::HtmlRun run;
        run.pictures = pictures;
        run.firstPage = h.HTML_PATH;
        run.box = QSize(width, height);
        run.perRow = h.PICSPERROW;
        run.perCol = h.PICSPERCOL;
        run.page.title = h.PAGE_TITLE;
        run.page.textColour = HTEXTCOLOR;
        run.page.backColour = HBACKCOLOR;
        run.page.local = h.HTMLUSE_FLG;
        run.page.keepAspect = h.HTMLASPECT_FLG;
        // With 5 across and 4 down, a page holds 20 pictures.
        h.PICSPER_PAGE = run.perRow * run.perCol;
        distribute::HtmlResult result;
        {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            // The guard also runs when buildPages throws, so the error text never appears under a
            // busy cursor.
            const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
            result = distribute::buildPages(run);
        }
        HTMPIC_CTN = result.thumbs;
        // An entry without a thumbnail adds a blank string, so positions here keep matching those
        // in thumbFiles. For the others the folder and the first character of the name are
        // dropped: /out/xcat.jpg becomes cat.jpg.
        for (int i = 0; i < result.thumbFiles.size(); ++i)
            HTMLPICTS_ARR << (result.thumbFiles[i].isEmpty()
                                  ? QString()
                                  : QFileInfo(result.thumbFiles[i]).fileName().mid(1));
        h.LAST_PAGE = result.pages;
        h.CUR_PAGE = result.pages;
        for (const auto& e : result.zip) {
            ZIPHTML_ARR << e.path;
            htmlZipEntries_.emplace_back(e.path, e.name);
        }
        h.ZIPHTML_CTN = int(ZIPHTML_ARR.size());
        // Must come after the loop above, because ZipHTMLPages packs what htmlZipEntries_ holds.
        if (h.HTMLZIP_FLG)
            ZipHTMLPages(Edit24->text().trimmed() + QStringLiteral(".Zip"));
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale loc;
        Label3a->setText(QStringLiteral("     ") + QString::number(HTMPIC_CTN) +
                         QStringLiteral(" Pictures Added - ") +
                         loc.toString(now.date(), QLocale::ShortFormat) + QStringLiteral("   ") +
                         loc.toString(now.time(), QLocale::ShortFormat) +
                         QStringLiteral("   of   ") + QString::number(h.TOTAL_PICS) +
                         QStringLiteral(" Total Files to ") + QString::number(h.LAST_PAGE) +
                         QStringLiteral(" HTML Pages"));
    } catch (const platform::Error& e) {
        Label3a->setText(QStringLiteral("Error Creating HTML Page - ") +
                         QString::fromUtf8(e.what()));
    }
}

} // namespace sharing

namespace sharing {

void DistributeTab::ZipHTMLPages(const QString& zipName)
{
    // A bare name lands in the data folder; the title box may also hold a full path.
    const QString path = QDir::isAbsolutePath(zipName)
                             ? zipName
                             : state_.paths.ROOTPATH + state_.paths.FILE_DELIM + zipName;
    std::vector<distribute::ZipEntry> entries;
    for (const auto& [file, name] : htmlZipEntries_)
        entries.push_back({file, name});
    distribute::zipPages(path, entries);
}

} // namespace sharing
