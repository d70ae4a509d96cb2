// The batch list: modes, choosing files and the destination, the copy and delete runs.

#include "platform/dialogs/Dialogs.h"
#include "platform/image/ImageFile.h"
#include "platform/image/ThumbnailLoader.h"
#include "platform/os/Error.h"
#include "platform/ui/ImageView.h"
#include "sharing/DistributeTab.h"
#include "sharing/distribute/BatchFiles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace sharing {

namespace {

// Keeps a list of picture files for a batch run and carries the run out in the mode held in
// DSTMODE. The radio handlers set the mode, AddBatchFile fills ListBox2, and BTOKBtnClick checks
// readiness before handing over to the page builder, the delete run or the copy run. Each row
// stores its path under Qt::UserRole, and BatchFiles collects the paths from there. The package
// trees use the same thumbnail loader, so thumbnailReady tells the two users apart by the
// requested size, here 56 by 56.
constexpr QSize kEntryThumb{56, 56};

// The busy cursor for the life of a run, restored on every path.
struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so one set needs exactly one restore; a copy would restore a
    // second time in its destructor.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString skippedText(const QString& heading, const QStringList& skipped)
{
    return heading + QLatin1Char('\n') + skipped.join(QLatin1Char('\n'));
}

} // namespace

void DistributeTab::RDBTCOPYClick()
{
    // BTOKBtnClick reads this letter: H builds pages, D deletes, and anything else copies.
    state_.tabs.DSTMODE = QStringLiteral("C");
    Panel7->hide();
    Label7->setText(QStringLiteral(" - Copy Mode - "));
}

void DistributeTab::RDBTDELTClick()
{
    state_.tabs.DSTMODE = QStringLiteral("D");
    Panel7->hide();
    Label7->setText(QStringLiteral(" - Delete Mode - "));
}

void DistributeTab::RDBTHTMLClick()
{
    state_.tabs.DSTMODE = QStringLiteral("H");
    Panel7->show();
    Edit24->setFocus();
    Label7->setText(QStringLiteral(" - HTML Creation Mode - "));
}

void DistributeTab::TDOpenBtnClick()
{
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Select Photos for Batch Process");
    req.filter = QStringLiteral(
        "Bitmap Format| *.bmp;|Icon | *.ico;|Jpg Format| *.jpg;|Jpeg | *.jpeg;|Png | *.png;|Gif "
        "| *.gif;|Tif | *.tif;|Wmf | *.wmf;|All Picture Files | "
        "*.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf");
    req.multiple = true;
    for (const QString& path : platform::ui::dialogs().openFiles(this, req))
        AddBatchFile(path);
}

// Adds a row on each call without looking for duplicates, so a path added twice is passed to the
// run twice. The icon is set at once when the loader already has it; otherwise thumbnailReady
// fills it in later.
void DistributeTab::AddBatchFile(const QString& path)
{
    auto* item = new QListWidgetItem(path, ListBox2);
    item->setData(Qt::UserRole, path);
    item->setSizeHint(QSize(0, 60));
    item->setToolTip(path);
    // Decoded scaled on the loader's threads within the shared decode budget, so a long list of
    // large photos never holds them at full size.
    const QImage cached = thumbs_->cached(path, kEntryThumb);
    if (!cached.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(cached)));
    else
        thumbs_->request(path, kEntryThumb);
}

void DistributeTab::thumbnailReady(const QString& path, QSize box, const QImage& image)
{
    // Tree icons are requested at 24 by 24, so any other size than kEntryThumb is theirs, and path
    // is then an iconKey instead of a file path.
    if (box != kEntryThumb) {
        treeIconReady(path, image);
        return;
    }
    const QIcon icon(QPixmap::fromImage(image));
    // Rows are searched by path because they may have been cleared or repeated while the image was
    // decoding; each matching row gets the icon.
    for (int i = 0; i < ListBox2->count(); ++i)
        if (QListWidgetItem* item = ListBox2->item(i); item->data(Qt::UserRole).toString() == path)
            item->setIcon(icon);
}

QStringList DistributeTab::BatchFiles() const
{
    QStringList out;
    for (int i = 0; i < ListBox2->count(); ++i)
        out << ListBox2->item(i)->data(Qt::UserRole).toString();
    return out;
}

void DistributeTab::ListBox2Click()
{
    const QListWidgetItem* item = ListBox2->currentItem();
    if (ListBox2->count() == 0 || !item)
        return;
    // The size is in device pixels to stay sharp on scaled screens: a 200 by 100 view at ratio 2
    // asks for 400 by 200.
    const auto result = platform::image::decodeFileScaled(item->data(Qt::UserRole).toString(),
                                                          Image5->size() * devicePixelRatio());
    if (!result.ok())
        throw platform::Error(result.error.toStdString());
    Image5->setImage(result.image);
}

