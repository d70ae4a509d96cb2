#pragma once

#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"
#include "presentation/slideshow/ShowBuilder.h"
#include "presentation/slideshow/ShowTree.h"

#include <QImage>
#include <QRgb>
#include <QStringList>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
struct SlideRunSettings;
struct Show3DSettings;

namespace catalogue {
struct SharedState;
class Catalogue;
class MainServices;
} // namespace catalogue
namespace encryption {
class EncryptedTableFiles;
}
namespace platform::ui {
class ImageView;
class ColourQuad;
class HueStrip;
} // namespace platform::ui
namespace presentation::slideshow {
class SoundPlayer;
}

class TSldShow1;
extern platform::ui::OnDemand<TSldShow1> SldShow1;

// What the builder reaches of the main window.
struct SldShowLinks {
    catalogue::SharedState& state;
    catalogue::MainServices& main;
    // The tables: the show tables are the catalogue's, the item table is read for adding a
    // whole list.
    catalogue::Catalogue& catalogue;
    std::function<QStringList()> albumLists;      // every album and play list name
    std::function<bool()> photoIconsOption;       // CHKDSPICNS
    std::function<void(qint64)> showSlideCounter; // SLSCOUNT shows the counter
};

// Window "Quillmere Slide Show", created once at start: builds slide shows and runs them.
class TSldShow1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TSldShow1(SldShowLinks links, QWidget* parent = nullptr);
    ~TSldShow1() override;

    // --- tables and their openers ---
    platform::TClientDataSet& ClientDataSet6; // show headers
    platform::TClientDataSet& ClientDataSet2; // slides
    platform::TClientDataSet& ClientDataSet3; // sounds
    QString CURRENT_SLIDESHOWHDRFILE, CURRENT_SLIDESHOWFILE, CURRENT_SLIDESHOWAUDFILE;
    QString FRMSLS;
    void OpenDataFile6(const QString& path);
    void OpenDataFile2(const QString& path);
    void OpenDataFile3(const QString& path);

    // --- state ---
    QString CURRENT_SLIDESHOW, CURRENT_SSPICTURE, CURRENT_SSAUDIO;
    bool SAVESSPICT_FLG = false, SKIP_FLG = false;
    bool SLIDESHOW_FLG = false, SLIDESHOW2_FLG = false;
    QRgb BACKGRND_CLR = 0, INNERFRAM_CLR = 0, OUTERFRAM_CLR = 0;
    // The clock of the stamps; tests replace it.
    std::function<QDateTime()> Now;

    // --- controls ---
    QToolButton *TSOpenBtn, *TSAddBtn, *TSSaveBtn, *TSDeleteBtn, *TSEditBtn, *TSHelpBtn;
    QComboBox *CMBALBUMS, *CMBSLS, *CMBTIME;
    QLineEdit *Edit11, *Edit12;
    QLabel *LabelShow, *LabelNewShow, *LabelFrames;
    QPushButton *SSNewBtn, *SSStopBtn, *SSSaveBtn, *SSRunBtn;
    QListWidget *ListBox4, *ListBox1;
    platform::ui::ImageView* Image4;
    QRadioButton *RDSSSIZE0, *RDSSSIZE1, *RDSSSIZE2, *RDSSSIZE3;
    QRadioButton *RDFRAME1, *RDFRAME2, *RDFRAME3;
    platform::ui::HueStrip* HueStrip1;
    platform::ui::ColourQuad* ColorPicker1;
    QSpinBox *SSINNSPINF, *SSOUTSPINF;
    QRadioButton *RD2D, *RDCUBE, *RDSPHERE, *RDTRIANGLE, *RDCYLNDR, *RDPLANE;
    QCheckBox* CHKSTRETCH;
    QTreeWidget* TreeView2;
    QSplitter* Splitter1;
    QStatusBar* StatusBar1;

    // --- handlers ---
    void FormCreate();
    void FormShow() override;
    void FormClose() override;
    void SSNewBtnClick();
    void CMBSLSChange();
    void SSStopBtnClick();
    void TSOpenBtnClick();
    void TSAddBtnClick();
    void TSSaveBtnClick();
    void TreeView2Click();
    void TreeView2DblClick();
    void ListBox4DblClick();
    void CMBTIMEClick();
    void ColorPicker1Click();
    void RD2DClick();
    void RDCUBEClick();
    void RDSPHEREClick();
    void RDTRIANGLEClick();
    void RDCYLNDRClick();
    void RDPLANEClick();
    void TSDeleteBtnClick();
    void TSEditBtnClick();
    void SSRunBtnClick();
    void TSHelpBtnClick();

    // --- methods ---
    // Adds one file; a picture that cannot be read throws, naming it, and changes nothing.
    void AddFileToShow(const QString& path);
    // Adds each file, skips those that are no readable pictures and names them in one notice.
    void AddFilesToShow(const QStringList& paths);
    void SaveShowHeader();
    void BldShowTree();
    void FillShowCombo();
    void DeleteTreeSelection();
    // The run settings as the window stands.
    SlideRunSettings runSettings();
    // The 3D run settings: the colour picker's colour, the shape and the movement chosen.
    Show3DSettings run3DSettings();
    // Makes the player of the runners' music; tests give a fake.
    std::function<std::unique_ptr<presentation::slideshow::SoundPlayer>()> MakeSoundPlayer;

    // The node data of a tree item (kind, ID, show, path, time, effect).
    static presentation::slideshow::ShowNode nodeOf(const QTreeWidgetItem* item);

private:
    QWidget* buildToolBar();
    QWidget* buildPanel();
    QWidget* buildShowBox();
    QWidget* buildLookBox();
    void connectHandlers();
    void shapeChanged();
    void loadHeaderControls();
    void selectTimeAndEffect(const QString& tranTime, const QString& tranEffect);
    void changeSelectedSlide(const QString& field, const QString& value);
    presentation::slideshow::SlideSettings chosenSettings() const;
    QString showFolderFile(const QString& name) const;
    void ensureShowIcon();
    void showNotices(const QStringList& notices);
    QTreeWidgetItem* selectedNode() const;

    SldShowLinks links_;
    presentation::slideshow::TreeIcons icons_;
    std::unique_ptr<presentation::slideshow::SoundPlayer> preview_;
    platform::ui::Instance<TSldShow1> instance_{SldShow1, this};
};
