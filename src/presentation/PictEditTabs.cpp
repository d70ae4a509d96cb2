// The photo editor's four drawing tabs: their controls and the wiring to the handlers.

#include "presentation/EditorWidgets.h"
#include "presentation/PictEdit.h"
#include "presentation/editor/ShapeTable.h"
#include "presentation/editor/TextBox.h"

#include "platform/ui/ToolButtons.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the pages for drawing, shapes, text and merging and ties their controls to the handlers.
// Each builder creates its controls under a new page, stores them in the editor's fields, lays
// them out and returns the page without connecting anything. connectDrawTools does the wiring
// afterwards and needs the fields of all four builders filled. Mouse events on the two pictures
// take another way, through a MouseRelay that filters the view's events and calls the press, move
// and release handlers.
QToolButton* iconButton(QWidget* parent, const char* name, const QIcon& icon, const char* hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(28, 28);
    b->setToolTip(QString::fromLatin1(hint));
    b->setAutoRaise(true);
    return b;
}

// Starts from iconButton and replaces its square size, as the on and off icons are wider than tool
// icons. An empty text leaves the icon alone on the button.
QToolButton* switchButton(QWidget* parent, const char* name, const char* text, const char* hint,
                          const std::array<QIcon, 2>& icons)
{
    auto* b = iconButton(parent, name, icons[0], hint);
    b->setIconSize(QSize(40, 20));
    if (*text) {
        b->setText(QString::fromLatin1(text));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    presentation::showSwitch(b, icons, false);
    // Measured last, since the hint depends on the text, style and icon size set above. The lower
    // bound of 48 by 28 keeps switches without text at a usable size.
    b->setFixedSize(b->sizeHint().expandedTo(QSize(48, 28)));
    return b;
}

QSlider* slider(QWidget* parent, const char* name, int min, int max, int value, const char* hint)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    // The range goes first because QSlider clamps its value to the current range: with the default
    // of 0 to 99, a start of 150 would end up as 99. Nothing is connected yet, so the start value
    // does not reach fields such as DRAWPEN_THK.
    s->setRange(min, max);
    s->setValue(value);
    if (*hint)
        s->setToolTip(QString::fromLatin1(hint));
    return s;
}

// Hands back the pointer with its own type, so a control can be created, named and stored in its
// field in one expression.
template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* label(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromLatin1(text), parent);
}

// Forwards the mouse events of a picture control to handlers that take control positions.
class MouseRelay : public QObject {
public:
    using Press = std::function<void(Qt::MouseButton, QPointF)>;
    using Move = std::function<void(QPointF)>;
    // The relay is a child of the view and is deleted with it, so the caller need not keep the
    // pointer. guardParent is just remembered, not owned.
    MouseRelay(QWidget* view, QWidget* guardParent, Press down, Move move, Press up)
        : QObject(view), guard_(guardParent), down_(std::move(down)), move_(std::move(move)),
          up_(std::move(up))
    {
        // Without tracking, moves arrive while a button is held, which is what the drag handlers
        // expect.
        view->setMouseTracking(false);
        view->installEventFilter(this);
    }

protected:
    // Watches the view's events without consuming them, so the view still handles them itself and
    // can report its own double clicks.
    bool eventFilter(QObject*, QEvent* e) override
    {
        const auto type = e->type();
        // The second press of a double click arrives as MouseButtonDblClick and is not forwarded,
        // so its release reaches up_ without a new down_ before it.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
            type != QEvent::MouseButtonRelease)
            return false;
        // The cast is valid because the test above let just the mouse event types through.
        const auto* m = static_cast<QMouseEvent*>(e);
        const QPointF pos = m->position();
        // Qt reports NoButton for a move, which is why the Move callback takes a position alone.
        const Qt::MouseButton button = m->button();
        platform::ui::guarded(guard_, [&] {
            if (type == QEvent::MouseButtonPress)
                down_(button, pos);
            else if (type == QEvent::MouseMove)
                move_(pos);
            else
                up_(button, pos);
        });
        return false;
    }

private:
    QWidget* guard_;
    Press down_;
    Move move_;
    Press up_;
};

} // namespace

