// The builder's handlers: choosing and saving shows, adding files, the tree, running.
#include "presentation/PictEdit.h"
#include "presentation/SSRun.h"
#include "presentation/SSRun2.h"
#include "presentation/SldShow.h"

#include "catalogue/Catalogue.h"
#include "catalogue/files/FileKinds.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/image/StoredPicture.h"
#include "platform/os/Error.h"
#include "platform/ui/ColourPicker.h"
#include "platform/ui/ImageView.h"
#include "presentation/slideshow/MediaSound.h"
#include "presentation/slideshow/RunSlides.h"
#include "presentation/slideshow/ShowRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace ss = presentation::slideshow;
using platform::ui::Answer;
using platform::ui::dialogs;

namespace {

// A ShowNode travels in column 0 of its tree item, one role for each field from KindRole to
// EffectRole. setNodeData() writes the roles and nodeOf() reads them back with the same types, so
// a new field needs a role and a line in both. The label has no role: it is the item's own text.
enum Role {
    KindRole = Qt::UserRole + 1,
    IdRole,
    ShowIndexRole,
    ShowNameRole,
    PathRole,
    TimeRole,
    EffectRole,
};

void setNodeData(QTreeWidgetItem* item, const ss::ShowNode& n)
{
    item->setData(0, KindRole, int(n.kind));
    item->setData(0, IdRole, n.id);
    item->setData(0, ShowIndexRole, n.showIndex);
    item->setData(0, ShowNameRole, n.showName);
    item->setData(0, PathRole, n.TagString);
    item->setData(0, TimeRole, n.tranTime);
    item->setData(0, EffectRole, n.tranEffect);
    item->setText(0, n.label);
    item->setToolTip(0, n.TagString);
}

// The position in this list is the number kept in the header as pcntScreen and given to the runner
// as sizeStep, so another order would change the meaning of shows already saved.
QList<QRadioButton*> sizeButtons(const TSldShow1& w)
{
    return {w.RDSSSIZE0, w.RDSSSIZE1, w.RDSSSIZE2, w.RDSSSIZE3};
}

// The same holds here for geomDisp: RD2D is 0, RDCUBE 1 and so on to RDPLANE at 5. run3DSettings()
// also passes this index to shape3DOf().
QList<QRadioButton*> shapeButtons(const TSldShow1& w)
{
    return {w.RD2D, w.RDCUBE, w.RDSPHERE, w.RDTRIANGLE, w.RDCYLNDR, w.RDPLANE};
}

// With RDSSSIZE2 checked, the size buttons give 2. With no button checked the caller's own none
// comes back: SaveShowHeader() passes 0 so that the header gets a usable index, while
// runSettings() passes -1 for the size to keep "nothing chosen" apart from the first button.
int checkedIndex(const QList<QRadioButton*>& buttons, int none)
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return none;
}

} // namespace

// A null item gives a default ShowNode, so the result of selectedNode() can be passed in
// unchecked. The node is a copy and stays usable after the tree is rebuilt or the item deleted.
ss::ShowNode TSldShow1::nodeOf(const QTreeWidgetItem* item)
{
    ss::ShowNode n;
    if (!item)
        return n;
    n.kind = ss::NodeKind(item->data(0, KindRole).toInt());
    n.id = item->data(0, IdRole).toInt();
    n.showIndex = item->data(0, ShowIndexRole).toInt();
    n.showName = item->data(0, ShowNameRole).toString();
    n.TagString = item->data(0, PathRole).toString();
    n.tranTime = item->data(0, TimeRole).toString();
    n.tranEffect = item->data(0, EffectRole).toString();
    n.label = item->text(0);
    return n;
}

QTreeWidgetItem* TSldShow1::selectedNode() const
{
    const QList<QTreeWidgetItem*> chosen = TreeView2->selectedItems();
    return chosen.isEmpty() ? nullptr : chosen.first();
}

// The settings a slide is stored with, taken from the controls at this moment. Without a current
// row in ListBox4 the effect is an empty string.
ss::SlideSettings TSldShow1::chosenSettings() const
{
    const QListWidgetItem* effect = ListBox4->currentItem();
    return {ss::tranTimeOf(CMBTIME->currentText()), effect ? effect->text() : QString()};
}

