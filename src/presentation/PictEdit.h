#pragma once

#include "platform/dialogs/Dialogs.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "presentation/editor/UndoList.h"

#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;
class TPictPrmt1;

namespace catalogue {
struct SharedState;
class MainServices;
} // namespace catalogue

class TPictEdit1;
extern TPictEdit1* PictEdit1;

// Window "Picture and Photo Editor", created once at start: one picture, its adjustments, an
// undo list of files in the data folder's "Temp" folder, saving to a file or back into the
// album item or slide it came from.
class TPictEdit1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    // items is the main window's item table (ClientDataSet1).
    TPictEdit1(catalogue::SharedState& state, catalogue::MainServices& main,
               platform::TClientDataSet& items, QWidget* parent = nullptr);
    ~TPictEdit1() override;

    // --- what the editor reaches in windows made after it ---
    // Whether the Options tab's "Show Save Dialog only when saving Photos from Disk." is ticked.
    std::function<bool()> SaveDialogForDiskOnly = [] { return true; };
    // The slide-show window's slide table (ClientDataSet2), opened when it was closed; nullptr
    // when there is no slide-show window.
    std::function<platform::TClientDataSet*()> SlideTable = [] { return nullptr; };
    // The slide-show window's FRMSLS: the show whose slide was handed over last.
    std::function<QString()> SlideShowName = [] { return QString(); };
    // Shows the Photo Settings dialog modally; tests answer it without a person.
    std::function<void(TPictPrmt1&)> RunSettingsDialog;

    // --- how a picture arrives (the opener sets the current file and origin first) ---
    // While the editor is shown, the picture it holds gets the close check first and the new
    // one starts an editing period of its own; otherwise the picture waits for the showing.
    void LoadPicture(const QImage& picture);
    // The same for a picture file; a file that cannot be read changes nothing and throws.
    void LoadPictureFile(const QString& path);

    // --- controls ---
    platform::ui::ImageView* Image1;
    platform::ui::ImageView* Image6; // hidden: the picture before the current drawing drag
    QLabel* Label1;
    QToolBar *ToolBar1, *ToolBar2;
    QToolButton *TBrightBtn, *TContrstBtn, *THueBtn, *TInvertBtn, *TUndoBtn, *TSavePicBtn,
        *TSendBtn, *TPrintBtn, *RotateBtn, *THelpBtn;
    QToolButton *TEmBossBtn, *TPencilBtn, *TPaperBtn, *TToonBtn, *CropBtn, *ResizeBtn, *BlurBtn,
        *SharpBtn, *WaveBtn, *RippleBtn, *MagnBtn, *SwirlBtn, *BandsBtn;
    QTabWidget* TabControl4;
    platform::ui::FileDialogRequest SaveDialog1, OpenDialog1;

    // --- state ---
    bool NEEDSAVE_FLG = false;
    bool CANCEL_FLG = false;
    QString FRMEDIT_FLG = QStringLiteral("B");
    bool FRMALBUM_FLG = false, FRMSLS_FLG = false;
    QString FRMALBUM, FRMSLS;
    int FRMTAG = 0;
    QString PICTFOLDER;
    QString WKFILTER;
    presentation::editor::UndoList Undo; // DRWIMAGE_ARR, IMAGE_ARRPOS, VIMBRELNAME
    const QString& VIMBRELNAME() const { return Undo.VIMBRELNAME; }
    int IMAGE_ARRPOS() const { return Undo.IMAGE_ARRPOS; }

    // --- window events ---
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

    // --- buttons ---
    void TUndoBtnClick();
    void TSavePicBtnClick();
    void TPrintBtnClick();
    void THelpBtnClick();
    void Image1DblClick();
    void TBrightBtnClick();
    void TContrstBtnClick();
    void THueBtnClick();
    void BlurBtnClick();
    void SharpBtnClick();
    void WaveBtnClick();
    void RippleBtnClick();
    void MagnBtnClick();
    void SwirlBtnClick();
    void BandsBtnClick();
    void TEmBossBtnClick();
    void TPencilBtnClick();
    void TPaperBtnClick();
    void TToonBtnClick();
    void RotateBtnClick();
    void ResizeBtnClick();
    void TInvertBtnClick();

    // --- methods ---
    void ChkSaveEdits();
    void StartEdits();
    // Records the picture as a new undo entry; throws when its file cannot be written (no entry
    // is kept then). A full list records nothing.
    void SaveUndoStep();
    void UndoLastStep();
    void ClearUndoFiles();
    void SaveToAlbumItem();
    void SaveToSlide();
    void ResizePicture();

private:
    void buildControls();
    void connectHandlers();
    void beginPeriod();
    void closeCheck();
    void setPicture(const QImage& picture);
    void fitControl();
    void adjust(QChar code);
    void recordChange();
    void writePicture(const QString& path);

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& items_;
    QScrollArea* scroll_ = nullptr;
    platform::ui::Instance<TPictEdit1> instance_{PictEdit1, this};
};
