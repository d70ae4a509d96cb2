// The builder's controls, its tables and its showing and closing; the handlers of its
// controls are in SldShowActions.cpp.
#include "presentation/SldShow.h"

#include "catalogue/Catalogue.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "catalogue/tables/ShowOpeners.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Resources.h"
#include "platform/ui/ColourPicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolButtons.h"
#include "presentation/filters/FilterManager.h"
#include "presentation/slideshow/RunnerCore.h"
#include "presentation/slideshow/ShowRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using platform::ui::pushButton;

platform::ui::OnDemand<TSldShow1> SldShow1;

namespace ss = presentation::slideshow;
using platform::ui::connectGuarded;

namespace {

// Named apart from the editor's tool-bar helper: in a unity build this file shares its
// translation unit, where that helper would be chosen and add each button to the bar twice.
QToolButton* barButton(QWidget* parent, const char* name, const QString& text,
                       const QString& hint = {})
{
    // The parent makes the button a child of the bar but does not place it. buildToolBar() does
    // that with addWidget(), and the order of those calls is the order on the bar.
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Qt makes radio buttons with the same parent exclusive among themselves. Each group therefore
// passes its own box as the parent; with a shared one, choosing a size would clear the shape.
QRadioButton* radio(QWidget* parent, const char* name, const QString& text)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

QImage builtInIcon(const QString& file)
{
    // For Photo.png this asks for icons/Photo.png among the program's resources, unlike the show
    // icon, which FormShow() takes from the data folder.
    return ss::nodeIcon(platform::os::resourcePath(QStringLiteral("icons/") + file));
}

} // namespace

// The order in the body matters: the widgets are built first, then connected, then FormCreate()
// fills and hides some of them. Connecting or filling earlier would use pointers that are not set
// yet.
TSldShow1::TSldShow1(SldShowLinks links, QWidget* parent)
    : Window(parent), ClientDataSet6(links.catalogue.ShowHeaders),
      ClientDataSet2(links.catalogue.Slides), ClientDataSet3(links.catalogue.Sounds),
      links_(std::move(links))
{
    setObjectName(QStringLiteral("SldShow1"));
    setWindowTitle(QStringLiteral("Quillmere Slide Show"));
    resize(1180, 760);
    // The clock is held as a callable, so another source of the time can be put in its place.
    Now = [] { return QDateTime::currentDateTime(); };

    TreeView2 = new QTreeWidget(this);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    TreeView2->setIconSize(ss::kNodeIconSize);
    TreeView2->setIndentation(18);
    // Lets the tree measure one row and use that height for the rest, which keeps large shows
    // quick. It holds because the style below fixes every item at 30 px.
    TreeView2->setUniformRowHeights(true);
    TreeView2->setStyleSheet(QStringLiteral("QTreeView::item { height: 30px; }"));
    TreeView2->setContextMenuPolicy(Qt::CustomContextMenu);
    // The column grows to its longest entry and is not stretched to the view, so long paths bring
    // a horizontal scroll bar instead of being cut off.
    TreeView2->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeView2->header()->setStretchLastSection(false);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->addWidget(TreeView2);
    Splitter1->addWidget(buildPanel());
    // Extra width goes to the tree, while the panel keeps its own. The starting sizes, 600 and
    // 580, add up to the window's 1180.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({600, 580});

    StatusBar1 = new QStatusBar(this);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(buildToolBar());
    page->addWidget(Splitter1, 1);
    page->addWidget(StatusBar1);

    // These two icons come with the program and can be loaded once here. The show's icon waits for
    // FormShow(), which first sees to its copy in the data folder.
    icons_.picture = builtInIcon(QStringLiteral("Photo.png"));
    icons_.sound = builtInIcon(QStringLiteral("Music.png"));
    connectHandlers();
    FormCreate();
}

TSldShow1::~TSldShow1() = default;

QWidget* TSldShow1::buildToolBar()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    TSOpenBtn = barButton(bar, "TSOpenBtn", QStringLiteral("Open"),
                          QStringLiteral("Open Files to Add to Slide Show "));
    // The box stays empty until FormShow() fills it, so the minimum width keeps it usable before
    // there are any names.
    CMBALBUMS = new QComboBox(bar);
    CMBALBUMS->setObjectName(QStringLiteral("CMBALBUMS"));
    CMBALBUMS->setMinimumWidth(180);
    TSAddBtn = barButton(bar, "TSAddBtn", QStringLiteral("Add"),
                         QStringLiteral("Add Photo Album to Slide Show Selections"));
    TSSaveBtn = barButton(bar, "TSSaveBtn", QStringLiteral("Save"),
                          QStringLiteral("Save Slide Show Selections"));
    TSDeleteBtn = barButton(bar, "TSDeleteBtn", QStringLiteral("Delete"));
    TSEditBtn = barButton(bar, "TSEditBtn", QStringLiteral("Edit"),
                          QStringLiteral("Edit Selected Photo on Slide Show."));
    TSHelpBtn = barButton(bar, "TSHelpBtn", QStringLiteral("Help"));
    bar->addWidget(TSOpenBtn);
    bar->addWidget(CMBALBUMS);
    bar->addWidget(TSAddBtn);
    bar->addSeparator();
    bar->addWidget(TSSaveBtn);
    bar->addWidget(TSDeleteBtn);
    bar->addWidget(TSEditBtn);
    bar->addSeparator();
    bar->addWidget(TSHelpBtn);
    return bar;
}