// ---------------------------------------------------------------- shows

void TSldShow1::SSNewBtnClick()
{
    // Changing between new and old show drops a pending slide or sound update, so the next save
    // writes the header and refills the combo instead.
    SAVESSPICT_FLG = false;
    // isHidden() tells whether the combo itself was hidden. isVisible() would also be false while
    // the window is not on screen, and the switch would then go the wrong way.
    if (!CMBSLS->isHidden()) {
        CMBSLS->hide();
        LabelShow->hide();
        Edit11->show();
        LabelNewShow->show();
        SSNewBtn->setText(QStringLiteral("Old Show"));
        // A reference, so the increment below lands in the shared state. With the counter at 7,
        // the name is built from 7, and 8 is kept and shown for the next new show.
        qint64& counter = links_.state.counters.SLIDESHOW_CTR;
        Edit11->setText(ss::newShowName(int(counter)));
        // A description already typed is kept; only an empty or blank one is filled in.
        if (Edit12->text().trimmed().isEmpty())
            Edit12->setText(ss::newShowName(int(counter)) + QStringLiteral(" Description"));
        ++counter;
        if (links_.showSlideCounter)
            links_.showSlideCounter(counter);
        Edit11->setFocus();
    } else {
        CMBSLS->show();
        LabelShow->show();
        Edit11->hide();
        LabelNewShow->hide();
        SSNewBtn->setText(QStringLiteral("New Show"));
    }
}

void TSldShow1::CMBSLSChange()
{
    // SKIP_FLG is set while code, not the user, changes the combo. An index below 0 means that no
    // show is chosen.
    if (SKIP_FLG || CMBSLS->count() == 0 || CMBSLS->currentIndex() < 0)
        return;
    CURRENT_SLIDESHOW = CMBSLS->currentText();
    // The filter must be in place before the tree is built, since BldShowTree() reads its shows
    // from this table. First() then puts the cursor on the chosen show's header for
    // loadHeaderControls().
    ClientDataSet6.SetFilter(catalogue::showFilter(CURRENT_SLIDESHOW));
    BldShowTree();
    ClientDataSet6.First();
    if (ClientDataSet6.RecordCount() > 0)
        loadHeaderControls();
}

// Reads the header the table's cursor stands on, so the caller has to position it and make sure
// that a record exists.
void TSldShow1::loadHeaderControls()
{
    const ss::ShowHeader h = ss::readShowHeader(ClientDataSet6);
    Edit11->setText(h.name);
    Edit12->setText(h.description);
    // The stored number is used as a list index, so it is checked first. A value outside 0 to 3
    // leaves the size buttons as they were.
    if (h.pcntScreen >= 0 && h.pcntScreen <= 3)
        sizeButtons(*this)[h.pcntScreen]->setChecked(true);
    // The three colours have no control of their own; they live in these fields until
    // SaveShowHeader() or runSettings() reads them.
    BACKGRND_CLR = h.backColor;
    INNERFRAM_CLR = h.innFrmClr;
    OUTERFRAM_CLR = h.outFrmClr;
    SSINNSPINF->setValue(h.innFrmSiz);
    SSOUTSPINF->setValue(h.outFrmSiz);
    // The same check for the shape: an index outside the list changes no button.
    if (h.geomDisp >= 0 && h.geomDisp <= ss::kPlaneShape)
        shapeButtons(*this)[h.geomDisp]->setChecked(true);
    CHKSTRETCH->setChecked(h.strtchPhoto);
}

void TSldShow1::SSStopBtnClick()
{
    if (preview_ && preview_->isPlaying()) // "Stop" after a sound was played from the tree
        preview_->stop();
    SSStopBtn->setText(QStringLiteral("All"));
    // Lifts the filter set by CMBSLSChange() or TSSaveBtnClick(), so the rebuilt tree is no longer
    // held to one show.
    ClientDataSet6.SetFilter(QString());
    BldShowTree();
}