void DistributeTab::Edit20DblClick()
{
    const bool html = state_.tabs.DSTMODE == QLatin1String("H");
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Select Folder to Move or Copy Files To, Enter Name for Rename");
    if (html) {
        req.fileName = QStringLiteral("a.htm");
        req.filter = QStringLiteral("Html Page|*.htm;*.html");
    } else {
        req.fileName = QStringLiteral("a");
        req.filter = QStringLiteral(
            "Bitmap | *.bmp;|Icon | *.ico;|Jpg | *.jpg;|Jpeg | *.jpeg;|Png | *.png;|Gif | "
            "*.gif;|Tif | *.tif;|Wmf | *.wmf;|All Files | "
            "*.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf");
    }
    const QString chosen = platform::ui::dialogs().saveFile(this, req);
    if (chosen.isEmpty())
        return;
    const qsizetype slash = chosen.lastIndexOf(state_.paths.FILE_DELIM2);
    // Only the folder part is kept: with / as the delimiter, /pics/out/a gives /pics/out. The file
    // name matters in HTML mode alone, where Edit20 is set to the full path below.
    COPYMOVETO_FOLDER = slash < 0 ? QString() : chosen.left(slash);
    Edit20->setText(COPYMOVETO_FOLDER);
    if (html) {
        Edit20->setText(chosen);
        if (Edit24->text().trimmed().isEmpty())
            Edit24->setText(chosen);
    }
}

// A failed check shows no message; it moves the focus to the control that still needs input.
bool DistributeTab::BatchReady()
{
    switch (distribute::batchReady(ListBox2->count(), Edit20->text())) {
    case distribute::Readiness::Ready:
        return true;
    case distribute::Readiness::EmptyList:
        ListBox2->setFocus();
        return false;
    case distribute::Readiness::BlankDestination:
        Edit20->setFocus();
        return false;
    }
    return false;
}

void DistributeTab::BTOKBtnClick()
{
    if (!BatchReady())
        return;
    const QString& mode = state_.tabs.DSTMODE;
    if (mode == QLatin1String("H")) {
        CreateHTMLPages(); // the list keeps its entries
        return;
    }
    if (mode == QLatin1String("D"))
        BatchDeleteFiles();
    else
        BatchCopyFiles();
    // Reached after a copy or delete run only; pending decodes are dropped before the rows they
    // were meant for disappear.
    thumbs_->cancelAll();
    ListBox2->clear();
}

void DistributeTab::BatchCopyFiles()
{
    // The folder in the box, typed or chosen; never a folder the user did not name.
    COPYMOVETO_FOLDER = distribute::copyDestination(Edit20->text());
    distribute::CopyResult result;
    {
        // The inner block restores the cursor before the preview and any notice appear.
        BusyCursor busy;
        result = distribute::copyPictures(BatchFiles(), COPYMOVETO_FOLDER);
    }
    if (ListBox2->count() > 0) {
        ListBox2->setCurrentRow(ListBox2->count() - 1);
        // BatchFiles follows the row order, so its last path is the row just selected, and the
        // count check keeps constLast off an empty list. A failed decode leaves the earlier
        // preview in place, whereas ListBox2Click throws.
        const auto last = platform::image::decodeFileScaled(BatchFiles().constLast(),
                                                            Image5->size() * devicePixelRatio());
        if (last.ok())
            Image5->setImage(last.image);
    }
    Label3a->setText(QStringLiteral("Copy of Files to ") + COPYMOVETO_FOLDER +
                     QStringLiteral(" Complete. Total Files Copied - ") +
                     QString::number(result.copied));
    if (!result.skipped.isEmpty())
        platform::ui::dialogs().notice(
            this, skippedText(QStringLiteral("These files were not copied:"), result.skipped));
}

void DistributeTab::BatchDeleteFiles()
{
    distribute::DeleteResult result;
    {
        BusyCursor busy;
        result = distribute::deleteFiles(BatchFiles());
    }
    Label3a->setText(QStringLiteral("Deletion of Files Complete. Total Files Deleted - ") +
                     QString::number(result.deleted));
    if (!result.skipped.isEmpty())
        platform::ui::dialogs().notice(
            this, skippedText(QStringLiteral("These entries were not deleted:"), result.skipped));
}

} // namespace sharing
