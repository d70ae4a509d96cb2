/*
 * Builds the tab's widgets and wires them to their handlers. The constructor lays a tool bar over
 * a body split into two halves: package trees on the left, the batch list with its HTML settings
 * on the right. The build functions return a container for the layout and, as they go, fill the
 * member pointers that the rest of the class works through. connectHandlers therefore has to run
 * after them, as it uses those pointers. Two small event filters supply the double-click and focus
 * events for which the code has no signal to connect.
 */
#include "sharing/DistributeTab.h"

#include "platform/image/ThumbnailLoader.h"
#include "platform/os/OpenExternal.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolButtons.h"
#include "platform/ui/Window.h"
#include "sharing/distribute/HtmlPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sharing {

namespace {

// Runs a handler on a double-click into a line edit, which has no signal of its own for it.
class DoubleClickWatch : public QObject {
public:
    // The watched widget is also the QObject parent, so the filter is deleted together with it.
    // That is why callers can create one with new and keep no pointer.
    DoubleClickWatch(QWidget* watched, std::function<void()> onDoubleClick)
        : QObject(watched), onDoubleClick_(std::move(onDoubleClick))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true swallows the double-click, so the line edit does not go on to its own
        // reaction, selecting the word under the cursor. Other events pass through to the base
        // class.
        if (event->type() == QEvent::MouseButtonDblClick) {
            platform::ui::guarded(qobject_cast<QWidget*>(watched), onDoubleClick_);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onDoubleClick_;
};

// Runs a handler when a control takes the focus (the control's Enter).
class FocusWatch : public QObject {
public:
    // Owned by the watched control in the same way as DoubleClickWatch, so it needs no delete.
    FocusWatch(QWidget* watched, std::function<void()> onEnter)
        : QObject(watched), onEnter_(std::move(onEnter))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The handler runs first and the event then continues to the control, which still needs it
        // to draw its focus state. Swallowing it here, as the double-click filter does, would
        // break that. Qt also sends FocusIn when the window is reactivated or a popup closes, so a
        // handler must tolerate repeated calls.
        if (event->type() == QEvent::FocusIn)
            platform::ui::guarded(qobject_cast<QWidget*>(watched), onEnter_);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onEnter_;
};

// Each entry carries its colour twice: as a 14 by 14 swatch for the eye and as a packed ARGB
// number in the item data. The combo belongs to parent.
QComboBox* colourCombo(QWidget* parent, const QString& name, const QString& initial)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (const QString& n : distribute::colourNames()) {
        const QColor colour = QColor::fromString(n.toLower());
        QPixmap swatch(14, 14);
        swatch.fill(colour);
        // Stored as unsigned because the alpha byte sits on top: opaque white is 0xFFFFFFFF and
        // opaque black 0xFF000000, which would both turn negative in a 32-bit int. Code reading
        // the data back should ask for uint as well.
        c->addItem(QIcon(swatch), n, QVariant::fromValue<uint>(colour.rgba()));
    }
    // Has to follow the loop, since a combo that is not editable can only select an entry it
    // already holds. If no entry matches initial, the first one stays selected.
    c->setCurrentText(initial);
    return c;
}

// Hands back the same pointer with its concrete type, so a widget can be created, named and
// assigned to its member in one expression.
template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

// The tables and services are held by reference and not owned, so they must outlive the tab.
// SlideShowTables and PhotoIconsOption are left empty here; they have to be set before anything
// calls them, because calling an empty std::function throws.
DistributeTab::DistributeTab(catalogue::SharedState& state, catalogue::MainServices& main,
                             platform::TClientDataSet& items, platform::TClientDataSet& headers,
                             catalogue::copies::CopyTables& copies, QWidget* parent)
    : QWidget(parent), state_(state), main_(main), items_(items), headers_(headers), copies_(copies)
{
    using platform::ui::toolButton;
    ToolBar4 = new QToolBar(this);
    CMBALBUMS3 = platform::ui::toolCombo(ToolBar4, "CMBALBUMS3", QString(), 160);
    TDAdAlbBtn = toolButton(ToolBar4, "TDAdAlbBtn", "Add Album");
    CMBSLS3 = platform::ui::toolCombo(ToolBar4, "CMBSLS3", QString(), 160);
    TDAdSlSBtn = toolButton(ToolBar4, "TDAdSlSBtn", "Add Show");
    TDCretBtn = toolButton(ToolBar4, "TDCretBtn", "Create Package");
    TDSendBtn = toolButton(ToolBar4, "TDSendBtn", "Send");
    TDDeltBtn = toolButton(ToolBar4, "TDDeltBtn", "Delete Package");
    ToolBar4->addSeparator();
    TDOpenBtn = toolButton(ToolBar4, "TDOpenBtn", "Open", "Select Photos for Batch Process");
    Label7 = named(new QLabel(ToolBar4), "Label7");
    ToolBar4->addWidget(Label7);
    TDHelpBtn = toolButton(ToolBar4, "TDHelpBtn", "Help");

    // Must exist before connectHandlers, which connects its thumbnailReady signal.
    thumbs_ = new platform::image::ThumbnailLoader(this, 8 * 1024 * 1024);
    // Created ahead of the two build calls below because they use it as the parent of their
    // containers.
    Body = new QWidget(this);
    auto* h = new QHBoxLayout(Body);
    // Equal stretch factors give both halves the same share of any spare width.
    h->addWidget(buildPackageArea(), 1);
    h->addWidget(buildBatchArea(), 1);
    auto* v = platform::ui::columnLayout(this);
    v->addWidget(ToolBar4);
    v->addWidget(Body, 1);
    // OpenExternal and Now get working defaults here, so a replacement must be assigned after
    // construction or it would be overwritten.
    OpenExternal = [](const QString& target, QString* error) {
        return platform::os::openExternal(target, error);
    };
    Now = [] { return QDateTime::currentDateTime(); };
    connectHandlers();
}

// The widgets are children of the tab and go with the QWidget base. The referenced tables and
// services are left alone.
DistributeTab::~DistributeTab() = default;

// Fills a grid three columns wide. Only the row with the target location uses the columns
// separately; the others span all three.
QWidget* DistributeTab::buildBatchArea()
{
    auto* w = new QWidget(Body);
    auto* g = new QGridLayout(w);
    RDBTMODE = named(new QGroupBox(QStringLiteral(" Mode "), w), "RDBTMODE");
    // The three buttons share RDBTMODE as parent, and Qt keeps radio buttons with a common parent
    // mutually exclusive. A mode button added under another parent would drop out of that.
    RDBTCOPY = named(new QRadioButton(QStringLiteral("Copy"), RDBTMODE), "RDBTCOPY");
    RDBTDELT = named(new QRadioButton(QStringLiteral("Delete"), RDBTMODE), "RDBTDELT");
    RDBTHTML = named(new QRadioButton(QStringLiteral("HTML"), RDBTMODE), "RDBTHTML");
    // setChecked does not emit clicked, so no mode handler runs for this initial choice. The
    // starting look of the tab therefore has to be set up by hand to fit Copy, such as the HTML
    // panel being hidden.
    RDBTCOPY->setChecked(true);
    auto* modes = new QHBoxLayout(RDBTMODE);
    for (auto* b : {RDBTCOPY, RDBTDELT, RDBTHTML})
        modes->addWidget(b);
    ListBox2 = named(new QListWidget(w), "ListBox2");
    ListBox2->setMinimumSize(465, 200);
    ListBox2->setIconSize(QSize(56, 56));
    ListBox2->setWordWrap(true);
    // Lets the view measure one item and reuse the result, which keeps long lists quick. It relies
    // on the entries all having the same size.
    ListBox2->setUniformItemSizes(true);
    Image5 = named(new platform::ui::ImageView(w), "Image5");
    Image5->setMinimumSize(313, 151);
    Label3a = named(new QLabel(QStringLiteral("."), w), "Label3a");
    Label3a->setWordWrap(true);
    Label6 = named(new QLabel(QStringLiteral("Save Files to Location:"), w), "Label6");
    Edit20 = named(new QLineEdit(w), "Edit20");
    Edit20->setToolTip(QStringLiteral("Double-click to choose"));
    BTOKBtn = named(new QPushButton(QStringLiteral("OK"), w), "BTOKBtn");
    g->addWidget(RDBTMODE, 0, 0, 1, 3);
    g->addWidget(ListBox2, 1, 0, 1, 3);
    g->addWidget(Label6, 2, 0);
    g->addWidget(Edit20, 2, 1);
    g->addWidget(BTOKBtn, 2, 2);
    g->addWidget(Label3a, 3, 0, 1, 3);
    g->addWidget(Image5, 4, 0, 1, 3);
    g->addWidget(buildHtmlPanel(), 5, 0, 1, 3);
    // The list and the picture take up spare height two to one: of 90 extra pixels, about 60 go to
    // the list and 30 to the picture.
    g->setRowStretch(1, 2);
    g->setRowStretch(4, 1);
    return w;
}

// Builds the settings used by the HTML mode. Both the panel and its child controls are reachable
// through members, so the returned pointer serves only to place it in the grid.
QWidget* DistributeTab::buildHtmlPanel()
{
    Panel7 = named(new QWidget(Body), "Panel7");
    auto* f = new QFormLayout(Panel7);
    Edit24 = named(new QLineEdit(Panel7), "Edit24");
    // Height and width are copied from the shared state once, when the panel is built. A later
    // change to that state does not reach these edits through this code.
    Edit22 = named(new QLineEdit(state_.html.HPHEIGHT, Panel7), "Edit22");
    Edit23 = named(new QLineEdit(state_.html.HPWIDTH, Panel7), "Edit23");
    CHKASPECTRATIO =
        named(new QCheckBox(QStringLiteral("Maintain Picture Aspect Ratio (Height/Width)"), Panel7),
              "CHKASPECTRATIO");
    CHKASPECTRATIO->setChecked(true);
    CMBCLRB = colourCombo(Panel7, "CMBCLRB", QStringLiteral("White"));
    CMBCLRT = colourCombo(Panel7, "CMBCLRT", QStringLiteral("Black"));
    RDUSEGROUP =
        named(new QGroupBox(QStringLiteral(" Create HTML Pages for Local or Web Use "), Panel7),
              "RDUSEGROUP");
    // A group box of their own keeps these two exclusive between themselves and independent of the
    // mode buttons.
    RDUSE1 = named(new QRadioButton(QStringLiteral("Use HTML Pages on Local Computer"), RDUSEGROUP),
                   "RDUSE1");
    RDUSE2 =
        named(new QRadioButton(QStringLiteral("Use HTML Pages on the Web"), RDUSEGROUP), "RDUSE2");
    RDUSE1->setChecked(true);
    auto* uses = new QVBoxLayout(RDUSEGROUP);
    uses->addWidget(RDUSE1);
    uses->addWidget(RDUSE2);
    CHKZIP = named(new QCheckBox(QStringLiteral("Create Zip File using Title as Name"), Panel7),
                   "CHKZIP");
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(QStringLiteral("Height:"), Panel7));
    size->addWidget(Edit22);
    size->addWidget(new QLabel(QStringLiteral("Width:"), Panel7));
    size->addWidget(Edit23);
    auto* colours = new QHBoxLayout;
    colours->addWidget(new QLabel(QStringLiteral("BackGround"), Panel7));
    colours->addWidget(CMBCLRB);
    colours->addWidget(new QLabel(QStringLiteral("Text Color"), Panel7));
    colours->addWidget(CMBCLRT);
    f->addRow(QStringLiteral("Title:"), Edit24);
    f->addRow(size);
    f->addRow(CHKASPECTRATIO);
    f->addRow(colours);
    f->addRow(RDUSEGROUP);
    f->addRow(CHKZIP);
    // Matches Copy as the starting mode. A hidden widget takes no room in the layout, so its grid
    // row collapses until it is shown.
    Panel7->hide();
    return Panel7;
}