// Collects the header from the window's controls and colour fields. The name comes from
// CURRENT_SLIDESHOW, not from Edit11, so a caller saving under a typed name must copy it there
// first, as TSSaveBtnClick() does.
void TSldShow1::SaveShowHeader()
{
    ss::ShowHeader h;
    h.name = CURRENT_SLIDESHOW;
    h.description = Edit12->text();
    h.pcntScreen = checkedIndex(sizeButtons(*this), 0);
    h.backColor = BACKGRND_CLR;
    h.innFrmClr = INNERFRAM_CLR;
    h.outFrmClr = OUTERFRAM_CLR;
    h.innFrmSiz = SSINNSPINF->value();
    h.outFrmSiz = SSOUTSPINF->value();
    h.geomDisp = checkedIndex(shapeButtons(*this), 0);
    h.strtchPhoto = CHKSTRETCH->isChecked();
    ss::saveShowHeader(ClientDataSet6, h, Now());
}

// Saves the header and then, if SAVESSPICT_FLG is set, the slide or sound selected in the tree.
// TreeView2Click() sets that flag when a slide or sound is clicked; adding a file, clicking a show
// or pressing SSNewBtn clears it.
void TSldShow1::TSSaveBtnClick()
{
    if (Edit11->text().trimmed().isEmpty()) {
        dialogs().notice(this,
                         QStringLiteral("You must Enter a Slide Show Name and Description before "
                                        "saving."));
        Edit11->setFocus();
        return;
    }
    CURRENT_SLIDESHOW = Edit11->text().trimmed();
    SaveShowHeader();
    // Copied before BldShowTree() below clears the tree and its selection.
    const ss::ShowNode chosen = nodeOf(selectedNode());
    if (!SAVESSPICT_FLG) {
        FillShowCombo();
    } else if (chosen.kind == ss::NodeKind::Slide) {
        // The slide gets the time and effect now chosen in CMBTIME and ListBox4, which may differ
        // from those its node still carries.
        ss::restoreSlide(ClientDataSet2, chosen.id, chosenSettings(), Now());
        SAVESSPICT_FLG = false;
    } else if (chosen.kind == ss::NodeKind::Sound) {
        ss::storeSound(ClientDataSet3, chosen.showName, chosen.TagString, Now());
        SAVESSPICT_FLG = false;
    }
    ClientDataSet6.SetFilter(catalogue::showFilter(CURRENT_SLIDESHOW));
    BldShowTree();
}

void TSldShow1::FillShowCombo()
{
    // Clearing and refilling move the combo's current index. With SKIP_FLG set, CMBSLSChange()
    // returns at once, so filling the list does not switch the show or rebuild the tree.
    SKIP_FLG = true;
    CMBSLS->clear();
    CMBSLS->addItems(ss::showNames(ClientDataSet6));
    SKIP_FLG = false;
}

// ---------------------------------------------------------------- adding

void TSldShow1::AddFileToShow(const QString& path)
{
    // At most one of the two paths is set afterwards, according to the kind of the file just
    // added.
    CURRENT_SSAUDIO.clear();
    CURRENT_SSPICTURE.clear();
    // Only sound files are recognised by kind; whatever else comes in is treated as a picture and
    // has to prove it by decoding.
    if (catalogue::isSoundFile(path)) {
        CURRENT_SSAUDIO = path;
        ss::storeSound(ClientDataSet3, CURRENT_SLIDESHOW, path, Now());
    } else {
        CURRENT_SSPICTURE = path;
        platform::image::ImageResult picture = platform::image::decodeFileForStorage(path);
        // Thrown before Image4 and the slide table are touched, so an unreadable file leaves no
        // row and the picture on view stays.
        if (!picture.ok())
            throw platform::Error(picture.error.toStdString());
        Image4->setImage(picture.image);
        ss::storeSlide(ClientDataSet2, CURRENT_SLIDESHOW, path, chosenSettings(), picture.image,
                       Now());
    }
    ClientDataSet3.SaveToFile();
    SAVESSPICT_FLG = false;
}

