/*
 * Builds the options page in code and ties its controls to the shared state. The constructor lays
 * out the pages with their starting values and connects the handlers last. Paths, several flags
 * and two counters reach the state as soon as they change, the network name and sender address
 * wait for Save, and a further group of values travels as one OptionControls through controlValues
 * and showControlValues. Tile colours pass through PICKCOLOR: clicking a row loads it, the sliders
 * preview a colour in ColorBox1, and releasing a slider or clicking the box stores that colour for
 * the selected row.
 */
#include "catalogue/OptionsTab.h"

#include "catalogue/tables/Paths.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/Window.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace catalogue {

using platform::ui::connectGuarded;

// A name's position here becomes STYLE_INDEX and is the number passed to ApplyStyle, so inserting
// or reordering names changes which style a number means. The list is built on first use and the
// reference stays valid afterwards.
const QStringList& styleNames()
{
    static const QStringList names = {"Air",
                                      "Amakrits",
                                      "AquaGraphite",
                                      "Blend",
                                      "CoralCrystal",
                                      "CoralDark",
                                      "Dark",
                                      "Diamond",
                                      "EmeraldCrystal",
                                      "EmeraldDark",
                                      "Blue",
                                      "Modern",
                                      "ModernDark",
                                      "GoldenGraphite",
                                      "iOS",
                                      "iOSNative",
                                      "Jet",
                                      "Light",
                                      "Mac",
                                      "MacBlue",
                                      "Radiant",
                                      "RubyGraphite",
                                      "Sterling",
                                      "Vapor",
                                      "Transparent",
                                      "SlateGray",
                                      "Purple",
                                      "Green",
                                      "PuertoRico",
                                      "WedgewoodLight",
                                      "Calypso",
                                      "Stellar"};
    return names;
}

// The order must match the cases of kindColour: row 1, "Document File Color", goes with case 1,
// TEXTFILE_CLR. The size of this list is also the upper bound for the index checks in
// ShowKindColour and StoreKindColour.
const QStringList& kindColourRows()
{
    static const QStringList rows = {
        "Image File Color", "Document File Color", "Video File Color", "Music File Color",
        "Sound File Color", "Database File Color", "Folder Color"};
    return rows;
}

// The base class handles the event first, so the field's usual selection on a double click is kept
// and the signal follows it.
void DblClickLineEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

ColorBox::ColorBox(QWidget* parent) : QPushButton(parent)
{
    setFixedSize(64, 32);
    setColor(0xFF000000);
    // Connected in the constructor, so it runs before any clicked handler added from outside.
    // OptionsTab relies on this: its ColorBox1Click then finds the newly chosen colour already in
    // the box.
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor c =
            QColorDialog::getColor(QColor::fromRgba(argb_), this, QStringLiteral("Select Color"),
                                   QColorDialog::ShowAlphaChannel);
        // A cancelled dialog returns an invalid colour, and the box keeps the one it had.
        if (c.isValid())
            setColor(c.rgba());
    });
}

// Keeps the number and the painted background together, so change the colour only through here.
// HexArgb writes the alpha first: 0xFF000000 becomes "#ff000000", opaque black.
void ColorBox::setColor(quint32 argb)
{
    argb_ = argb;
    setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #888;")
                      .arg(QColor::fromRgba(argb).name(QColor::HexArgb)));
}

static QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// The range is set before the value because a new spin box allows only 0 to 99 and would cut a
// larger starting value down to 99.
static QSpinBox* spin(const QString& name, int lo, int hi, int value, const QString& hint,
                      QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setToolTip(hint);
    return s;
}