QWidget* TSldShow1::buildPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* cols = new QHBoxLayout(panel);
    // Both builders also set the member pointers that connectHandlers() and FormCreate() use. The
    // equal stretch factors share the width between the two columns.
    cols->addWidget(buildShowBox(), 1);
    cols->addWidget(buildLookBox(), 1);
    return panel;
}

// The show, its description, the transition and time of a slide, the preview.
QWidget* TSldShow1::buildShowBox()
{
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    // The two labels, like CMBSLS and Edit11, have neighbouring places in the layout. FormCreate()
    // hides LabelNewShow and Edit11, so the panel starts out for choosing an existing show.
    LabelShow = new QLabel(QStringLiteral("Select Slide Show:"), box);
    LabelNewShow = new QLabel(QStringLiteral("Create New Slide Show:"), box);
    CMBSLS = new QComboBox(box);
    CMBSLS->setObjectName(QStringLiteral("CMBSLS"));
    CMBSLS->setEditable(true);
    // Without this, Return in the edit field would add the typed text to the list as an item,
    // although no such show may have been saved.
    CMBSLS->setInsertPolicy(QComboBox::NoInsert);
    CMBSLS->setToolTip(QStringLiteral("Select Slide Show or Enter Name for New Slide Show"));
    Edit11 = new QLineEdit(box);
    Edit11->setObjectName(QStringLiteral("Edit11"));
    Edit12 = new QLineEdit(box);
    Edit12->setObjectName(QStringLiteral("Edit12"));
    Edit12->setToolTip(QStringLiteral("Enter Slide Show Description"));
    SSNewBtn = pushButton(box, "SSNewBtn", QStringLiteral("New Show"));
    SSStopBtn = pushButton(box, "SSStopBtn", QStringLiteral("All"));
    SSSaveBtn =
        pushButton(box, "SSSaveBtn", QStringLiteral("Save"), QStringLiteral("Save New Slide Show"));
    auto* row = new QHBoxLayout;
    row->addWidget(SSNewBtn);
    row->addWidget(SSStopBtn);
    row->addWidget(SSSaveBtn);
    row->addStretch();
    ListBox4 = new QListWidget(box);
    ListBox4->setObjectName(QStringLiteral("ListBox4"));
    ListBox4->setToolTip(QStringLiteral("Select Transition Effect between Photos"));
    CMBTIME = new QComboBox(box);
    CMBTIME->setObjectName(QStringLiteral("CMBTIME"));
    CMBTIME->setEditable(true);
    CMBTIME->setInsertPolicy(QComboBox::NoInsert);
    // FormShow() picks the default time by its position, kDefaultTimeItem, so this list and that
    // constant must agree.
    CMBTIME->addItems(ss::timeItems());
    Image4 = new platform::ui::ImageView(box);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setWrapMode(platform::ui::WrapMode::Stretch);
    Image4->setFixedHeight(150);

    v->addWidget(LabelShow);
    v->addWidget(LabelNewShow);
    v->addWidget(CMBSLS);
    v->addWidget(Edit11);
    v->addWidget(new QLabel(QStringLiteral("Slide Show Description:"), box));
    v->addWidget(Edit12);
    v->addLayout(row);
    v->addWidget(new QLabel(QStringLiteral("Select Transition:"), box));
    // The list of transitions takes the spare height of the column; the preview below it keeps its
    // fixed 150 px.
    v->addWidget(ListBox4, 1);
    v->addWidget(new QLabel(QStringLiteral("Select Seconds to Show Picture:"), box));
    v->addWidget(CMBTIME);
    v->addWidget(Image4);
    return box;
}