// One unreadable file does not stop the rest: its error is caught here and the loop goes on. Only
// platform::Error is handled; another exception ends the loop and reaches the caller. The tree is
// not rebuilt here.
void TSldShow1::AddFilesToShow(const QStringList& paths)
{
    QStringList skipped;
    for (const QString& path : paths) {
        try {
            AddFileToShow(path);
        } catch (const platform::Error& e) {
            const QString reason = QString::fromUtf8(e.what());
            // The path is put in front only if the reason does not name it already, so no line of
            // the notice shows it twice.
            skipped << (reason.contains(path) ? reason : path + QStringLiteral(": ") + reason);
        }
    }
    if (!skipped.isEmpty())
        dialogs().notice(this, QStringLiteral("These files could not be read as pictures and "
                                              "were not added:\n") +
                                   skipped.join(QLatin1Char('\n')));
}

void TSldShow1::TSOpenBtnClick()
{
    const catalogue::ExtensionTables& kinds = catalogue::fileKindTables();
    QString filter;
    // Builds "label|pattern|" pairs from at most nine file kinds. Each pair ends with a bar, so
    // the music pair can follow directly: one kind gives "label|pattern|Music
    // Files|*.wav;*.mp3;*.wma".
    for (int i = 0; i < 9 && i < kinds.FILELABEL_ARR.size(); ++i)
        filter +=
            kinds.FILELABEL_ARR[i] + QLatin1Char('|') + kinds.FILEFILTR_ARR[i] + QLatin1Char('|');
    filter += QStringLiteral("Music Files|*.wav;*.mp3;*.wma");
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Open Pictures To View or Add To Favorites or Slide Show");
    req.filter = filter;
    req.multiple = true;
    const QStringList chosen = dialogs().openFiles(this, req);
    // Without a chosen file neither the main window's state nor the show changes.
    if (chosen.isEmpty())
        return;
    for (const QString& path : chosen)
        links_.main.ProcessFile(path); // the main window's kind flags follow the last file
    AddFilesToShow(chosen);
    BldShowTree();
}

void TSldShow1::TSAddBtnClick()
{
    if (CMBALBUMS->currentIndex() < 0)
        return;
    const QString list = CMBALBUMS->currentText();
    if (dialogs().question(this, QStringLiteral("Do you want to add Files from Album, Music List "
                                                "or Video List - ") +
                                     list + QStringLiteral(" to this Slide Show ?")) == Answer::No)
        return;
    platform::TClientDataSet& items = links_.catalogue.ClientDataSet1;
    items.SetFiltered(true);
    items.SetFilter(platform::FilterText(QStringLiteral("MediaList"), list));
    // The paths are gathered in full before any file is added, so decoding and storing do not run
    // in the middle of this walk through the item table.
    QStringList paths;
    for (items.First(); !items.Eof(); items.Next())
        paths << items.FieldByName(QStringLiteral("Path")).AsString();
    AddFilesToShow(paths);
}

// ---------------------------------------------------------------- tree

void TSldShow1::BldShowTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so each set needs one restore. The destructor does it
    // on every way out, also when building the tree throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TreeView2->clear();
    // Slide pictures serve as icons unless the option callback is there and returns true; without
    // a callback they are used.
    icons_.slidePictures = !(links_.photoIconsOption && links_.photoIconsOption());
    const std::vector<ss::ShowNode> nodes = ss::buildShowTree(
        ClientDataSet6, ClientDataSet2, ClientDataSet3, icons_, links_.state.paths.FILE_DELIM2);
    // Holds the top-level items in the order they come, so showIndex 1 finds the second show. A
    // show must therefore come before its slides and sounds in nodes. The tree owns the items
    // through their parents.
    QList<QTreeWidgetItem*> shows;
    for (const ss::ShowNode& n : nodes) {
        QTreeWidgetItem* item = n.kind == ss::NodeKind::Show
                                    ? new QTreeWidgetItem(TreeView2)
                                    : new QTreeWidgetItem(shows.value(n.showIndex));
        if (n.kind == ss::NodeKind::Show)
            shows << item;
        setNodeData(item, n);
        if (!n.icon.isNull())
            item->setIcon(0, QIcon(QPixmap::fromImage(n.icon)));
    }
    TreeView2->expandAll();
}