OptionsTab::OptionsTab(SharedState& state, MainServices& main, QWidget* parent)
    : QWidget(parent), state_(state), main_(main)
{
    auto* bar = new QToolBar(this);
    OSaveBtn = new QToolButton(bar);
    OSaveBtn->setText("Save");
    OSaveBtn->setToolTip("Save Options");
    OHelpBtn = new QToolButton(bar);
    OHelpBtn->setText("Help");
    OHelpBtn->setToolTip("Help with Options");
    OQuitBtn = new QToolButton(bar);
    OQuitBtn->setText("Quit");
    bar->addWidget(OSaveBtn);
    bar->addWidget(OHelpBtn);
    // An expanding blank widget takes the free width and pushes Quit to the right end of the bar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    bar->addWidget(OQuitBtn);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->addItems(styleNames());
    ListBox1->setMaximumWidth(200);
    ListBox1->setToolTip("User Interface Styles");

    TabControl2 = new QTabWidget(this);
    TabItem6 = buildGeneralPage();
    TabItem7 = buildEmailPage();
    TabItem8 = new QWidget(this);
    TabItem8->setObjectName("TabItem8");
    TabControl2->addTab(TabItem6, "General Options");
    TabControl2->addTab(TabItem7, "EMail Options");
    TabControl2->addTab(TabItem8, "Backup / Restore");

    auto* body = new QHBoxLayout;
    body->addWidget(ListBox1);
    body->addWidget(TabControl2, 1);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(bar);
    v->addLayout(body, 1);

    for (QObject* o : {static_cast<QObject*>(OSaveBtn), static_cast<QObject*>(OHelpBtn),
                       static_cast<QObject*>(OQuitBtn)})
        o->setObjectName(o == OSaveBtn ? "OSaveBtn" : o == OHelpBtn ? "OHelpBtn" : "OQuitBtn");
    // Has to stay last. Giving ALBCOUNT its starting value of 1 with its handler already connected
    // would write 1 over the shared album counter, and the other handlers that fire on changes
    // made in code would do the same to their fields.
    connectHandlers();
}

