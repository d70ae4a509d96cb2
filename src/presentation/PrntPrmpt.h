#pragma once

// The print window: the current picture placed on a paper preview, an album's picture list, or
// the current text file, printed on the default printer without a dialog.

#include "catalogue/Catalogue.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/print/PrintCanvas.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

class TPrntPrmpt1;
extern platform::ui::OnDemand<TPrntPrmpt1> PrntPrmpt1;

// What the window reads of the main window besides the shared state.
struct PrintWindowLinks {
    std::function<int()> activeTab;          // the main tab control's index
    std::function<QStringList()> albumLists; // the main window's album and play list names
    std::function<QString()> itemFile;       // the item table's file name
    std::function<QPoint()> mainPos;         // the main window's top-left
};

class TPrntPrmpt1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    // Reads the items through the catalogue's PrintItems.
    TPrntPrmpt1(catalogue::SharedState& state, catalogue::MainServices& main,
                catalogue::Catalogue& catalogue, PrintWindowLinks links, QWidget* parent = nullptr);

    // The main tab control's pages this window tells apart.
    static constexpr int kSelectTab = 0, kOrganizeTab = 1;

    QTabWidget* TabControl1;
    QWidget *TabItem1, *TabItem2, *TabItem3;
    QFrame* Panel1;
    QLabel *Image1, *Label7, *Label9;
    QScrollBar *HScrollBar, *VScrollBar;
    QGroupBox* GroupBox1;
    QRadioButton *RDSIZE, *RDPOS;
    QLineEdit *Edit1, *Edit2;
    QComboBox* CMBALBUMS;
    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;
    platform::TClientDataSet& ClientDataSet1; // read access to the item file

    int MULTPLYFONT = 1;
    float WKWIDTH = 0, WKHEIGHT = 0;
    bool RDSIZE_FLG = true, RDPOS_FLG = false, SKIP_FLG = false;

    // The printer the next OK prints on: the default CUPS printer unless a test gives another.
    std::function<std::unique_ptr<platform::print::PrintCanvas>()> Printer;
    // The time the page header shows.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // The picture the picture tab prints (Image1 shows it).
    const QImage& Picture() const { return picture_; }

    void FormShow() override;
    void Edit1Change();
    void Edit2Change();
    void RDSIZEClick();
    void RDPOSClick();
    void HScrollBarChange();
    void VScrollBarChange();
    void FormResize();
    void OKBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();
    void FitPreview();
    void OpenItemTable();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPictureTab();
    void buildAlbumTab();
    void buildTextTab();
    void connectHandlers();
    void loadPreview();
    void showPicture(const QImage& picture);
    void loadTextFile();

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    PrintWindowLinks links_;
    QImage picture_;
    platform::ui::Instance<TPrntPrmpt1> instance_{PrntPrmpt1, this};
};