void TSldShow1::selectTimeAndEffect(const QString& tranTime, const QString& tranEffect)
{
    // The stored time is turned into the combo's wording before the search. A time or effect that
    // is not in its list leaves the present choice alone.
    const int time = CMBTIME->findText(ss::timeItemOf(tranTime), Qt::MatchExactly);
    if (time >= 0)
        CMBTIME->setCurrentIndex(time);
    const QList<QListWidgetItem*> effect = ListBox4->findItems(tranEffect, Qt::MatchExactly);
    // Keeps ListBox4DblClick() from writing to the slide while the row is set by code.
    SKIP_FLG = true;
    if (!effect.isEmpty())
        ListBox4->setCurrentItem(effect.first());
    SKIP_FLG = false;
}

// Makes the clicked node's show the current one and loads its name and description. For a slide it
// also loads the picture, time and effect, so that Save and Edit work on what the user sees.
void TSldShow1::TreeView2Click()
{
    QTreeWidgetItem* item = selectedNode();
    if (!item)
        return;
    const ss::ShowNode n = nodeOf(item);
    CURRENT_SLIDESHOW = n.showName;
    Edit11->setText(n.showName);
    if (ClientDataSet6.Locate(QStringLiteral("Name"), n.showName))
        Edit12->setText(ClientDataSet6.FieldByName(QStringLiteral("Description")).AsString());
    if (n.kind == ss::NodeKind::Show) {
        SAVESSPICT_FLG = false;
    } else {
        CURRENT_SSPICTURE = n.TagString;
        if (n.kind == ss::NodeKind::Slide) {
            // This slide's picture as the runner shows it, or none: never the one before it,
            // which Edit would hand to the editor for this slide. The stored copy at full size,
            // as Edit writes it back.
            Image4->setImage(ss::slidePicture(ClientDataSet2, n.TagString, n.id,
                                              links_.state.options.USEIMGPATH_FLG,
                                              QSize(1024, 1024), QSize()));
            Image4->show();
            selectTimeAndEffect(n.tranTime, n.tranEffect);
        }
        // From here on TSSaveBtnClick() also stores the selected slide or sound, not just the
        // header.
        SAVESSPICT_FLG = true;
    }
    // Without the flag, CMBSLSChange() would filter the table to this show and rebuild the tree,
    // losing the selection just made. A show not in the combo gives -1, which leaves the combo
    // with no choice.
    SKIP_FLG = true;
    CMBSLS->setCurrentIndex(CMBSLS->findText(CURRENT_SLIDESHOW, Qt::MatchExactly));
    SKIP_FLG = false;
}

void TSldShow1::TreeView2DblClick()
{
    QTreeWidgetItem* item = selectedNode();
    // An item without a parent is a show, which has nothing to play.
    if (!item || !item->parent())
        return;
    const ss::ShowNode n = nodeOf(item);
    if (n.kind == ss::NodeKind::Slide) {
        CURRENT_SLIDESHOW = n.showName;
        CURRENT_SSPICTURE = n.TagString;
        return;
    }
    // The preview player is made on the first sound and then reused. It is separate from the
    // players SSRunBtnClick() makes for the runners.
    if (!preview_)
        preview_ = MakeSoundPlayer ? MakeSoundPlayer() : std::make_unique<ss::MediaSound>();
    preview_->open(n.TagString);
    preview_->play();
    setWindowTitle(n.TagString);
    SSStopBtn->setText(QStringLiteral("Stop"));
}

// The selected slide's node and row change together; nothing without a slide selected.
void TSldShow1::changeSelectedSlide(const QString& field, const QString& value)
{
    QTreeWidgetItem* item = selectedNode();
    const ss::ShowNode n = nodeOf(item);
    if (!item || n.kind != ss::NodeKind::Slide)
        return;
    // If the row was not changed, the node keeps its old value too, so tree and table still agree.
    if (!ss::setSlideField(ClientDataSet2, n.id, field, value))
        return;
    // Any field other than "TranTime" goes to the effect role; the two callers pass only
    // "TranTime" and "TranEffect".
    item->setData(0, field == QLatin1String("TranTime") ? TimeRole : EffectRole, value);
    // Read again after the role was set, so that the label shows the new value. LastUpdated comes
    // from the table's current record, so this relies on setSlideField() leaving the cursor on the
    // changed row.
    const ss::ShowNode now = nodeOf(item);
    item->setText(
        0, ss::slideLabel(now, links_.state.paths.FILE_DELIM2,
                          ClientDataSet2.FieldByName(QStringLiteral("LastUpdated")).AsString()));
}