QWidget* OptionsTab::buildGeneralPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("TabItem6");
    auto* grid = new QGridLayout(page);

    Edit1 = new DblClickLineEdit(page);
    Edit1->setObjectName("Edit1");
    Edit1->setToolTip("Select Startup Folder - Double Click to Locate Folder.");
    Edit2 = new DblClickLineEdit(page);
    Edit2->setObjectName("Edit2");
    Edit2->setToolTip("Double Click to Select Folder to contain Sent Photos");
    SpinBox3 = spin("SpinBox3", 1, 60, 5, QString(), page);
    Edit21 = new QLineEdit(page);
    Edit21->setObjectName("Edit21");
    Edit21->setToolTip("Enter Name to Display on Network");
    CHKDSPICNS = new QCheckBox("Display Photo Icons instead of Photos on  Slide Show Lists.", page);
    CHKDSPICNS->setObjectName("CHKDSPICNS");
    CHKDSPICNS->setToolTip("If lacking memory display icons instead of Photos saves  memory.");
    ALBCOUNT = spin("ALBCOUNT", 1, 32000, 1, "Auto Number Photo Albums", page);
    VIDCOUNT = spin("VIDCOUNT", 1, 32000, 1, "Auto Number Video Lists", page);
    MUSCOUNT = spin("MUSCOUNT", 1, 32000, 1, "Auto Number Music Lists", page);
    TXTCOUNT = spin("TXTCOUNT", 1, 32000, 1, "Auto Number Text and Document Lists", page);
    SLSCOUNT = spin("SLSCOUNT", 0, 100, 1, QString(), page);
    CHKQKSTOF = new QCheckBox("Do Not Display Quick Start Window on Start Up.", page);
    CHKQKSTOF->setObjectName("CHKQKSTOF");
    CHKUSEIMGPATH =
        new QCheckBox("Load Images from Folder Path instead of Photo Albums or Slide Show.", page);
    CHKUSEIMGPATH->setObjectName("CHKUSEIMGPATH");
    CHKENCRPT = new QCheckBox("Encrypt Photo Albums and Slide Show Files on Exit.", page);
    CHKENCRPT->setObjectName("CHKENCRPT");
    CHKAUTOEDIT =
        new QCheckBox("Automatically Display Edit Window when clicking on Photo or File.", page);
    CHKAUTOEDIT->setObjectName("CHKAUTOEDIT");

    // The two radio buttons exclude each other because they share this group box as parent.
    auto* saveGroup = new QGroupBox(" Prompt for Save Dialog ", page);
    RDSAVEDLG1 = new QRadioButton("Show Save Dialog only when saving Photos from Disk.", saveGroup);
    RDSAVEDLG1->setObjectName("RDSAVEDLG1");
    RDSAVEDLG2 = new QRadioButton(
        "Show Save Dialog when Saving Photos in Photo Albums or Slide Shows.", saveGroup);
    RDSAVEDLG2->setObjectName("RDSAVEDLG2");
    RDSAVEDLG1->setChecked(true);
    auto* sg = new QVBoxLayout(saveGroup);
    sg->addWidget(RDSAVEDLG1);
    sg->addWidget(RDSAVEDLG2);

    // row is the next free grid row: a label uses it as it stands, and the field beside it moves
    // it on. Keep that order when adding a line, or label and field end up in different rows.
    int row = 0;
    grid->addWidget(label("Select Startup Folder", page), row, 0);
    grid->addWidget(Edit1, row++, 1, 1, 6);
    grid->addWidget(label("Folder Location to Save Transfered Photos - Double Click", page), row,
                    0);
    grid->addWidget(Edit2, row++, 1, 1, 6);
    grid->addWidget(label("Enter Number of Seconds for Transition  Effect:", page), row, 0);
    SpinBox3->setFixedWidth(90);
    grid->addWidget(SpinBox3, row++, 1);
    grid->addWidget(label("Enter Name to display on Network:", page), row, 0);
    grid->addWidget(Edit21, row++, 1, 1, 6);
    grid->addWidget(label("Photo Album / Video / Music / Text List / Slide Show Counter ", page),
                    row, 0);
    int col = 1;
    // The five counters share row 4, in columns 1 to 5, next to their common label in column 0.
    for (QSpinBox* s : {ALBCOUNT, VIDCOUNT, MUSCOUNT, TXTCOUNT, SLSCOUNT}) {
        s->setFixedWidth(90);
        grid->addWidget(s, row, col++);
    }
    ++row;
    for (QWidget* w : {static_cast<QWidget*>(CHKDSPICNS), static_cast<QWidget*>(CHKQKSTOF),
                       static_cast<QWidget*>(CHKUSEIMGPATH), static_cast<QWidget*>(CHKENCRPT),
                       static_cast<QWidget*>(CHKAUTOEDIT), static_cast<QWidget*>(saveGroup)})
        grid->addWidget(w, row++, 0, 1, 7);
    grid->addWidget(buildColourPanel(), row++, 0, 1, 7);
    // row is now one past the last widget: five field rows, six full-width rows and the colour
    // panel fill rows 0 to 11, so the empty row 12 takes the spare height.
    grid->setRowStretch(row, 1);
    // Column 6 takes the spare width, which keeps the fixed-width spin boxes together on the left.
    grid->setColumnStretch(6, 1);
    return page;
}

QWidget* OptionsTab::buildColourPanel()
{
    auto* panel = new QGroupBox("Tile Colors", this);
    ListBox3 = new QListWidget(panel);
    ListBox3->setObjectName("ListBox3");
    ListBox3->setMaximumHeight(150);
    ColorPicker1 = new QSlider(Qt::Horizontal, panel);
    ColorPicker1->setObjectName("ColorPicker1");
    // Hue in degrees as QColor::fromHsl takes it; 360 would be the same hue as 0, so the range
    // ends at 359.
    ColorPicker1->setRange(0, 359);
    ColorPicker1->setToolTip("Hue");
    ColorQuad1 = new QSlider(Qt::Horizontal, panel);
    ColorQuad1->setObjectName("ColorQuad1");
    ColorQuad1->setRange(0, 255);
    ColorQuad1->setValue(0);
    ColorQuad1->setToolTip("Lightness");
    ColorBox1 = new ColorBox(panel);
    ColorBox1->setObjectName("ColorBox1");
    Edit3 = new QLineEdit(panel);
    Edit3->setObjectName("Edit3");
    Edit3->setReadOnly(true);
    Edit3->setFont(QFont("Impact", 18));
    Label9 = new QLabel("Select Color for Folder Tile", panel);
    Label9->setObjectName("Label9");

    auto* g = new QGridLayout(panel);
    g->addWidget(ListBox3, 0, 0, 4, 1);
    g->addWidget(Label9, 0, 1, 1, 2);
    g->addWidget(ColorPicker1, 1, 1);
    g->addWidget(ColorQuad1, 2, 1);
    g->addWidget(ColorBox1, 1, 2, 2, 1);
    g->addWidget(Edit3, 3, 1, 1, 2);
    return panel;
}