// Needs TabControl4 and the icons in Image5 to exist. The arc controls are built here but stay out
// of sight until chooseTool picks ARC.
QWidget* TPictEdit1::buildDrawTab()
{
    auto* page = new QWidget(TabControl4);
    TDLine = iconButton(page, "TDLine", presentation::toolIcon("LINE"), "Line to Draw");
    TDRect = iconButton(page, "TDRect", presentation::toolIcon("RECTANGLE"), "");
    TDRndRect =
        iconButton(page, "TDRndRect", presentation::toolIcon("RNDRECTANGLE"), "Ellipse to Draw");
    TDEclipse = iconButton(page, "TDEclipse", presentation::toolIcon("ELLIPSE"), "Circle to Draw");
    TDArch = iconButton(page, "TDArch", presentation::toolIcon("ARC"), "Arc to Draw");
    TDDots = iconButton(page, "TDDots", presentation::toolIcon("POINT"), "Add Dot to Photo");
    TDOnOff = switchButton(page, "TDOnOff", "", "Activate Draw on Photo", Image5);

    // Starts at 1 so the pen keeps some width. TrackBar2Change stores the value as the Draw tab's
    // own pen width.
    TrackBar2 = slider(page, "TrackBar2", 1, 50, 2, "Adjust Pen Size");
    // The two arc angles, each running over a full circle; drawTool hands them to Canvas.arc
    // together.
    TrackBar3 = slider(page, "TrackBar3", 0, 360, 10, "");
    TrackBar4 = slider(page, "TrackBar4", 0, 360, 10, "");
    ArcEndLabel1 = label("360", page);
    ArcEndLabel2 = label("360", page);
    // Qt layouts give hidden widgets no room, so the two arc rows of the grid take no space for
    // the other tools.
    for (QWidget* w : {static_cast<QWidget*>(TrackBar3), static_cast<QWidget*>(TrackBar4),
                       static_cast<QWidget*>(ArcEndLabel1), static_cast<QWidget*>(ArcEndLabel2)})
        w->hide();
    // Has no handler: drawTool reads the tick at the release, so it can be changed up to that
    // moment.
    CHKFILL = named(new QCheckBox(QStringLiteral("Fill Rectangle or Circle"), page), "CHKFILL");
    CHKFILL->setToolTip(QStringLiteral("Fill Circle or Box with Pen Color"));
    // Starts from DRAW_COLOR, so panel and pen agree before the first change.
    ColorPanel1 = named(new presentation::ColourPanel(DRAW_COLOR, page), "ColorPanel1");

    auto* onOff = new QHBoxLayout;
    onOff->addWidget(TDOnOff);
    onOff->addStretch(1);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    for (QToolButton* b : {TDLine, TDRect, TDRndRect, TDEclipse, TDArch, TDDots})
        tools->addWidget(b);
    tools->addStretch(1);
    auto* pen = new QGridLayout;
    pen->addWidget(label("Adjust Pen or Brush Size", page), 0, 0, 1, 3);
    pen->addWidget(label("0", page), 1, 0);
    pen->addWidget(TrackBar2, 1, 1);
    pen->addWidget(label("50", page), 1, 2);
    pen->addWidget(TrackBar3, 2, 1);
    pen->addWidget(ArcEndLabel1, 2, 2);
    pen->addWidget(TrackBar4, 3, 1);
    pen->addWidget(ArcEndLabel2, 3, 2);
    auto* v = new QVBoxLayout(page);
    v->addLayout(onOff);
    v->addLayout(tools);
    v->addLayout(pen);
    v->addWidget(CHKFILL);
    v->addWidget(label("Select Pen Color:", page));
    v->addWidget(ColorPanel1);
    // Takes up the spare height, which keeps the controls together at the top.
    v->addStretch(1);
    return page;
}