// Serves both package trees. The pointers come in as references to members, so the call itself
// assigns them. An empty suffix gives TreeView1, Image2 and DTAddBtn; the suffix "2" gives
// TreeView2, Image3 and DTAddBtn2. Any other non-empty suffix would still name the tree TreeView2,
// so a third tree needs more than a new suffix.
QWidget* DistributeTab::buildTreeArea(QTreeWidget*& tree, QPushButton*& add, QPushButton*& del,
                                      QPushButton*& clear, platform::ui::ImageView*& image,
                                      const QString& suffix)
{
    auto* w = new QWidget(Body);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    tree = named(new QTreeWidget(w), (suffix.isEmpty() ? "TreeView1" : "TreeView2"));
    tree->setHeaderHidden(true);
    // Several entries can be selected at once with Ctrl or Shift, so code acting on the selection
    // must expect more than one.
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setIconSize(QSize(24, 24));
    tree->setIndentation(20);
    add = named(new QPushButton(QStringLiteral("Add"), w), "DTAddBtn" + suffix);
    del = named(new QPushButton(QStringLiteral("Delete"), w), "DTDeltBtn" + suffix);
    clear = named(new QPushButton(QStringLiteral("Clear"), w), "DTClearBtn" + suffix);
    image = named(new platform::ui::ImageView(w), (suffix.isEmpty() ? "Image2" : "Image3"));
    image->setFixedSize(75, 65);
    image->hide();
    // The tree spans rows 0 to 4 while the buttons and picture fill only 0 to 3. The empty row 4
    // gets the stretch, which keeps the buttons packed at the top.
    g->addWidget(tree, 0, 0, 5, 1);
    g->addWidget(add, 0, 1);
    g->addWidget(del, 1, 1);
    g->addWidget(clear, 2, 1);
    g->addWidget(image, 3, 1);
    g->setRowStretch(4, 1);
    g->setColumnStretch(0, 1);
    return w;
}