QWidget* OptionsTab::buildEmailPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("TabItem7");
    auto* grid = new QGridLayout(page);
    Edit5 = new QLineEdit(page);
    Edit5->setObjectName("Edit5");
    grid->addWidget(label("From EMail Address:", page), 0, 0);
    grid->addWidget(Edit5, 0, 1, 1, 2);
    grid->addWidget(label("To EMail Addresses:", page), 1, 0);
    // Fills two columns from row 1 on, with names starting at Edit6: i = 3 gives Edit9 in row 2,
    // column 2, and i = 9 gives Edit15 in row 5. The next free row is therefore 6.
    for (int i = 0; i < 10; ++i) {
        ToEdits[i] = new QLineEdit(page);
        ToEdits[i]->setObjectName(QStringLiteral("Edit%1").arg(6 + i));
        grid->addWidget(ToEdits[i], 1 + i / 2, 1 + i % 2);
    }
    CHKTOEMAIL = new QCheckBox("Automatically Fill To EMail Address with above Addresses", page);
    CHKTOEMAIL->setObjectName("CHKTOEMAIL");
    grid->addWidget(CHKTOEMAIL, 6, 1, 1, 2);
    SpinBox4 = spin("SpinBox4", 0, 1000, 10, QString(), page);
    grid->addWidget(label("Select Number of GMail EMails to Read on Receive:", page), 7, 0);
    grid->addWidget(SpinBox4, 7, 1);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

void OptionsTab::connectHandlers()
{
    connectGuarded(ListBox1, &QListWidget::itemClicked, this, &OptionsTab::ListBox1ItemClick);
    connectGuarded(OSaveBtn, &QToolButton::clicked, this, &OptionsTab::OSaveBtnClick);
    connectGuarded(OQuitBtn, &QToolButton::clicked, this, &OptionsTab::OQuitBtnClick);
    connectGuarded(OHelpBtn, &QToolButton::clicked, this, &OptionsTab::OHelpBtnClick);
    connectGuarded(ListBox3, &QListWidget::itemClicked, this, &OptionsTab::ListBox3ItemClick);
    // Runs after the box's own click handler has closed its colour dialog, so it stores the colour
    // the box ends up with. After a cancelled dialog that is the old colour.
    connectGuarded(ColorBox1, &QPushButton::clicked, this, &OptionsTab::ColorBox1Click);
    // Moving a slider only repaints the box; the sliderReleased connections below store the
    // colour, so a drag writes the state once and not at every step.
    connectGuarded(ColorPicker1, &QSlider::valueChanged, this,
                   &OptionsTab::updateColourFromSliders);
    connectGuarded(ColorQuad1, &QSlider::valueChanged, this, &OptionsTab::updateColourFromSliders);
    connectGuarded(ColorPicker1, &QSlider::sliderReleased, this, &OptionsTab::ColorPicker1Click);
    connectGuarded(ColorQuad1, &QSlider::sliderReleased, this, &OptionsTab::ColorQuad1Click);
    connectGuarded(Edit1, &DblClickLineEdit::doubleClicked, this, &OptionsTab::Edit1DblClick);
    connectGuarded(Edit2, &DblClickLineEdit::doubleClicked, this, &OptionsTab::Edit2DblClick);
    // textChanged and toggled fire on changes made in code too, as the handlers expect.
    connectGuarded(Edit1, &QLineEdit::textChanged, this, &OptionsTab::Edit1Change);
    connectGuarded(Edit2, &QLineEdit::textChanged, this, &OptionsTab::Edit2Change);
    connectGuarded(CHKUSEIMGPATH, &QCheckBox::toggled, this, &OptionsTab::CHKUSEIMGPATHChange);
    connectGuarded(CHKENCRPT, &QCheckBox::toggled, this, &OptionsTab::CHKENCRPTChange);
    connectGuarded(CHKAUTOEDIT, &QCheckBox::toggled, this, &OptionsTab::CHKAUTOEDITChange);
    connectGuarded(CHKTOEMAIL, &QCheckBox::toggled, this, &OptionsTab::CHKTOEMAILChange);
    // clicked fires for the user only, unlike toggled, so showControlValues can set this box
    // without changing QKSTRTNO_FLG.
    connectGuarded(CHKQKSTOF, &QCheckBox::clicked, this, &OptionsTab::CHKQKSTOFClick);
    connectGuarded(ALBCOUNT, &QSpinBox::valueChanged, this, &OptionsTab::ALBCOUNTChange);
    connectGuarded(SLSCOUNT, &QSpinBox::valueChanged, this, &OptionsTab::SLSCOUNTChange);
}

