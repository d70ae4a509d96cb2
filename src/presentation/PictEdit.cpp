/*
 * Runs the photo editor window: it takes in one picture, changes it, keeps undo steps, and saves
 * to a file or back into an album item or slide. Image1 holds the current picture, and the
 * adjustments, undo and saving here work from it. A picture's time in the editor is a period:
 * beginPeriod copies its origin from the shared state and records an opening undo step, closeCheck
 * offers to save the edits, and the undo files are then cleared. Adjustments pass through adjust
 * and changeWhole, which put picture, undo list and NEEDSAVE_FLG back together on failure. Errors
 * are thrown and reach the user through the guarded signal connections.
 */
#include "presentation/PictEdit.h"
#include "platform/ui/ToolButtons.h"

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/image/ImageFile.h"
#include "platform/ui/BusyWork.h"
#include "presentation/EditorWidgets.h"
#include "presentation/PicPrmpt.h"
#include "presentation/PrntPrmpt.h"
#include "presentation/editor/Adjustments.h"
#include "presentation/editor/SaveNames.h"
#include "presentation/editor/WriteBack.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace presentation::editor;
using platform::ui::Answer;
using platform::ui::dialogs;

platform::ui::OnDemand<TPictEdit1> PictEdit1;

namespace {

// Makes a tool button that shows only its caption. The name and the other literal texts are read
// as Latin-1, so a caption outside that range needs another conversion.
QToolButton* button(QToolBar* bar, const char* name, const QString& text, const QString& hint)
{
    QToolButton* b = platform::ui::toolButton(bar, QString::fromLatin1(name), text, hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// The button of an adjustment code: its caption and hint come from the code's table.
QToolButton* codeButton(QToolBar* bar, const char* name, char code)
{
    // The code must have an entry in the adjustment table, since the pointer is used as it comes.
    // The codes passed in buildControls have to match those the click handlers give to adjust.
    const Adjustment* a = adjustmentFor(QLatin1Char(code));
    return button(bar, name, QString::fromLatin1(a->button), QString::fromLatin1(a->hint));
}

// The picture after an accepted adjustment other than Resize. Throws when it cannot be made.
QImage adjustedPicture(const Adjustment& a, const QImage& picture, const TPictPrmt1& settings)
{
    // Read after the dialog has closed: the settings window is kept between uses, so its slider
    // still holds the accepted value.
    const double value = settings.SliderValue();
    switch (a.route) {
    case ResultRoute::Preview:
        // The preview showed a small copy; the picture gets the same at full size, and stays
        // as it was when the slider was never moved.
        return settings.PreviewTouched() ? applyFilter(a, picture, value) : picture;
    // Unlike the Preview route, this one filters even when the slider was never moved, so
    // accepting the dialog's starting value still changes the picture.
    case ResultRoute::FilterAgain:
        return applyFilter(a, picture, value);
    case ResultRoute::Rotate:
        return rotatePicture(picture, value);
    case ResultRoute::Resize:
        // adjust handles Resize itself before it calls this function, because the new size comes
        // from two boxes and not from the slider. The picture falls through unchanged.
        break;
    }
    return picture;
}

} // namespace

// Builds the window without a picture. The undo folder is set here because the first period, which
// starts at the first showing, already writes a file there.
TPictEdit1::TPictEdit1(catalogue::SharedState& state, catalogue::MainServices& main,
                       platform::TClientDataSet& items, QWidget* parent)
    : Window(parent), state_(state), main_(main), items_(items)
{
    setObjectName(QStringLiteral("PictEdit1"));
    setWindowTitle(QStringLiteral("Picture and Photo Editor"));
    resize(971, 572);
    // Has to come before connectHandlers, which reads the button pointers that buildControls fills
    // in.
    buildControls();
    connectHandlers();
    // The default blocks until the dialog is closed, and adjust relies on that: it reads the
    // outcome on the next line. A replacement must also return only when the answer is settled.
    RunSettingsDialog = [](TPictPrmt1& d) { d.exec(); };

    // FormCreate
    FRMEDIT_FLG = QStringLiteral("B");
    const auto& p = state_.paths;
    // The folder ends with a delimiter so that a file name can be appended directly: a ROOTPATH of
    // "/data" with "/" as delimiter gives "/data/Temp/".
    PICTFOLDER = p.ROOTPATH + p.FILE_DELIM + QStringLiteral("Temp") + p.FILE_DELIM;
    Undo.PICTFOLDER = PICTFOLDER;
    if (state_.options.MAC_FLG)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

TPictEdit1::~TPictEdit1()
{
    Undo.ClearUndoFiles(); // a run that ends with the editor open leaves no undo files
}

// Creates the controls and then lays them out: ToolBar1 on top, the tabs beside the scrolled
// picture, ToolBar2 and the status line below. The widgets are owned by their Qt parents, so
// nothing here needs deleting.
void TPictEdit1::buildControls()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    TBrightBtn = codeButton(ToolBar1, "TBrightBtn", 'B');
    TContrstBtn = codeButton(ToolBar1, "TContrstBtn", 'C');
    THueBtn = codeButton(ToolBar1, "THueBtn", 'H');
    TInvertBtn = button(ToolBar1, "TInvertBtn", QStringLiteral("Invert"),
                        QStringLiteral("Invert Photo Colors"));
    TUndoBtn =
        button(ToolBar1, "TUndoBtn", QStringLiteral("Undo"), QStringLiteral("Undo Photo Editing"));
    TSavePicBtn = button(ToolBar1, "TSavePicBtn", QStringLiteral("Save"),
                         QStringLiteral("Save Photo to Folder"));
    TSendBtn = button(ToolBar1, "TSendBtn", QStringLiteral("Send"),
                      QStringLiteral("Send Image to another Computer or Social Network"));
    TPrintBtn =
        button(ToolBar1, "TPrintBtn", QStringLiteral("Print"), QStringLiteral("Print Image File"));
    RotateBtn = codeButton(ToolBar1, "RotateBtn", 'O');
    THelpBtn = button(ToolBar1, "THelpBtn", QStringLiteral("Help"), QStringLiteral("Help"));
    // Connected here and not in the table of connectHandlers; adding it there as well would send
    // the picture twice for one click.
    platform::ui::connectGuarded(TSendBtn, &QToolButton::clicked, this, &TPictEdit1::TSendBtnClick);

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    TEmBossBtn = codeButton(ToolBar2, "TEmBossBtn", 'E');
    TPencilBtn = codeButton(ToolBar2, "TPencilBtn", 'P');
    TPaperBtn = codeButton(ToolBar2, "TPaperBtn", 'D');
    TToonBtn = codeButton(ToolBar2, "TToonBtn", 'T');
    CropBtn = button(ToolBar2, "CropBtn", QStringLiteral("Crop"), QStringLiteral("Crop Photo"));
    ResizeBtn = codeButton(ToolBar2, "ResizeBtn", 'R');
    BlurBtn = codeButton(ToolBar2, "BlurBtn", 'L');
    SharpBtn = codeButton(ToolBar2, "SharpBtn", 'S');
    WaveBtn = codeButton(ToolBar2, "WaveBtn", 'W');
    RippleBtn = codeButton(ToolBar2, "RippleBtn", 'I');
    MagnBtn = codeButton(ToolBar2, "MagnBtn", 'M');
    SwirlBtn = codeButton(ToolBar2, "SwirlBtn", 'A');
    BandsBtn = codeButton(ToolBar2, "BandsBtn", 'N');

    TabControl4 = new QTabWidget(this);
    TabControl4->setObjectName(QStringLiteral("TabControl4"));
    TabControl4->setTabPosition(QTabWidget::West);
    TabControl4->setFixedWidth(307);
    Image5 = presentation::switchIcons();
    TabControl4->addTab(buildDrawTab(), QStringLiteral("Draw"));
    TabControl4->addTab(buildShapesTab(), QStringLiteral("Shapes"));
    TabControl4->addTab(buildTextTab(), QStringLiteral("Text"));
    TabControl4->addTab(buildMergeTab(), QStringLiteral("Merge"));

    Image1 = new platform::ui::ImageView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setWrapMode(platform::ui::WrapMode::Original);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(Image1);
    Image6 = new platform::ui::ImageView(this);
    Image6->setObjectName(QStringLiteral("Image6"));
    Image6->hide();
    // The overlay lies on Image1, so Image1 must exist by now.
    band1_ = new presentation::BandOverlay(Image1);

    auto* status = new QStatusBar(this);
    Label1 = new QLabel(QStringLiteral("."), status);
    Label1->setObjectName(QStringLiteral("Label1"));
    status->addWidget(Label1, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(TabControl4);
    middle->addWidget(scroll_, 1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(ToolBar1);
    v->addLayout(middle, 1);
    v->addWidget(ToolBar2);
    v->addWidget(status);
}

// Ties each button to its handler through a guard, so a handler may simply throw to report a
// failure. A new button needs a row in this table or a connection of its own below it.
void TPictEdit1::connectHandlers()
{
    using platform::ui::connectGuarded;
    const std::pair<QToolButton*, void (TPictEdit1::*)()> handlers[] = {
        {TBrightBtn, &TPictEdit1::TBrightBtnClick}, {TContrstBtn, &TPictEdit1::TContrstBtnClick},
        {THueBtn, &TPictEdit1::THueBtnClick},       {TInvertBtn, &TPictEdit1::TInvertBtnClick},
        {TUndoBtn, &TPictEdit1::TUndoBtnClick},     {TSavePicBtn, &TPictEdit1::TSavePicBtnClick},
        {TPrintBtn, &TPictEdit1::TPrintBtnClick},   {RotateBtn, &TPictEdit1::RotateBtnClick},
        {THelpBtn, &TPictEdit1::THelpBtnClick},     {TEmBossBtn, &TPictEdit1::TEmBossBtnClick},
        {TPencilBtn, &TPictEdit1::TPencilBtnClick}, {TPaperBtn, &TPictEdit1::TPaperBtnClick},
        {TToonBtn, &TPictEdit1::TToonBtnClick},     {ResizeBtn, &TPictEdit1::ResizeBtnClick},
        {BlurBtn, &TPictEdit1::BlurBtnClick},       {SharpBtn, &TPictEdit1::SharpBtnClick},
        {WaveBtn, &TPictEdit1::WaveBtnClick},       {RippleBtn, &TPictEdit1::RippleBtnClick},
        {MagnBtn, &TPictEdit1::MagnBtnClick},       {SwirlBtn, &TPictEdit1::SwirlBtnClick},
        {BandsBtn, &TPictEdit1::BandsBtnClick},
    };
    for (const auto& [b, handler] : handlers)
        connectGuarded(b, &QToolButton::clicked, this, handler);
    connectGuarded(Image1, &platform::ui::ImageView::doubleClicked, this,
                   &TPictEdit1::Image1DblClick);
    connectGuarded(CropBtn, &QToolButton::clicked, this, &TPictEdit1::CropBtnClick);
    connectDrawTools();
}

// ---------------------------------------------------------------- arrival and periods

void TPictEdit1::LoadPicture(const QImage& picture)
{
    refuseWhileSaving();
    // A hidden editor only stores the picture; FormShow begins the period later. Beginning it here
    // too would record the opening step twice.
    if (!isVisible()) {
        setNewPicture(picture);
        return;
    }
    // The order matters: the check must see the old picture while Image1 still holds it, the old
    // undo files go next, and beginPeriod comes last because it records the new picture as the
    // opening step.
    closeCheck();
    ClearUndoFiles();
    setNewPicture(picture);
    beginPeriod();
}

// A new picture is seen from its top-left corner, wherever the last one was scrolled to.
void TPictEdit1::setNewPicture(const QImage& picture)
{
    setPicture(picture);
    scroll_->horizontalScrollBar()->setValue(0);
    scroll_->verticalScrollBar()->setValue(0);
}

void TPictEdit1::LoadPictureFile(const QString& path)
{
    // Decoding happens before anything in the window is touched, so an unreadable file leaves the
    // present picture and its edits alone. A file that yields only part of its picture is still
    // loaded.
    const auto result = platform::image::decodeFile(path);
    if (!result.ok() && result.partial.isNull())
        throw platform::Error(result.error.toStdString());
    LoadPicture(result.ok() ? result.image : result.partial);
    // A damaged picture may still be worth mending, but never without a word.
    if (!result.ok())
        dialogs().notice(this, result.error +
                                   QStringLiteral("\nOnly the part that could be read is shown; "
                                                  "the rest of the picture is missing."));
}

void TPictEdit1::FormShow()
{
    beginPeriod();
}

// Starts the editing period of the picture already in Image1. The shared state must describe that
// picture by now, as its origin is copied from there.
void TPictEdit1::beginPeriod()
{
    NEEDSAVE_FLG = false;
    // A switch left on for the last picture would draw on this one at the first click.
    ResetDrawSwitches();
    // Copies are kept because the opener changes the shared state before it hands over the next
    // picture. closeCheck then still saves the old picture to its own album item or slide, not to
    // the new one's.
    const catalogue::CurrentFile& c = state_.current;
    FRMALBUM_FLG = c.FRMALBUM_FLG;
    FRMALBUM = c.CURRENT_LIST;
    FRMSLS_FLG = c.FRMSLS_FLG;
    FRMSLS = SlideShowName();
    FRMTAG = c.CURRENT_TAG;
    StartEdits();
    TabControl4->setCurrentIndex(0);
}

void TPictEdit1::StartEdits()
{
    // A period that was never closed (hidden without a close) leaves its files: they are not
    // this picture's.
    if (Undo.IMAGE_ARRPOS > 0)
        ClearUndoFiles();
    // Both views start equal, so the first drawing drag finds the right picture underneath.
    Image6->setImage(Image1->image());
    const QString& path = state_.current.CURRFILE_PATH;
    const int cut = path.lastIndexOf(state_.paths.FILE_DELIM2);
    // Keeps the part after the last delimiter: with "/" as delimiter, "pics/cat.jpg" is cut at 4
    // and gives "cat.jpg". Without a delimiter the cut is -1 and the whole text is the name.
    Undo.VIMBRELNAME = cut < 0 ? path : path.mid(cut + 1);
    Undo.SaveOpeningStep(Image1->image()); // a failure is ignored: the list starts empty
    // More than a display: ChkSaveEdits takes the path to write from this label, and TSendBtnClick
    // passes its text on.
    Label1->setText(path);
}

// The way to replace the shown picture when its size may differ, since the control must be
// refitted each time.
void TPictEdit1::setPicture(const QImage& picture)
{
    Image1->setImage(picture);
    fitControl();
}

// At its own size the control is exactly the picture, at the area's top-left corner, so the
// scroll bars reach all of it and a smaller picture is not centred in the space a larger one
// left; stretched, it fills the area.
void TPictEdit1::fitControl()
{
    const bool own = Image1->wrapMode() == platform::ui::WrapMode::Original;
    scroll_->setWidgetResizable(!own);
    if (!own) {
        // Replaces the minimum left from showing at own size. With a 4000 pixel wide minimum still
        // in force, the scroll area could not shrink the control to its visible space.
        Image1->setMinimumSize(32, 32);
        return;
    }
    // An absent picture has size 0 x 0 and gets a 1 x 1 control; an 800 x 600 picture gets exactly
    // 800 x 600.
    const QSize size = Image1->image().size().expandedTo(QSize(1, 1));
    Image1->setMinimumSize(size);
    Image1->resize(size);
}

// ---------------------------------------------------------------- undo

void TPictEdit1::SaveUndoStep()
{
    QString why;
    // Two cases make the call fail: a full list, which is accepted silently so that editing can go
    // on, and a file that could not be written, which is thrown. The position below kUndoEntries
    // tells them apart.
    if (!Undo.SaveUndoStep(Image1->image(), &why) && Undo.IMAGE_ARRPOS < kUndoEntries)
        throw platform::Error(why.toStdString());
}

void TPictEdit1::UndoLastStep()
{
    // A null picture means there is no step to go back to, and the window stays as it is.
    // NEEDSAVE_FLG is not changed by an undo.
    const QImage back = Undo.UndoLastStep();
    if (back.isNull())
        return;
    setPicture(back);
    // The drawing tools' base picture has to follow, or the next drag would start from the undone
    // state.
    Image6->setImage(back);
}

void TPictEdit1::TUndoBtnClick()
{
    UndoLastStep();
}

void TPictEdit1::ClearUndoFiles()
{
    Undo.ClearUndoFiles();
}

// ---------------------------------------------------------------- saving

// A large photo takes seconds to encode: that happens off the UI thread, with this window
// showing it and taking no input, so the picture cannot change while it is written.
void TPictEdit1::writePicture(const QString& path)
{
    refuseWhileSaving();
    // Taken on the UI thread so that the worker never touches the widget. QImage shares its pixels
    // until one side changes them, so this costs no full copy.
    const QImage picture = Image1->image();
    platform::image::SaveResult result;
    saving_ = true;
    // Clears saving_ on every way out, also when the busy run throws. A flag left set would make
    // the editor refuse pictures and saves from then on.
    struct Done {
        bool& saving;
        ~Done() { saving = false; }
    } done{saving_};
    // The work refers to local variables by reference, so this call must not return before the
    // encoding has ended. The result is examined only afterwards, back on this thread.
    platform::ui::runWhileBusy(
        this, QStringLiteral("Saving the photo to %1 ...").arg(QDir::toNativeSeparators(path)),
        [&] { result = platform::image::encodeFile(picture, path); });
    if (!result.ok())
        throw platform::Error(result.error.toStdString());
}

// Other windows stay usable during a save; none may hand this window a picture meanwhile.
void TPictEdit1::refuseWhileSaving() const
{
    if (saving_)
        throw platform::Error("The photo editor is still saving its photo. Try again when the "
                              "save has finished.");
}

void TPictEdit1::TSavePicBtnClick()
{
    // Checked before the dialog opens, so the user does not choose a name for nothing;
    // writePicture checks once more when the writing starts.
    refuseWhileSaving();
    int filter = 0;
    SaveDialog1.title = QStringLiteral("Enter Name and Extension to Save Image");
    WKFILTER = saveDialogFilter();
    SaveDialog1.filter = WKFILTER;
    // The dialog request outlives this call while filter is a local variable, which is why the
    // pointer is taken back right after the dialog.
    SaveDialog1.chosenFilter = &filter;
    const QString chosen = dialogs().saveFile(this, SaveDialog1);
    SaveDialog1.chosenFilter = nullptr;
    if (chosen.isEmpty())
        return;
    // The chosen filter goes along with the name, so that the extension can be settled from both.
    // A failed write throws here and leaves NEEDSAVE_FLG set.
    writePicture(nameWithSaveExtension(chosen, filter));
    NEEDSAVE_FLG = false;
}

void TPictEdit1::ChkSaveEdits()
{
    // A write that fails throws with the edits still marked unsaved.
    if (NEEDSAVE_FLG && Image1->image().width() != 0) {
        const Answer a = dialogs().question(
            this,
            QStringLiteral("Do you want to Save Changes to the File - %1 ?").arg(VIMBRELNAME()));
        // Declining counts as settling the matter: the flag is cleared, and the same edits are not
        // asked about again.
        if (a == Answer::No) {
            NEEDSAVE_FLG = false;
            return;
        }
        // A stored item's name is no place on disk: the user picks one.
        const QString path = Label1->text();
        if (QDir::isAbsolutePath(path))
            writePicture(path);
        else
            TSavePicBtnClick();
    }
    NEEDSAVE_FLG = false;
}

// A record that is gone is said, so the user can still save the edits to a file.
void TPictEdit1::SaveToAlbumItem()
{
    if (!writePictureToRecord(items_, FRMTAG, Image1->image()))
        throw platform::Error(
            QStringLiteral("The edited photo was not saved: its item is no longer in the "
                           "Photo Album - %1.")
                .arg(FRMALBUM)
                .toStdString());
}

void TPictEdit1::SaveToSlide()
{
    // The table comes from the slide-show window and may be absent; that case is reported in the
    // same way as a missing slide.
    platform::TClientDataSet* slides = SlideTable();
    if (!slides || !writePictureToRecord(*slides, FRMTAG, Image1->image()))
        throw platform::Error(
            QStringLiteral("The edited photo was not saved: its slide is no longer in the "
                           "Slide Show - %1.")
                .arg(FRMSLS)
                .toStdString());
}

// ---------------------------------------------------------------- closing

bool TPictEdit1::FormCloseQuery()
{
    closeCheck();
    return true; // the window always closes
}

// Offers the unsaved edits to the album item, then the slide, then a file, using the origin copied
// at the start of the period. A No at any question ends the whole check, so the later places are
// not offered.
void TPictEdit1::closeCheck()
{
    if (saving_)
        return; // the save under way keeps the picture

    // Each step's failure is shown and the check goes on: closing never fails.
    const auto step = [this](auto&& body) { platform::ui::guarded(this, body); };
    // With USEIMGPATH_FLG set, the album item or slide is written without a question.
    const bool askRecord = !state_.options.USEIMGPATH_FLG;
    if (NEEDSAVE_FLG && FRMALBUM_FLG) {
        if (askRecord &&
            dialogs().question(this, QStringLiteral("Do you want to Save Edited Photos File to - "
                                                    "Photo Album - %1 ?")
                                         .arg(FRMALBUM)) == Answer::No)
            return;
        // Writing the record does not clear NEEDSAVE_FLG, so the slide and file steps below still
        // get their turn after it.
        step([this] { SaveToAlbumItem(); });
    }
    if (NEEDSAVE_FLG && FRMSLS_FLG) {
        if (askRecord &&
            dialogs().question(this, QStringLiteral("Do you want to Save Edited Photos File to - "
                                                    "Slide Show - %1 ?")
                                         .arg(FRMSLS)) == Answer::No)
            return;
        step([this] { SaveToSlide(); });
    }
    if (NEEDSAVE_FLG && SaveDialogForDiskOnly()) {
        if (dialogs().question(this, QStringLiteral("Do you want to Save Edited Photos File ?")) ==
            Answer::No)
            return;
        step([this] { TSavePicBtnClick(); });
    }
}

void TPictEdit1::FormClose()
{
    // Guarded so that a failure to delete files cannot keep the two shared flags below from being
    // cleared. Left set, they would mark the next picture as coming from an album or slide show
    // unless its opener reset them.
    platform::ui::guarded(this, [this] { ClearUndoFiles(); });
    state_.current.FRMALBUM_FLG = false;
    state_.current.FRMSLS_FLG = false;
}

// ---------------------------------------------------------------- other buttons

void TPictEdit1::TPrintBtnClick()
{
    if (auto* w = PrntPrmpt1.ensure())
        w->show();
}

void TPictEdit1::THelpBtnClick()
{
    state_.help.FRMEDITPRNT_FLG = true;
    main_.ShowHelp();
}

void TPictEdit1::Image1DblClick()
{
    using platform::ui::WrapMode;
    // The mode must change before fitControl runs, because fitControl sizes the control from it.
    Image1->setWrapMode(Image1->wrapMode() == WrapMode::Original ? WrapMode::Stretch
                                                                 : WrapMode::Original);
    fitControl();
}

// ---------------------------------------------------------------- adjustments

void TPictEdit1::recordChange()
{
    // Marked first, so the edits count as unsaved even when recording the undo step throws.
    NEEDSAVE_FLG = true;
    SaveUndoStep();
}

void TPictEdit1::changeWhole(bool hadEdits, const std::function<void()>& change)
{
    // Picture and undo position are noted before the change, so a failure halfway can be taken
    // back. If a resize has stored its first entry and then fails at 5 entries grown to 6, the
    // list is cut back to 5.
    const QImage before = Image1->image();
    const int entries = Undo.IMAGE_ARRPOS;
    try {
        change();
    } catch (...) {
        Undo.DropNewerThan(entries);
        setPicture(before);
        NEEDSAVE_FLG = hadEdits;
        throw; // the handler's guard tells the user why
    }
    NEEDSAVE_FLG = true;
}

// Runs one adjustment from dialog to undo entry. FRMEDIT_FLG must be set before the dialog is
// shown, as the dialog previews the adjustment it names.
void TPictEdit1::adjust(QChar code)
{
    FRMEDIT_FLG = QString(code);
    if (!PictPrmt1.ensure())
        throw platform::Error("The Photo Settings window is missing.");
    // Taken before the dialog runs, so that a later failure restores the flag as it stood when the
    // button was clicked.
    const bool hadEdits = NEEDSAVE_FLG;
    RunSettingsDialog(*PictPrmt1);
    // The flag is only read here; whatever runs the dialog must leave it right for acceptance as
    // well as for cancelling.
    if (CANCEL_FLG)
        return;
    const Adjustment& a = *adjustmentFor(code);
    changeWhole(hadEdits, [this, &a] {
        if (a.route == ResultRoute::Resize) {
            // A resize stores the picture both before and after, the second time inside
            // ResizePicture, so it can take two places in the undo list. The other adjustments
            // store only their result.
            SaveUndoStep(); // the picture before the resize
            ResizePicture();
            return;
        }
        setPicture(adjustedPicture(a, Image1->image(), *PictPrmt1));
        SaveUndoStep();
    });
}

// The handlers from here to ResizeBtnClick differ only in the code they pass, which selects the
// table entry with the filter and the route to the result.
void TPictEdit1::TBrightBtnClick()
{
    adjust(QLatin1Char('B'));
}
void TPictEdit1::TContrstBtnClick()
{
    adjust(QLatin1Char('C'));
}
void TPictEdit1::THueBtnClick()
{
    adjust(QLatin1Char('H'));
}
void TPictEdit1::BlurBtnClick()
{
    adjust(QLatin1Char('L'));
}
void TPictEdit1::SharpBtnClick()
{
    adjust(QLatin1Char('S'));
}
void TPictEdit1::WaveBtnClick()
{
    adjust(QLatin1Char('W'));
}
void TPictEdit1::RippleBtnClick()
{
    adjust(QLatin1Char('I'));
}
void TPictEdit1::MagnBtnClick()
{
    adjust(QLatin1Char('M'));
}
void TPictEdit1::SwirlBtnClick()
{
    adjust(QLatin1Char('A'));
}
void TPictEdit1::BandsBtnClick()
{
    adjust(QLatin1Char('N'));
}
void TPictEdit1::TEmBossBtnClick()
{
    adjust(QLatin1Char('E'));
}
void TPictEdit1::TPencilBtnClick()
{
    adjust(QLatin1Char('P'));
}
void TPictEdit1::TPaperBtnClick()
{
    adjust(QLatin1Char('D'));
}
void TPictEdit1::TToonBtnClick()
{
    adjust(QLatin1Char('T'));
}
void TPictEdit1::RotateBtnClick()
{
    adjust(QLatin1Char('O'));
}
void TPictEdit1::ResizeBtnClick()
{
    adjust(QLatin1Char('R'));
}

// Needs no settings, so it skips the dialog and goes straight to changeWhole with the same
// protection on failure.
void TPictEdit1::TInvertBtnClick()
{
    changeWhole(NEEDSAVE_FLG, [this] {
        setPicture(invertPicture(Image1->image()));
        SaveUndoStep();
    });
}

// Takes the size from the dialog's two boxes, so the dialog must have been accepted before. It is
// run inside changeWhole, which handles a failure and sets NEEDSAVE_FLG.
void TPictEdit1::ResizePicture()
{
    const QSize size(PictPrmt1->SPWIDTH->value(), PictPrmt1->SPHEIGHT->value());
    setPicture(resizedPicture(Image1->image(), size));
    const QSize shown = Image1->image().size();
    // Matters in stretched mode, as at own size setPicture has already fitted the control. A 2000
    // x 1500 result in a 660 x 500 control raises the minimum to 2000 x 1500, so the area scrolls
    // instead of squeezing the picture.
    if (shown.width() > Image1->width() || shown.height() > Image1->height())
        Image1->setMinimumSize(shown);
    Image1->update();
    SaveUndoStep();
}

void TPictEdit1::TSendBtnClick()
{
    // Until another part of the program has set this function it is empty, and calling an empty
    // std::function would throw; the click then does nothing.
    if (SendToShare)
        SendToShare(Image1->image(), Label1->text());
}