// Stacks two like sections, created packages above received ones, each a row with a combo and an
// Open button over a tree. Only the trees have a stretch factor, and it is equal, so they share
// the spare height.
QWidget* DistributeTab::buildPackageArea()
{
    auto* w = new QWidget(Body);
    auto* v = new QVBoxLayout(w);
    Label33 = named(new QLabel(QStringLiteral("Creare Package to Send"), w), "Label33");
    CMBSNDPKG = named(new QComboBox(w), "CMBSNDPKG");
    DTOpnExpBtn = named(new QToolButton(w), "DTOpnExpBtn");
    DTOpnExpBtn->setText(QStringLiteral("Open"));
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(Label33);
    sendRow->addWidget(CMBSNDPKG, 1);
    sendRow->addWidget(DTOpnExpBtn);
    v->addLayout(sendRow);
    v->addWidget(buildTreeArea(TreeView1, DTAddBtn, DTDeltBtn, DTClearBtn, Image2, QString()), 1);
    Label32 = named(new QLabel(QStringLiteral("Packages Received by EMail"), w), "Label32");
    CMBIMPORTS = named(new QComboBox(w), "CMBIMPORTS");
    DTOpnImpBtn = named(new QToolButton(w), "DTOpnImpBtn");
    DTOpnImpBtn->setText(QStringLiteral("Open"));
    auto* importRow = new QHBoxLayout;
    importRow->addWidget(Label32);
    importRow->addWidget(CMBIMPORTS, 1);
    importRow->addWidget(DTOpnImpBtn);
    v->addLayout(importRow);
    v->addWidget(
        buildTreeArea(TreeView2, DTAddBtn2, DTDeltBtn2, DTClearBtn2, Image3, QStringLiteral("2")),
        1);
    return w;
}