// Takes the values as they are at the moment of the call. The two folder paths and the image-path,
// encryption, automatic-edit and mail-fill flags are absent because their handlers have already
// put them into the state.
OptionControls OptionsTab::controlValues() const
{
    OptionControls c;
    for (int i = 0; i < 10; ++i)
        c.ToEMail[i] = ToEdits[i]->text();
    c.CHKQKSTOF = CHKQKSTOF->isChecked();
    c.CHKDSPICNS = CHKDSPICNS->isChecked();
    c.RDSAVEDLG1 = RDSAVEDLG1->isChecked();
    c.ALBCOUNT = ALBCOUNT->value();
    c.VIDCOUNT = VIDCOUNT->value();
    c.MUSCOUNT = MUSCOUNT->value();
    c.TXTCOUNT = TXTCOUNT->value();
    c.SLSCOUNT = SLSCOUNT->value();
    return c;
}

// The counterpart of controlValues. Handlers connected to the counters run while this sets them,
// so a changed album or slide-show count also reaches the shared counters from here.
void OptionsTab::showControlValues(const OptionControls& c)
{
    for (int i = 0; i < 10; ++i)
        ToEdits[i]->setText(c.ToEMail[i]);
    CHKQKSTOF->setChecked(c.CHKQKSTOF);
    CHKDSPICNS->setChecked(c.CHKDSPICNS);
    (c.RDSAVEDLG1 ? RDSAVEDLG1 : RDSAVEDLG2)->setChecked(true);
    // A spin box cuts a value to its range: a slide-show count of 150 is shown as 100, and an
    // album count of 0 as 1. No signal is sent when the resulting value equals the one already
    // shown.
    ALBCOUNT->setValue(c.ALBCOUNT);
    VIDCOUNT->setValue(c.VIDCOUNT);
    MUSCOUNT->setValue(c.MUSCOUNT);
    TXTCOUNT->setValue(c.TXTCOUNT);
    SLSCOUNT->setValue(c.SLSCOUNT);
}

// Runs at each keystroke, so the state may briefly hold a path typed only halfway.
void OptionsTab::Edit1Change()
{
    state_.paths.STRTFLDRPATH = Edit1->text();
}

void OptionsTab::Edit2Change()
{
    state_.paths.DWNLDPICTPATH = Edit2->text();
}

void OptionsTab::CHKUSEIMGPATHChange()
{
    state_.options.USEIMGPATH_FLG = CHKUSEIMGPATH->isChecked();
}

void OptionsTab::CHKENCRPTChange()
{
    state_.options.ENCRPTDATA_FLG = CHKENCRPT->isChecked();
}

void OptionsTab::CHKAUTOEDITChange()
{
    state_.options.AUTODISPEDIT_FLG = CHKAUTOEDIT->isChecked();
}