// Window size, colours and frames, 2D or a shape, the stretch flag, the movement, Run.
QWidget* TSldShow1::buildLookBox()
{
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);

    auto* size = new QGroupBox(QStringLiteral(" Select Size of Slide Show Window "), box);
    auto* sv = new QVBoxLayout(size);
    RDSSSIZE0 = radio(size, "RDSSSIZE0", QStringLiteral(" 25 Percent of Screen"));
    RDSSSIZE1 = radio(size, "RDSSSIZE1", QStringLiteral(" 50 Percent of Screen"));
    RDSSSIZE2 = radio(size, "RDSSSIZE2", QStringLiteral(" 75 Percent of Screen"));
    RDSSSIZE3 = radio(size, "RDSSSIZE3", QStringLiteral(" 100 Percent of Screen"));
    for (QRadioButton* r : {RDSSSIZE0, RDSSSIZE1, RDSSSIZE2, RDSSSIZE3})
        sv->addWidget(r);
    // One button per group is checked here so that a choice exists from the start. No handler is
    // connected yet, so this runs none.
    RDSSSIZE0->setChecked(true);

    auto* colour = new QGroupBox(QStringLiteral(" Set Background Color"), box);
    auto* cg = new QGridLayout(colour);
    RDFRAME1 = radio(colour, "RDFRAME1", QStringLiteral("Background"));
    RDFRAME2 = radio(colour, "RDFRAME2", QStringLiteral("Inner Frame"));
    RDFRAME3 = radio(colour, "RDFRAME3", QStringLiteral("Outer Frame"));
    RDFRAME1->setChecked(true);
    HueStrip1 = new platform::ui::HueStrip(colour);
    ColorPicker1 = new platform::ui::ColourQuad(colour);
    ColorPicker1->setObjectName(QStringLiteral("ColorPicker1"));
    ColorPicker1->setFixedSize(150, 100);
    // The same height as the colour field beside it, 100 px, so that the two line up.
    HueStrip1->setFixedSize(20, 100);
    LabelFrames = new QLabel(
        QStringLiteral("Select BackGround, Inner or Outer Frame, set Color and Size."), colour);
    LabelFrames->setWordWrap(true);
    SSINNSPINF = new QSpinBox(colour);
    SSINNSPINF->setObjectName(QStringLiteral("SSINNSPINF"));
    SSOUTSPINF = new QSpinBox(colour);
    SSOUTSPINF->setObjectName(QStringLiteral("SSOUTSPINF"));
    for (QSpinBox* s : {SSINNSPINF, SSOUTSPINF}) {
        // The spin box holds typed values to this range too, so a frame size read from it lies in
        // 0 to 20.
        s->setRange(0, 20);
        s->setToolTip(QStringLiteral("Select Frame Size"));
    }
    auto* picks = new QVBoxLayout;
    picks->addWidget(RDFRAME1);
    picks->addWidget(RDFRAME2);
    picks->addWidget(RDFRAME3);
    picks->addStretch();
    cg->addLayout(picks, 0, 0);
    cg->addWidget(HueStrip1, 0, 1);
    cg->addWidget(ColorPicker1, 0, 2);
    // Row 1, column 0, one row high and three columns wide: the hint runs under the buttons, the
    // strip and the colour field. The spin boxes span row 2 in the same way.
    cg->addWidget(LabelFrames, 1, 0, 1, 3);
    auto* spins = new QHBoxLayout;
    spins->addWidget(SSINNSPINF);
    spins->addWidget(SSOUTSPINF);
    spins->addStretch();
    cg->addLayout(spins, 2, 0, 1, 3);

    auto* shape = new QGroupBox(QStringLiteral(" 2 or 3D "), box);
    auto* sg = new QGridLayout(shape);
    RD2D = radio(shape, "RD2D", QStringLiteral("2D"));
    RDCUBE = radio(shape, "RDCUBE", QStringLiteral("Cube"));
    RDSPHERE = radio(shape, "RDSPHERE", QStringLiteral("Sphere"));
    RDTRIANGLE = radio(shape, "RDTRIANGLE", QStringLiteral("Cone"));
    RDCYLNDR = radio(shape, "RDCYLNDR", QStringLiteral("Cylinder"));
    RDPLANE = radio(shape, "RDPLANE", QStringLiteral("Plane"));
    int i = 0;
    for (QRadioButton* r : {RD2D, RDCUBE, RDSPHERE, RDTRIANGLE, RDCYLNDR, RDPLANE}) {
        // Fills the grid three to a row. The cone button has i = 3, so 3 / 3 = 1 and 3 % 3 = 0 put
        // it first in the second row.
        sg->addWidget(r, i / 3, i % 3);
        ++i;
    }
    RD2D->setChecked(true);
    CHKSTRETCH = new QCheckBox(QStringLiteral("Stretch Photo"), box);
    CHKSTRETCH->setObjectName(QStringLiteral("CHKSTRETCH"));

    ListBox1 = new QListWidget(box);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setToolTip(QStringLiteral("Select Object Movement"));
    // The chosen item's text is what a 3D run receives as its movement, so these strings are
    // values as well as labels and cannot be reworded freely.
    ListBox1->addItems({"Height", "Position.X", "Position.Y", "Position.Z", "RotationAngle.X",
                        "RotationAngle.Y", "RotationAngle.Z", "Scale.X", "Scale.Y", "Scale.Z",
                        "Width"});
    // Counted from 0, row 5 is RotationAngle.Y. An item added above it would shift the default.
    ListBox1->setCurrentRow(5);
    SSRunBtn = pushButton(box, "SSRunBtn", QStringLiteral("Run Show"));
    SSRunBtn->setMinimumHeight(34);

    v->addWidget(size);
    v->addWidget(colour);
    v->addWidget(shape);
    v->addWidget(CHKSTRETCH);
    v->addWidget(ListBox1, 1);
    v->addWidget(SSRunBtn);
    return box;
}