// Meant to run once, at the end of construction: a second run would install further event filters
// on top of the first ones, and their handlers would run twice per event.
void DistributeTab::connectHandlers()
{
    using platform::ui::connectGuarded;
    connectGuarded(TDHelpBtn, &QToolButton::clicked, this, &DistributeTab::TDHelpBtnClick);
    // clicked is used rather than toggled, so a handler runs for the button the user presses and
    // not also for the one that loses its check mark.
    connectGuarded(RDBTCOPY, &QRadioButton::clicked, this, &DistributeTab::RDBTCOPYClick);
    connectGuarded(RDBTDELT, &QRadioButton::clicked, this, &DistributeTab::RDBTDELTClick);
    connectGuarded(RDBTHTML, &QRadioButton::clicked, this, &DistributeTab::RDBTHTMLClick);
    connectGuarded(TDOpenBtn, &QToolButton::clicked, this, &DistributeTab::TDOpenBtnClick);
    connectGuarded(ListBox2, &QListWidget::itemClicked, this, &DistributeTab::ListBox2Click);
    connectGuarded(BTOKBtn, &QPushButton::clicked, this, &DistributeTab::BTOKBtnClick);
    new DoubleClickWatch(Edit20, [this] { Edit20DblClick(); });
    connectGuarded(TDAdAlbBtn, &QToolButton::clicked, this, &DistributeTab::TDAdAlbBtnClick);
    connectGuarded(TDAdSlSBtn, &QToolButton::clicked, this, &DistributeTab::TDAdSlSBtnClick);
    connectGuarded(TDCretBtn, &QToolButton::clicked, this, &DistributeTab::TDCretBtnClick);
    connectGuarded(TDSendBtn, &QToolButton::clicked, this, &DistributeTab::TDSendBtnClick);
    connectGuarded(TDDeltBtn, &QToolButton::clicked, this, &DistributeTab::TDDeltBtnClick);
    connectGuarded(TreeView1, &QTreeWidget::itemDoubleClicked, this,
                   &DistributeTab::TreeView1DblClick);
    connectGuarded(TreeView2, &QTreeWidget::itemDoubleClicked, this,
                   &DistributeTab::TreeView2DblClick);
    connectGuarded(DTAddBtn, &QPushButton::clicked, this, &DistributeTab::DTAddBtnClick);
    connectGuarded(DTDeltBtn, &QPushButton::clicked, this, &DistributeTab::DTDeltBtnClick);
    connectGuarded(DTClearBtn, &QPushButton::clicked, this, &DistributeTab::DTClearBtnClick);
    connectGuarded(DTAddBtn2, &QPushButton::clicked, this, &DistributeTab::DTAddBtn2Click);
    connectGuarded(DTDeltBtn2, &QPushButton::clicked, this, &DistributeTab::DTDeltBtn2Click);
    connectGuarded(DTClearBtn2, &QPushButton::clicked, this, &DistributeTab::DTClearBtn2Click);
    connectGuarded(DTOpnExpBtn, &QToolButton::clicked, this, &DistributeTab::DTOpnExpBtnClick);
    connectGuarded(DTOpnImpBtn, &QToolButton::clicked, this, &DistributeTab::DTOpnImpBtnClick);
    // The combos have no signal for gaining focus, hence the filters. Each belongs to its combo,
    // so the captured this is used only while that child of the tab exists.
    new FocusWatch(CMBSNDPKG, [this] { CMBSNDPKGEnter(); });
    new FocusWatch(CMBIMPORTS, [this] { CMBIMPORTSEnter(); });
    connect(thumbs_, &platform::image::ThumbnailLoader::thumbnailReady, this,
            &DistributeTab::thumbnailReady);
}

void DistributeTab::TDHelpBtnClick()
{
    main_.ShowHelp();
}

} // namespace sharing