void OptionsTab::CHKTOEMAILChange()
{
    state_.mail.AUTOFILLEM_FLG = CHKTOEMAIL->isChecked();
}

void OptionsTab::CHKQKSTOFClick()
{
    state_.options.QKSTRTNO_FLG = CHKQKSTOF->isChecked();
}

void OptionsTab::ALBCOUNTChange()
{
    state_.counters.PHOTOALMB_CTR = ALBCOUNT->value();
}

void OptionsTab::SLSCOUNTChange()
{
    state_.counters.SLIDESHOW_CTR = SLSCOUNT->value();
}

void OptionsTab::OHelpBtnClick()
{
    main_.ShowHelp();
}

void OptionsTab::ColorQuad1Click()
{
    ColorBox1Click();
}

void OptionsTab::ColorPicker1Click()
{
    ColorBox1Click();
}

// The name and the index are stored together and before ApplyStyle is called, so the state already
// describes the new style while it is being applied.
void OptionsTab::ListBox1ItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    state_.options.STYLE_NAME = item->text().trimmed();
    state_.options.STYLE_INDEX = ListBox1->row(item);
    main_.ApplyStyle(state_.options.STYLE_INDEX);
}

// The network name and sender address have no change handler; this is where they are copied into
// the state, so it must happen before SaveOptions is called.
void OptionsTab::OSaveBtnClick()
{
    state_.options.IPUSER_NAME = Edit21->text();
    state_.mail.FROM_EMAIL = Edit5->text();
    main_.SaveOptions();
}

void OptionsTab::OQuitBtnClick()
{
    main_.CloseMain();
}

// Returns a reference into the shared colours, so the same lookup serves reading in ShowKindColour
// and writing in StoreKindColour. Any index outside 0 to 5 gives the folder colour, so both
// callers check the range first.
qint64& OptionsTab::kindColour(int index)
{
    KindColours& c = state_.colours;
    switch (index) {
    case 0:
        return c.IMAGEFILE_CLR;
    case 1:
        return c.TEXTFILE_CLR;
    case 2:
        return c.VIDEOFILE_CLR;
    case 3:
        return c.MUSICFILE_CLR;
    case 4:
        return c.SOUNDFILE_CLR;
    case 5:
        return c.DATABASEFILE_CLR;
    default:
        return c.FOLDERTILE_CLR;
    }
}

static void showColouredText(QLineEdit* e, const QString& text, qint64 argb)
{
    // The cast keeps the low 32 bits, so a colour held as a signed number gives the same result as
    // its unsigned form: -16776961 and 4278190335 are both 0xFF0000FF, opaque blue.
    e->setStyleSheet(QStringLiteral("color: %1;")
                         .arg(QColor::fromRgba(static_cast<QRgb>(argb)).name(QColor::HexArgb)));
    e->setText(text);
}

// Loads a kind's colour into PICKCOLOR and shows its name in that colour. An index out of range
// leaves PICKCOLOR and the text as they were.
void OptionsTab::ShowKindColour(int index)
{
    if (index < 0 || index >= kindColourRows().size())
        return;
    state_.colours.PICKCOLOR = kindColour(index);
    showColouredText(Edit3, kindColourRows()[index], state_.colours.PICKCOLOR);
}

// The reverse of ShowKindColour: PICKCOLOR must already hold the new colour when this is called.
void OptionsTab::StoreKindColour(int index)
{
    if (index < 0 || index >= kindColourRows().size())
        return;
    kindColour(index) = state_.colours.PICKCOLOR;
    showColouredText(Edit3, kindColourRows()[index], state_.colours.PICKCOLOR);
}