// Has to run after the builders, since it uses the widgets they made, and once per window, since a
// second run would connect the handlers twice.
void TSldShow1::connectHandlers()
{
    connectGuarded(TSOpenBtn, &QToolButton::clicked, this, &TSldShow1::TSOpenBtnClick);
    connectGuarded(TSAddBtn, &QToolButton::clicked, this, &TSldShow1::TSAddBtnClick);
    connectGuarded(TSSaveBtn, &QToolButton::clicked, this, &TSldShow1::TSSaveBtnClick);
    // Both Save buttons, the one on the bar and the one in the panel, run the same handler.
    connectGuarded(SSSaveBtn, &QPushButton::clicked, this, &TSldShow1::TSSaveBtnClick);
    connectGuarded(TSDeleteBtn, &QToolButton::clicked, this, &TSldShow1::TSDeleteBtnClick);
    connectGuarded(TSEditBtn, &QToolButton::clicked, this, &TSldShow1::TSEditBtnClick);
    connectGuarded(TSHelpBtn, &QToolButton::clicked, this, &TSldShow1::TSHelpBtnClick);
    connectGuarded(SSNewBtn, &QPushButton::clicked, this, &TSldShow1::SSNewBtnClick);
    connectGuarded(SSStopBtn, &QPushButton::clicked, this, &TSldShow1::SSStopBtnClick);
    connectGuarded(SSRunBtn, &QPushButton::clicked, this, &TSldShow1::SSRunBtnClick);
    // This signal also comes when code changes the index, not just when the user chooses a show.
    connectGuarded(CMBSLS, &QComboBox::currentIndexChanged, this, &TSldShow1::CMBSLSChange);
    // activated() comes from the user's choice alone, so setting the default time in FormShow()
    // does not run this handler.
    connectGuarded(CMBTIME, &QComboBox::activated, this, &TSldShow1::CMBTIMEClick);
    // The same handler serves a single and a double click. A double click therefore runs it more
    // than once, and it must bear being repeated for the same item.
    connectGuarded(ListBox4, &QListWidget::itemClicked, this, &TSldShow1::ListBox4DblClick);
    connectGuarded(ListBox4, &QListWidget::itemDoubleClicked, this, &TSldShow1::ListBox4DblClick);
    connectGuarded(ColorPicker1, &platform::ui::ColourQuad::clicked, this,
                   &TSldShow1::ColorPicker1Click);
    // The strip changes just the hue of the colour field; a colour is taken when the field itself
    // is clicked.
    connect(HueStrip1, &platform::ui::HueStrip::hueChanged, ColorPicker1,
            &platform::ui::ColourQuad::setHue);
    // toggled() comes from the button switched off as well as from the one switched on. A change
    // from 2D to Cube thus calls both RD2DClick() and RDCUBEClick().
    connectGuarded(RD2D, &QRadioButton::toggled, this, &TSldShow1::RD2DClick);
    connectGuarded(RDCUBE, &QRadioButton::toggled, this, &TSldShow1::RDCUBEClick);
    connectGuarded(RDSPHERE, &QRadioButton::toggled, this, &TSldShow1::RDSPHEREClick);
    connectGuarded(RDTRIANGLE, &QRadioButton::toggled, this, &TSldShow1::RDTRIANGLEClick);
    connectGuarded(RDCYLNDR, &QRadioButton::toggled, this, &TSldShow1::RDCYLNDRClick);
    connectGuarded(RDPLANE, &QRadioButton::toggled, this, &TSldShow1::RDPLANEClick);
    connectGuarded(TreeView2, &QTreeWidget::itemClicked, this, &TSldShow1::TreeView2Click);
    connectGuarded(TreeView2, &QTreeWidget::itemDoubleClicked, this, &TSldShow1::TreeView2DblClick);
    connect(TreeView2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* newShow = menu.addAction(QStringLiteral("New Slide Show"));
        QAction* remove = menu.addAction(QStringLiteral("Delete File from Show"));
        // The signal gives the position in the viewport's coordinates, so the viewport has to map
        // it to the screen. exec() returns null when the menu is dismissed, which matches neither
        // action below.
        QAction* chosen = menu.exec(TreeView2->viewport()->mapToGlobal(at));
        // This lambda is joined by a plain connect(), so the two handlers are wrapped here one by
        // one, as the guarded connections do for the others.
        if (chosen == newShow)
            platform::ui::guarded(this, [this] { SSNewBtnClick(); });
        else if (chosen == remove)
            platform::ui::guarded(this, [this] { TSDeleteBtnClick(); });
    });
}

