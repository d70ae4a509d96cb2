#pragma once

#include "platform/dialogs/Dialogs.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "presentation/editor/DrawCanvas.h"
#include "presentation/editor/ShapeTool.h"
#include "presentation/editor/UndoList.h"

#include <QIcon>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSlider;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;
class TPictPrmt1;

namespace presentation {
class BandOverlay;
class ColourPanel;
} // namespace presentation

namespace catalogue {
struct SharedState;
class MainServices;
} // namespace catalogue

class TPictEdit1;
extern platform::ui::OnDemand<TPictEdit1> PictEdit1;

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
    // Hands the picture and its path to the Share tab's photo to send.
    std::function<void(const QImage&, const QString&)> SendToShare;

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

    // "Draw" tab
    QToolButton *TDLine, *TDRect, *TDRndRect, *TDEclipse, *TDArch, *TDDots, *TDOnOff;
    QSlider *TrackBar2, *TrackBar3, *TrackBar4;
    QLabel *ArcEndLabel1, *ArcEndLabel2; // the arc sliders' "360" end labels
    QCheckBox* CHKFILL;
    presentation::ColourPanel* ColorPanel1;
    // "Shapes" tab
    QListWidget* ListBox8;
    platform::ui::ImageView* Image7;
    QGroupBox *GRPSHPINN, *GRPSHPOUT, *GRPSHAPE;
    QRadioButton *RDINN1, *RDINN2, *RDOUT1, *RDOUT2, *RDSHAPFILL, *RDSHAPINN, *RDSHAPOUT;
    QLineEdit *Edit2, *Edit3;
    presentation::ColourPanel* ColorPanel3;
    QSlider* TrackBar5;
    QToolButton* TDrwOnOffBtn;
    // "Text" tab
    QPlainTextEdit* Memo1;
    QListWidget *ListBox9, *ListBox10;
    QCheckBox *CHKFONTBOLD, *CHKFONTITALIC, *CHKFONTUNDRL, *CHKFONTSTRKE;
    presentation::ColourPanel* ColorPanel2;
    QToolButton* TDrwOnOffBtn2;
    // "Merge" tab
    QToolButton *TDMergeOpnBtn, *TDrwOnOffBtn3, *TDMergeBtn;
    platform::ui::ImageView *Image9, *Image8;
    QScrollArea* ScrollBox1;
    std::array<QIcon, 2> Image5; // the switch icons: off, on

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

    // drawing tools
    bool DRAW_FLG = false, DRAW2_FLG = false, DRAW3_FLG = false, DRAW4_FLG = false;
    QString DRAW_MODE;
    bool MOUSEDOWN_FLG = false, MOUSEDOWN_FLG2 = false;
    double WKBGNREG_X = 0, WKBGNREG_Y = 0, WKENDREG_X = 0, WKENDREG_Y = 0;
    double WKBGNREG2_X = 0, WKBGNREG2_Y = 0, WKENDREG2_X = 0, WKENDREG2_Y = 0;
    QPointF P1, P2;
    QRectF WKRECT, WKRECT2;
    double WKARCANGLE = 10, WKARCANGLE2 = 10;
    double WKFONTWIDTH = 0, WKFONTHEIGHT = 0;
    bool FRSTRECT_FLG = false, FRSTRNDRECT_FLG = false, FRSTELLIPSE_FLG = false;
    double DRAWPEN_THK = 1, DRWSHPPEN_THK = 1;
    QRgb DRAW_COLOR = 0xFFFFFFFF;
    presentation::editor::DrawCanvas Canvas; // the picture's pen, fill colour and font
    // WkPathData, HLDLIST8_INDEX, IMAGENOBITMAP_FLG, DRWFIL_FLG, DRWINN_FLG, DRWOUT_FLG,
    // PATHFILL_CLR, PATHINN_CLR, PATHOUT_CLR
    presentation::editor::ShapeTool Shapes;

    // --- window events ---
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

    // --- buttons ---
    void TUndoBtnClick();
    void TSavePicBtnClick();
    void TSendBtnClick();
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

    // --- drawing tools (PictEditDraw.cpp, PictEditShapes.cpp, PictEditMerge.cpp) ---
    // Positions are on the control, as the mouse reports them.
    void Image1MouseDown(Qt::MouseButton button, QPointF pos);
    void Image1MouseMove(QPointF pos);
    void Image1MouseUp(Qt::MouseButton button, QPointF pos);
    void TDLineClick();
    void TDRectClick();
    void TDRndRectClick();
    void TDEclipseClick();
    void TDDotsClick();
    void TDArchClick();
    void TDOnOffClick();
    void TrackBar2Change();
    void TrackBar3Change();
    void TrackBar4Change();
    void ColorPanel1Change();
    void TDrwOnOffBtnClick();
    void TDrwOnOffBtn2Click();
    void TDMergeBtnClick();
    void TDrwOnOffBtn3Click();
    void CropBtnClick();
    void ResetDrawSwitches();
    void SetFontStyle();
    void ListBox8ItemClick(int index);
    void RDSHAPFILLClick();
    void RDSHAPINNClick();
    void RDSHAPOUTClick();
    void ColorPanel3Change();
    void TrackBar5Change();
    void LoadShapePath();
    void PreviewShape();
    void DrawShape();
    void DrawInnerOutline(bool onPicture);
    void DrawOuterOutline(bool onPicture);
    void OffsetPathNumbers(QChar code, double n);
    void TDMergeOpnBtnClick();
    void Image8MouseDown(Qt::MouseButton button, QPointF pos);
    void Image8MouseMove(QPointF pos);
    void Image8MouseUp(Qt::MouseButton button, QPointF pos);
    void Image8Click();
    void Image8DblClick();
    void Image9DblClick();
    double Image8Scale() const { return image8Scale_; }

    // --- methods ---
    void ChkSaveEdits();
    void StartEdits();
    // Records the picture as a new undo entry; throws when its file cannot be written (no entry
    // is kept then). A full list records nothing.
    void SaveUndoStep();
    void UndoLastStep();
    void ClearUndoFiles();
    // Write the picture into the period's album item or slide, found by FRMTAG whatever filter
    // or cursor another window set on its table; throw, writing nothing, when it is gone.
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
    void setNewPicture(const QImage& picture);
    void adjust(QChar code);
    // Runs change (a new picture and its undo entries) as one step: on any failure the picture,
    // its undo list and NEEDSAVE_FLG (then hadEdits) are as before, and the error goes on.
    void changeWhole(bool hadEdits, const std::function<void()>& change);
    void recordChange();
    void writePicture(const QString& path);
    void refuseWhileSaving() const;
    QWidget* buildDrawTab();
    QWidget* buildShapesTab();
    QWidget* buildTextTab();
    QWidget* buildMergeTab();
    void connectDrawTools();
    void drawTool(QImage& picture);
    QImage takePicture();
    void putPicture(const QImage& picture);
    void showToolSwitch(bool on);
    void chooseTool(const char* mode);
    void allSwitchesOff();
    presentation::editor::ShapeControls shapeControls() const;
    void showPreview();
    void fitImage8();
    QPointF onPicture(const platform::ui::ImageView* view, QPointF pos) const;

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& items_;
    QScrollArea* scroll_ = nullptr;
    bool saving_ = false;                        // a picture is being written to a file
    presentation::BandOverlay* band1_ = nullptr; // rubber band over Image1
    presentation::BandOverlay* band8_ = nullptr; // merge area over Image8
    int shapeIndex_ = -1;                        // ListBox8's chosen row
    double image8Scale_ = 1;
    bool image8Stretched_ = false;
    QPointF image8Press_;
    platform::ui::Instance<TPictEdit1> instance_{PictEdit1, this};
};
