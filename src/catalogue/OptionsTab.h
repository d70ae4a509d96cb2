#pragma once

// The Options tab: style list, "General Options", "EMail Options" and "Backup / Restore" pages.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "catalogue/state/MainServices.h"
#include "catalogue/state/OptionsBinding.h"
#include "catalogue/state/SharedState.h"

#include <array>

namespace catalogue {

// The 32 style names, in list order.
const QStringList& styleNames();
// Rows of the colour list, in order.
const QStringList& kindColourRows();

// A line edit that reports double clicks (folder choice).
class DblClickLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// A colour swatch; a click chooses a colour with the platform's colour dialog.
class ColorBox : public QPushButton {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);
    quint32 color() const { return argb_; }
    void setColor(quint32 argb);

private:
    quint32 argb_ = 0xFF000000;
};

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
    // General Options
    DblClickLineEdit *Edit1, *Edit2;
    QSpinBox* SpinBox3;
    QLineEdit* Edit21;
    QCheckBox* CHKDSPICNS;
    QSpinBox *ALBCOUNT, *VIDCOUNT, *MUSCOUNT, *TXTCOUNT, *SLSCOUNT;
    QCheckBox *CHKQKSTOF, *CHKUSEIMGPATH, *CHKENCRPT, *CHKAUTOEDIT;
    QRadioButton *RDSAVEDLG1, *RDSAVEDLG2;
    QListWidget* ListBox3;
    QSlider* ColorPicker1; // hue
    QSlider* ColorQuad1;   // lightness of the picked hue
    ColorBox* ColorBox1;
    QLineEdit* Edit3;
    QLabel* Label9;
    // EMail Options
    QLineEdit* Edit5;
    std::array<QLineEdit*, 10> ToEdits; // Edit6 .. Edit15
    QCheckBox* CHKTOEMAIL;
    QSpinBox* SpinBox4;

    // handlers
    void ListBox1ItemClick(QListWidgetItem* item);
    void OSaveBtnClick();
    void OHelpBtnClick();
    void OQuitBtnClick();
    void ListBox3ItemClick();
    void ColorBox1Click(); // the colour box, square and picker share this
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
    void CHKQKSTOFClick();
    void ALBCOUNTChange();
    void SLSCOUNTChange();
    void ShowKindColour(int index);
    void StoreKindColour(int index);

private:
    QWidget* buildGeneralPage();
    QWidget* buildEmailPage();
    QWidget* buildColourPanel();
    void connectHandlers();
    qint64& kindColour(int index);
    void updateColourFromSliders();
    QString chooseFolderFromFile(const QString& filter, const QString& title);

    SharedState& state_;
    MainServices& main_;
};

} // namespace catalogue