// The list drives this page: a click on a row selects the shape and redraws Image7. The outline
// groups then follow LoadShapePath, which enables or disables them.
QWidget* TPictEdit1::buildShapesTab()
{
    auto* page = new QWidget(TabControl4);
    ListBox8 = named(new QListWidget(page), "ListBox8");
    ListBox8->addItems(presentation::editor::shapeNames());
    ListBox8->setToolTip(QStringLiteral("Select Shape to Add to Photo"));
    Image7 = named(new platform::ui::ImageView(page), "Image7");
    Image7->setWrapMode(platform::ui::WrapMode::Original);
    Image7->setFixedSize(90, 90);
    Image7->setStyleSheet(QStringLiteral("background: palette(base)"));
    // Qt does not paint a style sheet background on a plain QWidget subclass unless this attribute
    // is set.
    Image7->setAttribute(Qt::WA_StyledBackground);

    const auto group = [page](const char* name, const char* title) {
        return named(new QGroupBox(QString::fromLatin1(title), page), name);
    };
    // The parent matters: Qt makes radio buttons with the same parent exclusive, so the inner
    // pair, the outer pair and the three colour buttons each keep a tick of their own.
    const auto radio = [](QWidget* parent, const char* name, const char* text, bool ticked) {
        auto* r = named(new QRadioButton(QString::fromLatin1(text), parent), name);
        r->setChecked(ticked);
        return r;
    };
    GRPSHPINN = group("GRPSHPINN", " INN ");
    RDINN1 = radio(GRPSHPINN, "RDINN1", "+", true);
    // Of this pair shapeControls reads only the "x" button; "+" counts as chosen when "x" is not
    // ticked. The outer pair works the same way.
    RDINN2 = radio(GRPSHPINN, "RDINN2", "x", false);
    Edit2 = named(new QLineEdit(QStringLiteral("-2"), GRPSHPINN), "Edit2");
    GRPSHPOUT = group("GRPSHPOUT", " OUT ");
    RDOUT1 = radio(GRPSHPOUT, "RDOUT1", "+", true);
    RDOUT2 = radio(GRPSHPOUT, "RDOUT2", "x", false);
    Edit3 = named(new QLineEdit(QStringLiteral("4"), GRPSHPOUT), "Edit3");
    // Lays out both groups in one pass. The two tuples must have the same types, or the list would
    // not compile.
    for (auto [box, a, b, edit] : {std::tuple{GRPSHPINN, RDINN1, RDINN2, Edit2},
                                   std::tuple{GRPSHPOUT, RDOUT1, RDOUT2, Edit3}}) {
        edit->setFixedWidth(44);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(4, 2, 4, 2);
        h->addWidget(a);
        h->addWidget(b);
        h->addWidget(edit);
    }
    GRPSHAPE = group("GRPSHAPE", " Color ");
    GRPSHAPE->setToolTip(QStringLiteral("Add Fill to structure"));
    RDSHAPFILL = radio(GRPSHAPE, "RDSHAPFILL", "Fill", true);
    RDSHAPINN = radio(GRPSHAPE, "RDSHAPINN", "Inner", false);
    RDSHAPOUT = radio(GRPSHAPE, "RDSHAPOUT", "Outer", false);
    auto* colours = new QHBoxLayout(GRPSHAPE);
    colours->setContentsMargins(4, 2, 4, 2);
    for (QRadioButton* r : {RDSHAPFILL, RDSHAPINN, RDSHAPOUT})
        colours->addWidget(r);
    ColorPanel3 = named(new presentation::ColourPanel(0xFFFFFFFF, page), "ColorPanel3");
    // Separate from the Draw tab's pen slider and with a smaller range; TrackBar5Change keeps its
    // value in DRWSHPPEN_THK.
    TrackBar5 = slider(page, "TrackBar5", 1, 20, 2, "");
    TDrwOnOffBtn = switchButton(page, "TDrwOnOffBtn", "", "Activate add shape to Photo", Image5);

    auto* top = new QHBoxLayout;
    top->addWidget(Image7, 0, Qt::AlignTop);
    auto* groups = new QVBoxLayout;
    groups->addWidget(GRPSHPINN);
    groups->addWidget(GRPSHPOUT);
    top->addLayout(groups, 1);
    auto* pen = new QHBoxLayout;
    pen->addWidget(label("Pen:", page));
    pen->addWidget(TrackBar5, 1);
    pen->addWidget(TDrwOnOffBtn);
    auto* v = new QVBoxLayout(page);
    v->addWidget(ListBox8, 1);
    v->addLayout(top);
    v->addWidget(GRPSHAPE);
    v->addWidget(ColorPanel3);
    v->addLayout(pen);
    return page;
}

