// The main window's file kinds and the routing of an opened file to its window.

#include "app/VimbrelM.h"

#include "app/SelectTab.h"
#include "app/windows/TextView.h"
#include "catalogue/files/FileKinds.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/OpenExternal.h"
#include "platform/table/RowById.h"
#include "presentation/MediaPlay.h"
#include "presentation/PictEdit.h"

#include <QApplication>
#include <QFileInfo>

#include <stdexcept>

void TVimbrel1::FillFileKinds()
{
    const auto& t = catalogue::fileKindTables();
    QComboBox* filter = Select().CMBFILTER;
    const QSignalBlocker block(filter);
    filter->clear();
    filter->addItems(t.FILELABEL_ARR);
    filter->setCurrentIndex(catalogue::TOTAL_FILTERS);
    auto& k = state.kinds;
    k.IMAGEFILE_FLG = k.MEDIAFILE_FLG = k.TEXTFILE_FLG = false;
}

void TVimbrel1::ClassifyFileExt(const QString& dotExtension)
{
    state.kinds = catalogue::classifyExtension(dotExtension);
}

void TVimbrel1::ProcessFile(const QString& path)
{
    // A file without an extension is of no kind; keeping the previous file's flags would send
    // it to that file's window.
    catalogue::classifyFile(state, path);
}

void TVimbrel1::SelectDiskFile(const QString& path)
{
    catalogue::selectDiskFile(state, path);
}

namespace {

void loadEditorPicture(TVimbrel1& m, const QString& path)
{
    catalogue::CurrentFile& current = m.state.current;
    if (!current.FRMALBUM_FLG) {
        PictEdit1->LoadPictureFile(path);
        return;
    }
    if (m.state.options.USEIMGPATH_FLG) {
        if (QFileInfo::exists(path))
            PictEdit1->LoadPictureFile(path);
        return;
    }
    // Found by its ID whatever filter another window (the builder's Add) left on the table.
    QImage picture;
    const auto take = [&](platform::TClientDataSet& items) {
        // The item's name before its picture, so the editor names the period after it.
        current.CURRFILE_PATH = items.FieldByName(QStringLiteral("Name")).AsString();
        current.CURRFILE_NAME = current.CURRFILE_PATH;
        picture = items.FieldByName(QStringLiteral("Image")).AsImage();
    };
    if (platform::withRowById(m.ClientDataSet1, QStringLiteral("ID"), current.CURRENT_TAG, take))
        PictEdit1->LoadPicture(picture);
}

} // namespace

void TVimbrel1::ProcessFile2(const QString& path)
{
    switch (catalogue::routeOf(catalogue::fileKindOf(state.kinds))) {
    case catalogue::FileRoute::Editor:
        if (!PictEdit1.ensure())
            return;
        loadEditorPicture(*this, path);
        PictEdit1->show();
        PictEdit1->raise();
        return;
    case catalogue::FileRoute::Player:
        if (!MediaPlay1.ensure())
            return;
        if (!MediaPlay1->MediaPlayer1)
            throw platform::Error("Music and video cannot be played: no media player is "
                                  "available.");
        MediaPlay1->MediaPlayer1->OpenMovie(path, false, true);
        MediaPlay1->MediaPlayer1->Play();
        MediaPlay1->show();
        return;
    case catalogue::FileRoute::Viewer:
        if (!TextView1.ensure())
            return;
        TextView1->LoadFromFile(path);
        TextView1->show();
        TextView1->raise();
        return;
    case catalogue::FileRoute::None:
        return; // table files and files of no listed kind open nothing
    }
}

void TVimbrel1::OpenExternal(const QString& target)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QString error;
    const bool ok = platform::os::openExternal(target, &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        platform::ui::dialogs().notice(this, error);
}

void TVimbrel1::TOSelectBtnClick()
{
    ProcessFile2(state.current.CURRFILE_PATH);
}