void TSldShow1::ListBox4DblClick()
{
    if (SKIP_FLG || !ListBox4->currentItem())
        return;
    changeSelectedSlide(QStringLiteral("TranEffect"), ListBox4->currentItem()->text());
}

void TSldShow1::CMBTIMEClick()
{
    changeSelectedSlide(QStringLiteral("TranTime"), ss::tranTimeOf(CMBTIME->currentText()));
}

// The colour goes to the part whose button is checked: background, inner frame or outer frame. It
// reaches the header only with the next save.
void TSldShow1::ColorPicker1Click()
{
    const QRgb colour = ColorPicker1->color();
    if (RDFRAME1->isChecked())
        BACKGRND_CLR = colour;
    else if (RDFRAME2->isChecked())
        INNERFRAM_CLR = colour;
    else if (RDFRAME3->isChecked())
        OUTERFRAM_CLR = colour;
}

void TSldShow1::shapeChanged()
{
    // Frames are drawn in 2D only. "Stretch Photo" stays in view for every shape: the 3D runner's
    // window is 1600 x 900 with it, and a tick the user cannot see must not size the window.
    const bool flat = RD2D->isChecked();
    // The casts give the list one element type; a range-for over a braced list of different
    // pointer types does not compile.
    for (QWidget* w : {static_cast<QWidget*>(RDFRAME2), static_cast<QWidget*>(RDFRAME3),
                       static_cast<QWidget*>(SSINNSPINF), static_cast<QWidget*>(SSOUTSPINF),
                       static_cast<QWidget*>(LabelFrames)})
        w->setVisible(flat);
}

// The six shape handlers do the same, since shapeChanged() reads RD2D itself and need not know
// which button was clicked.
void TSldShow1::RD2DClick()
{
    shapeChanged();
}
void TSldShow1::RDCUBEClick()
{
    shapeChanged();
}
void TSldShow1::RDSPHEREClick()
{
    shapeChanged();
}
void TSldShow1::RDTRIANGLEClick()
{
    shapeChanged();
}
void TSldShow1::RDCYLNDRClick()
{
    shapeChanged();
}
void TSldShow1::RDPLANEClick()
{
    shapeChanged();
}

// ---------------------------------------------------------------- delete, edit, run, help

void TSldShow1::TSDeleteBtnClick()
{
    DeleteTreeSelection();
}

void TSldShow1::DeleteTreeSelection()
{
    QTreeWidgetItem* item = selectedNode();
    if (TreeView2->topLevelItemCount() == 0 || !item)
        return;
    const ss::ShowNode n = nodeOf(item);
    if (n.kind == ss::NodeKind::Show) {
        if (dialogs().question(this, QStringLiteral("Do you want to Delete this Slide Show - ") +
                                         n.showName.trimmed() + QStringLiteral(" ?")) == Answer::No)
            return;
        // Passes all three tables, as a show has rows in each: its header, its slides and its
        // sounds. The tree is then rebuilt, which renews the showIndex of the shows that remain.
        ss::deleteShow(ClientDataSet6, ClientDataSet2, ClientDataSet3, n.showName);
        BldShowTree();
        return;
    }
    const QString name = ss::nodeFileName(n.TagString, links_.state.paths.FILE_DELIM2, n.showName);
    if (dialogs().question(this, QStringLiteral("Do you want to Delete this Photo or Music - ") +
                                     name + QStringLiteral(" from Slide Show ") + n.showName +
                                     QStringLiteral(" ?")) == Answer::No)
        return;
    // The kind selects the table, because the ID alone does not tell whether it belongs to a slide
    // or a sound.
    ss::deleteRowById(n.kind == ss::NodeKind::Slide ? ClientDataSet2 : ClientDataSet3, n.id);
    // Deleting the item also takes it out of the tree. No rebuild is needed, so the other items
    // stay as they are.
    delete item;
}