// Apart from the switch, nothing on this page is connected. Font, size and styles are read at the
// press, the colour at the release, and the text at both: first to measure the box, then to draw.
QWidget* TPictEdit1::buildTextTab()
{
    auto* page = new QWidget(TabControl4);
    Memo1 = named(new QPlainTextEdit(page), "Memo1");
    Memo1->setToolTip(QStringLiteral("Enter Text to Add to Photo"));
    ListBox9 = named(new QListWidget(page), "ListBox9");
    ListBox9->addItems(presentation::editor::textFontNames());
    // Selects a row from the start, so a press finds a current family without the user choosing
    // one.
    ListBox9->setCurrentRow(0);
    ListBox9->setToolTip(QStringLiteral("Select Font to Add to Photo"));
    ListBox10 = named(new QListWidget(page), "ListBox10");
    ListBox10->addItems(presentation::editor::textFontSizes());
    // If "12" were not in the list, indexOf would give -1 and no row would be selected;
    // Image1MouseDown then falls back to 12 by itself. The cast is there because setCurrentRow
    // takes an int.
    ListBox10->setCurrentRow(
        static_cast<int>(presentation::editor::textFontSizes().indexOf(QStringLiteral("12"))));
    ListBox10->setToolTip(QStringLiteral("Set Size of Font"));
    ListBox10->setFixedWidth(52);
    CHKFONTBOLD = named(new QCheckBox(QStringLiteral("Bold"), page), "CHKFONTBOLD");
    CHKFONTITALIC = named(new QCheckBox(QStringLiteral("Italic"), page), "CHKFONTITALIC");
    CHKFONTUNDRL = named(new QCheckBox(QStringLiteral("UnderLine"), page), "CHKFONTUNDRL");
    CHKFONTSTRKE = named(new QCheckBox(QStringLiteral("Strike"), page), "CHKFONTSTRKE");
    ColorPanel2 = named(new presentation::ColourPanel(0xFFFFFFFF, page), "ColorPanel2");
    TDrwOnOffBtn2 = switchButton(page, "TDrwOnOffBtn2", "", "Activate Add Text to Photo", Image5);

    auto* lists = new QHBoxLayout;
    lists->addWidget(ListBox9, 1);
    lists->addWidget(ListBox10);
    auto* styles = new QGridLayout;
    styles->addWidget(CHKFONTBOLD, 0, 0);
    styles->addWidget(CHKFONTITALIC, 0, 1);
    styles->addWidget(CHKFONTUNDRL, 1, 0);
    styles->addWidget(CHKFONTSTRKE, 1, 1);
    auto* onOff = new QHBoxLayout;
    onOff->addWidget(TDrwOnOffBtn2);
    onOff->addStretch(1);
    auto* v = new QVBoxLayout(page);
    v->addWidget(Memo1, 1);
    // Text and lists share the spare height one to two.
    v->addLayout(lists, 2);
    v->addLayout(styles);
    v->addLayout(onOff);
    v->addWidget(label("Select Font Color:", page));
    v->addWidget(ColorPanel2);
    return page;
}

// Sets up two views of the merge picture: Image9 as a small fitted one and Image8 as the one to
// mark areas on, inside a scroll area.
QWidget* TPictEdit1::buildMergeTab()
{
    auto* page = new QWidget(TabControl4);
    TDMergeOpnBtn = named(new QToolButton(page), "TDMergeOpnBtn");
    TDMergeOpnBtn->setText(QStringLiteral("Open"));
    TDMergeOpnBtn->setToolTip(QStringLiteral("Open Photo to Merge with current Photo"));
    Image9 = named(new platform::ui::ImageView(page), "Image9");
    Image9->setWrapMode(platform::ui::WrapMode::Fit);
    Image9->setMaximumSize(285, 155);
    Image9->setMinimumSize(100, 155);
    TDrwOnOffBtn3 = switchButton(page, "TDrwOnOffBtn3", "Draw",
                                 "Activate Area on Photo to Select for Merge", Image5);
    TDMergeBtn = switchButton(page, "TDMergeBtn", "Merge", "Activate Merge with Photo", Image5);
    ScrollBox1 = named(new QScrollArea(page), "ScrollBox1");
    Image8 = named(new platform::ui::ImageView(ScrollBox1), "Image8");
    // The picture fills the control whatever its size, so fitImage8 can zoom simply by resizing
    // Image8.
    Image8->setWrapMode(platform::ui::WrapMode::Stretch);
    ScrollBox1->setWidget(Image8);
    // Otherwise the scroll area would try to manage the size of Image8 itself, while here
    // fitImage8 decides it and scroll bars cover the rest.
    ScrollBox1->setWidgetResizable(false);
    // Built on Image8, so the outline lies above the view and does not enter the picture's pixels.
    band8_ = new presentation::BandOverlay(Image8);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TDrwOnOffBtn3);
    buttons->addWidget(TDMergeBtn);
    buttons->addStretch(1);
    auto* v = new QVBoxLayout(page);
    v->addWidget(TDMergeOpnBtn);
    v->addLayout(buttons);
    v->addWidget(Image9);
    v->addWidget(ScrollBox1, 1);
    return page;
}