// ---------------------------------------------------------------- create, show, close

void TSldShow1::FormCreate()
{
    // These are bare file names. showFolderFile() adds the folder when FormShow() opens the
    // tables.
    CURRENT_SLIDESHOWHDRFILE = QString::fromLatin1(catalogue::kShowHeaderFile);
    CURRENT_SLIDESHOWFILE = QString::fromLatin1(catalogue::kSlideFile);
    CURRENT_SLIDESHOWAUDFILE = QString::fromLatin1(catalogue::kSoundFile);
    CURRENT_SLIDESHOW = QStringLiteral("New Slide Show");
    FRMSLS = CURRENT_SLIDESHOW;
    SAVESSPICT_FLG = SLIDESHOW_FLG = SLIDESHOW2_FLG = false;
    // The tables get their columns here, before FormShow() opens the files into them.
    catalogue::defineShowHeaderTable(ClientDataSet6);
    catalogue::defineSlideTable(ClientDataSet2);
    catalogue::defineSoundTable(ClientDataSet3);
    for (platform::TClientDataSet* t : {&ClientDataSet6, &ClientDataSet2, &ClientDataSet3})
        t->SetFiltered(true);
    // The flag is up while code, not the user, fills the list and picks its first row. It must
    // come down again on every way out, so no return belongs between the two assignments.
    SKIP_FLG = true;
    QStringList names;
    // The list takes its names from the filter manager, so it offers what the manager has under
    // Transition and not a list kept here.
    presentation::filters::TFilterManager::FillFiltersInCategory(QStringLiteral("Transition"),
                                                                 names);
    ListBox4->addItems(names);
    ListBox4->setCurrentRow(0);
    SKIP_FLG = false;
    Edit11->hide();
    LabelNewShow->hide();
}