void TSldShow1::TSEditBtnClick()
{
    const ss::ShowNode n = nodeOf(selectedNode());
    if (!selectedNode() || n.kind != ss::NodeKind::Slide)
        return;
    // The shared current-file record is filled before the editor loads the picture: the slide's ID
    // and path, no list, and FRMSLS_FLG instead of FRMALBUM_FLG as the source.
    catalogue::CurrentFile& c = links_.state.current;
    c.CURRENT_TAG = n.id;
    c.CURRENT_LIST.clear();
    c.FRMALBUM_FLG = false;
    c.FRMSLS_FLG = true;
    c.CURRFILE_PATH = n.TagString;
    FRMSLS = CURRENT_SLIDESHOW;
    if (!PictEdit1.ensure())
        return;
    // Through the editor's loading path: a picture it holds gets its close check for its own
    // record, and the slide starts a period of its own.
    PictEdit1->LoadPicture(Image4->image());
    PictEdit1->show();
    PictEdit1->raise();
}

// A snapshot of the window for one run: later changes to the controls do not reach it. The
// exception is runnerFlag, which points at a member of this window, so the window must outlive the
// runner.
SlideRunSettings TSldShow1::runSettings()
{
    SlideRunSettings s;
    s.slideFile = showFolderFile(CURRENT_SLIDESHOWFILE);
    s.soundFile = showFolderFile(CURRENT_SLIDESHOWAUDFILE);
    s.show = CURRENT_SLIDESHOW;
    s.sizeStep = checkedIndex(sizeButtons(*this), -1);
    s.backColor = BACKGRND_CLR;
    s.innerColor = INNERFRAM_CLR;
    s.outerColor = OUTERFRAM_CLR;
    s.innerWidth = SSINNSPINF->value();
    s.outerWidth = SSOUTSPINF->value();
    s.stretch = CHKSTRETCH->isChecked();
    s.useImagePaths = links_.state.options.USEIMGPATH_FLG;
    s.runnerFlag = &SLIDESHOW_FLG;
    return s;
}

Show3DSettings TSldShow1::run3DSettings()
{
    Show3DSettings s;
    // The common settings come first, because the lines below replace two of them: the background
    // becomes the picker's present colour instead of BACKGRND_CLR, and the flag becomes the 3D
    // runner's own.
    s.run = runSettings();
    s.run.backColor = ColorPicker1->color();
    s.run.runnerFlag = &SLIDESHOW2_FLG;
    // An index for which shape3DOf() has no 3D shape falls back to the cube.
    s.shape = ss::shape3DOf(checkedIndex(shapeButtons(*this), 0)).value_or(ss::Shape3D::Cube);
    if (const QListWidgetItem* movement = ListBox1->currentItem())
        s.movement = movement->text();
    return s;
}

void TSldShow1::SSRunBtnClick()
{
    if (TreeView2->topLevelItemCount() == 0 || !selectedNode())
        return;
    // Makes a new player for each run and hands it over to the runner, which owns it from then on.
    auto player = [this] {
        return MakeSoundPlayer ? MakeSoundPlayer() : std::make_unique<ss::MediaSound>();
    };
    if (!RD2D->isChecked()) {
        // Each runner has its own flag, and a set flag means that no second run of that type is
        // started.
        if (SLIDESHOW2_FLG)
            return;
        auto* runner = new TSLSRun2(run3DSettings(), player());
        // Qt deletes the runner once it is closed, so the pointer must not be used after exec().
        // The same goes for the 2D runner below.
        runner->setAttribute(Qt::WA_DeleteOnClose);
        runner->exec();
        return;
    }
    if (SLIDESHOW_FLG)
        return;
    auto* runner = new TSSRun1(runSettings(), player());
    runner->setAttribute(Qt::WA_DeleteOnClose);
    runner->exec();
}

void TSldShow1::TSHelpBtnClick()
{
    // Set before the call, so the flag is already in place when ShowHelp() runs.
    links_.state.help.FRMSLSHLP_FLG = true;
    links_.main.ShowHelp();
}