void OptionsTab::ListBox3ItemClick()
{
    const int index = ListBox3->currentRow();
    // Sets PICKCOLOR, which the lines below read. With no current row the index is -1, nothing is
    // loaded, and the sliders and box stay as they are.
    ShowKindColour(index);
    if (index < 0)
        return;
    const QColor c = QColor::fromRgba(static_cast<QRgb>(state_.colours.PICKCOLOR));
    // Without the blockers, setting the sliders would run updateColourFromSliders. That always
    // uses full saturation, so a stored grey 0xFF808080 would turn red in the box.
    const QSignalBlocker b1(ColorPicker1), b2(ColorQuad1);
    // QColor gives hue -1 for black, white and greys, which lies outside the slider, so those
    // start at 0.
    ColorPicker1->setValue(std::max(0, c.hslHue()));
    ColorQuad1->setValue(c.lightness());
    // The box gets the stored colour itself, including the alpha and saturation that the sliders
    // cannot express.
    ColorBox1->setColor(static_cast<quint32>(state_.colours.PICKCOLOR));
}

// The one path by which a colour is stored, shared by the box and both sliders. It needs a row
// that is current and also selected; otherwise the new colour stays a preview in the box.
void OptionsTab::ColorBox1Click()
{
    const int index = ListBox3->currentRow();
    if (index < 0 || !ListBox3->currentItem() || !ListBox3->currentItem()->isSelected())
        return;
    // PICKCOLOR is filled first because StoreKindColour takes the colour from there and not from
    // the box.
    state_.colours.PICKCOLOR = ColorBox1->color();
    StoreKindColour(index);
    Label9->setStyleSheet(QStringLiteral("color: %1;")
                              .arg(QColor::fromRgba(ColorBox1->color()).name(QColor::HexArgb)));
    Label9->repaint();
}

void OptionsTab::updateColourFromSliders()
{
    // Saturation is fixed at 255 and the result is opaque. Lightness 0 gives black and 255 white
    // whatever the hue, so the hue slider shows an effect only between these ends.
    const QColor c = QColor::fromHsl(ColorPicker1->value(), 255, ColorQuad1->value());
    ColorBox1->setColor(c.rgba());
}

// Gets a folder by letting the user pick a file in it and cutting off the file name. An empty
// result means that nothing was chosen, and both callers then leave the path unchanged.
QString OptionsTab::chooseFolderFromFile(const QString& filter, const QString& title)
{
    platform::ui::FileDialogRequest req;
    req.filter = filter;
    req.title = title;
    req.fileName = QStringLiteral("a");
    const QString chosen = platform::ui::dialogs().openFile(this, req);
    if (chosen.isEmpty())
        return {};
    // The position is used as counting from 1. With "/" as the delimiter, "/home/a/p.png" gives 8,
    // and the first 7 characters, "/home/a", are the folder.
    const int cut = InStrRev(chosen, state_.paths.FILE_DELIM2);
    if (cut < 0)
        return chosen;
    // For a file directly under the root, such as "/p.png", the position is 1 and the cut would
    // leave an empty text, which callers take as a cancelled dialog; the delimiter itself is
    // returned instead.
    return cut == 1 ? state_.paths.FILE_DELIM : chosen.left(cut - 1);
}

void OptionsTab::Edit1DblClick()
{
    const QString folder = chooseFolderFromFile(
        "Bitmap | *.bmp;|Icon | *.ico;|Jpg | *.jpg;|Jpeg | *.jpeg;|Png | *.png;|Gif | "
        "*.gif;|Tif | *.tif;|Wmf | *.wmf;|All Picture Files | "
        "*.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf",
        "Select ThumbNail Startup Folder");
    if (folder.isEmpty())
        return;
    // A changed text already reaches the state through Edit1Change. The assignment below also
    // covers choosing the folder that is already shown, when textChanged does not fire.
    Edit1->setText(folder);
    state_.paths.STRTFLDRPATH = folder;
}

// Works like Edit1DblClick, but accepts a file of any type, since only its folder is kept.
void OptionsTab::Edit2DblClick()
{
    const QString folder =
        chooseFolderFromFile("All Files|*.*", "Select Multimedia Download Folder");
    if (folder.isEmpty())
        return;
    Edit2->setText(folder);
    state_.paths.DWNLDPICTPATH = folder;
}

} // namespace catalogue
