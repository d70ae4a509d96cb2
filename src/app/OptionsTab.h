#pragma once

// The Options tab: style list, "General Options", "EMail Options" and "Backup / Restore" pages.

#include "catalogue/files/FileKinds.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/OptionsBinding.h"
#include "catalogue/state/SharedState.h"
#include "catalogue/tables/OptionsLists.h"
#include "platform/ui/ColourPicker.h"
#include "platform/ui/DblClickLineEdit.h"

#include <QLineEdit>
#include <QWidget>

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidgetItem;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace catalogue {

using platform::ui::DblClickLineEdit;

// The ranges of the spin boxes whose values are stored.
inline constexpr int kListCounterMin = 1, kListCounterMax = 32000; // ALBCOUNT .. TXTCOUNT
inline constexpr int kShowCounterMin = 0, kShowCounterMax = 100;   // SLSCOUNT
inline constexpr int kMailsReadMin = 0, kMailsReadMax = 1000;      // SpinBox4

// The values as the tab's controls would hold them (each counter within its spin box's range).
OptionControls heldByControls(OptionControls c);

class OptionsTab : public QWidget {
    Q_OBJECT
public:
    OptionsTab(SharedState& state, MainServices& main, QWidget* parent = nullptr);

    // What the controls without a state field of their own hold, for the options record.
    OptionControls controlValues() const;
    void showControlValues(const OptionControls& c);

    // tool bar
    QToolButton *OSaveBtn, *OHelpBtn, *OQuitBtn;
    // style list
    QListWidget* ListBox1;
    QTabWidget* TabControl2;
    QWidget *TabItem6, *TabItem7, *TabItem8;
    // Backup / Restore (the OK button's handler is the main window's ObkRstBtnClick)
    QGroupBox* GroupBox1;
    QRadioButton *RDBACKREST1, *RDBACKREST2;
    QPushButton* ObkRstBtn;
    QLabel* Label10; // above the start folder box
    // General Options
    DblClickLineEdit *Edit1, *Edit2;
    QSpinBox* SpinBox3;
    QLineEdit* Edit21;
    QCheckBox* CHKDSPICNS;
    QSpinBox *ALBCOUNT, *VIDCOUNT, *MUSCOUNT, *TXTCOUNT, *SLSCOUNT;
    QCheckBox *CHKQKSTOF, *CHKUSEIMGPATH, *CHKENCRPT, *CHKAUTOEDIT;
    QRadioButton *RDSAVEDLG1, *RDSAVEDLG2;
    QListWidget* ListBox3;
    platform::ui::HueStrip* ColorPicker1;
    platform::ui::ColourQuad* ColorQuad1;  // saturation and value of the picked hue
    platform::ui::ColourSwatch* ColorBox1; // a click also offers the colour dialog
    // One swatch per kind, in FileKind order; a click selects the kind's row.
    std::array<platform::ui::ColourSwatch*, kFileKindCount> KindSwatches{};
    QButtonGroup* KindSwatchGroup = nullptr; // ids are FileKind values
    QLineEdit* Edit3;
    QLabel* Label9;
    // EMail Options
    QLineEdit* Edit5;
    QLineEdit *Edit6, *Edit7, *Edit8, *Edit9, *Edit10, *Edit11, *Edit12, *Edit13, *Edit14, *Edit15;
    std::array<QLineEdit*, 10> ToEdits; // Edit6 .. Edit15, in the order they are saved
    QCheckBox* CHKTOEMAIL;
    QSpinBox* SpinBox4;

    // handlers
    void ListBox1ItemClick(QListWidgetItem* item);
    void OSaveBtnClick();
    void OHelpBtnClick();
    void OQuitBtnClick();
    void ListBox3ItemClick();
    // The colour box, square and picker share one behaviour: the box's colour becomes the
    // selected row's colour.
    void ColorBox1Click();
    void ColorQuad1Click();
    void ColorPicker1Click();
    void Edit1DblClick();
    void Edit2DblClick();
    void Edit1Change();
    void Edit2Change();
    void CHKUSEIMGPATHChange();
    void CHKENCRPTChange();
    void CHKAUTOEDITChange();
    void CHKTOEMAILChange();
    void SpinBox4Change();
    void CHKQKSTOFClick();
    void ALBCOUNTChange();
    void SLSCOUNTChange();
    void ShowKindColour(int index);
    void StoreKindColour(int index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildEmailPage();
    QWidget* buildBackupPage();
    QWidget* buildColourPanel();
    void connectHandlers();
    void connectColourHandlers();
    qint64& kindColour(int index);
    void ColorBox1DialogClick();
    void KindSwatchClick(int kind); // a FileKind
    void showPickedColour(QRgb argb);
    void refreshKindSwatches();
    QString chooseFolderFromFile(const QString& filter, const QString& title);

    SharedState& state_;
    MainServices& main_;
};

} // namespace catalogue