QString TSldShow1::showFolderFile(const QString& name) const
{
    // The root folder and the delimiter are read at each call, so a change of them takes effect
    // the next time a table is opened.
    const catalogue::PathState& p = links_.state.paths;
    return catalogue::showFilePath(p.ROOTPATH, name, p.FILE_DELIM2);
}

void TSldShow1::OpenDataFile6(const QString& path)
{
    // Unlike the slide and sound tables, this one is opened without the list of encrypted files or
    // the encryption option, and it brings no notices to show.
    catalogue::openShowHeaderTable(ClientDataSet6, path);
}

void TSldShow1::OpenDataFile2(const QString& path)
{
    // The opener gets the catalogue's encrypted files and the option's present state, and returns
    // its messages as a list. They are shown after it has finished with the table.
    showNotices(catalogue::openSlideTable(ClientDataSet2, path, links_.catalogue.EncryptedFiles(),
                                          links_.state.options.ENCRPTDATA_FLG));
}

void TSldShow1::OpenDataFile3(const QString& path)
{
    showNotices(catalogue::openSoundTable(ClientDataSet3, path, links_.catalogue.EncryptedFiles(),
                                          links_.state.options.ENCRPTDATA_FLG));
}

void TSldShow1::showNotices(const QStringList& notices)
{
    // An empty list shows nothing, so callers can pass a result on unchecked. Several messages
    // share one dialog, one to a line.
    if (!notices.isEmpty())
        platform::ui::dialogs().notice(this, notices.join(QLatin1Char('\n')));
}

// The show icon ships with the program; the data folder gets its copy again when it lost it.
void TSldShow1::ensureShowIcon()
{
    // A failed copy of the icons costs a notice, not the window: FormShow() goes on to open the
    // tables. Errors of other kinds still pass to the caller.
    try {
        catalogue::placeDataIcons(links_.state.paths);
    } catch (const platform::Error& e) {
        showNotices({QString::fromUtf8(e.what())});
    }
}

void TSldShow1::FormShow()
{
    // The title is set before the tables are opened, since decrypting the files can take time.
    if (links_.state.options.ENCRPTDATA_FLG)
        setWindowTitle(QStringLiteral("Slide Show - Please wait to Decrypt Files."));
    // The window can be shown more than once; without clearing, the album names would be added
    // again each time.
    CMBALBUMS->clear();
    // The source of the names is an optional callable. Without it the box stays empty, and the
    // check below then selects nothing.
    if (links_.albumLists)
        CMBALBUMS->addItems(links_.albumLists());
    if (CMBALBUMS->count() > 0)
        CMBALBUMS->setCurrentIndex(0);
    // Must come before the icon is loaded, because the copy in the data folder may have to be put
    // back first.
    ensureShowIcon();
    icons_.show =
        ss::nodeIcon(catalogue::dataIconPath(links_.state.paths, QStringLiteral("SlideShow.png")));
    OpenDataFile2(showFolderFile(CURRENT_SLIDESHOWFILE));
    OpenDataFile3(showFolderFile(CURRENT_SLIDESHOWAUDFILE));
    OpenDataFile6(showFolderFile(CURRENT_SLIDESHOWHDRFILE));
    // The tree and the show box are filled after all three tables and the icons are ready, so that
    // they can draw on them.
    BldShowTree();
    FillShowCombo();
    CMBTIME->setCurrentIndex(ss::kDefaultTimeItem);
}

void TSldShow1::FormClose()
{
    // The preview may not exist. When it does, it is stopped before the tables are closed.
    if (preview_)
        preview_->stop();
    QStringList failures;
    for (platform::TClientDataSet* t : {&ClientDataSet6, &ClientDataSet2, &ClientDataSet3}) {
        // Each table has its own try, so one that fails to close does not keep the others open.
        // Tables that are not active are passed over.
        try {
            if (t->Active())
                t->Close();
        } catch (const std::exception& e) {
            failures << QString::fromUtf8(e.what());
        }
    }
    // The failures are shown together after the loop, so no dialog interrupts the closing of the
    // tables.
    showNotices(failures);
}