// Run this once, after the four builders: the tables copy the pointers as they are now, and a
// second run would make the handlers fire twice. Image1 comes from none of the builders and must
// exist as well.
void TPictEdit1::connectDrawTools()
{
    using platform::ui::connectGuarded;
    using T = TPictEdit1;
    // Pairs each button with a member function without arguments. A new tool button needs a line
    // here besides its creation in a builder.
    const std::pair<QToolButton*, void (T::*)()> buttons[] = {
        {TDLine, &T::TDLineClick},
        {TDRect, &T::TDRectClick},
        {TDRndRect, &T::TDRndRectClick},
        {TDEclipse, &T::TDEclipseClick},
        {TDArch, &T::TDArchClick},
        {TDDots, &T::TDDotsClick},
        {TDOnOff, &T::TDOnOffClick},
        {TDrwOnOffBtn, &T::TDrwOnOffBtnClick},
        {TDrwOnOffBtn2, &T::TDrwOnOffBtn2Click},
        {TDrwOnOffBtn3, &T::TDrwOnOffBtn3Click},
        {TDMergeBtn, &T::TDMergeBtnClick},
        {TDMergeOpnBtn, &T::TDMergeOpnBtnClick},
    };
    for (const auto& [b, handler] : buttons)
        connectGuarded(b, &QToolButton::clicked, this, handler);
    const std::pair<QSlider*, void (T::*)()> sliders[] = {
        {TrackBar2, &T::TrackBar2Change},
        {TrackBar3, &T::TrackBar3Change},
        {TrackBar4, &T::TrackBar4Change},
        {TrackBar5, &T::TrackBar5Change},
    };
    // valueChanged also fires when code moves a slider, so a later setValue would run the handler
    // too.
    for (const auto& [s, handler] : sliders)
        connectGuarded(s, &QSlider::valueChanged, this, handler);
    // ColorPanel2 is missing on purpose from these connections, as drawTool asks it for the text
    // colour when drawing.
    connectGuarded(ColorPanel1, &presentation::ColourPanel::colorChanged, this,
                   &T::ColorPanel1Change);
    connectGuarded(ColorPanel3, &presentation::ColourPanel::colorChanged, this,
                   &T::ColorPanel3Change);
    // clicked answers to the user alone; toggled would also fire for the button that loses its
    // tick when another is chosen.
    connectGuarded(RDSHAPFILL, &QRadioButton::clicked, this, &T::RDSHAPFILLClick);
    connectGuarded(RDSHAPINN, &QRadioButton::clicked, this, &T::RDSHAPINNClick);
    connectGuarded(RDSHAPOUT, &QRadioButton::clicked, this, &T::RDSHAPOUTClick);
    // itemClicked comes even when the same row is clicked again, so the preview can be refreshed
    // that way. The handler wants a row number, hence the lambda with its own guarded call.
    connect(ListBox8, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        platform::ui::guarded(this, [&] { ListBox8ItemClick(ListBox8->row(item)); });
    });
    connectGuarded(Image8, &platform::ui::ImageView::doubleClicked, this, &T::Image8DblClick);
    connectGuarded(Image9, &platform::ui::ImageView::doubleClicked, this, &T::Image9DblClick);
    new MouseRelay(
        Image1, this, [this](Qt::MouseButton b, QPointF p) { Image1MouseDown(b, p); },
        [this](QPointF p) { Image1MouseMove(p); },
        [this](Qt::MouseButton b, QPointF p) { Image1MouseUp(b, p); });
    // Image8 gets its own relay and its own handlers, which work with separate fields for flag,
    // points and box, so marking an area does not disturb a drag's data on Image1.
    new MouseRelay(
        Image8, this, [this](Qt::MouseButton b, QPointF p) { Image8MouseDown(b, p); },
        [this](QPointF p) { Image8MouseMove(p); },
        [this](Qt::MouseButton b, QPointF p) { Image8MouseUp(b, p); });
}
