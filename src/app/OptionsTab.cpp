/*
 * Builds the Options tab's tool bar, style list and three pages in code, then keeps the widgets
 * and the shared state in step. The constructor creates the widgets first and connects the signals
 * last, so setting start values runs no handler. After that, values travel by three routes: many
 * controls write to state_ as they change, the network name and sender address are copied on Save,
 * and controls with no state field are read and filled through controlValues and
 * showControlValues. Tile colours pass through PICKCOLOR, which carries a colour between the
 * selected row of ListBox3 and the colour pickers.
 */
#include "app/OptionsTab.h"

#include "catalogue/tables/Paths.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/Window.h"
#include "presentation/editor/TextBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace catalogue {

using platform::ui::connectGuarded;

// Word wrap lets the long captions in a form's first column fold, where they would otherwise force
// that column as wide as the longest text.
static QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

static QSpinBox* spin(const QString& name, int lo, int hi, int value, const QString& hint,
                      QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // The range must go in before the value: a new QSpinBox runs from 0 to 99 and setValue clamps
    // to the range in force, so a start value of 500 set first would end up as 99.
    s->setRange(lo, hi);
    s->setValue(value);
    s->setToolTip(hint);
    return s;
}

// The widget members are plain pointers that get their values from the build functions called
// here, so no handler or accessor may run before those calls. state and main are held by reference
// and have to outlive the tab.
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
    // An empty widget that takes up the spare width, which pushes Quit to the far end of the bar,
    // away from Save and Help.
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
    TabItem8 = buildBackupPage();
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
    // Connecting comes last for two reasons: the handlers' senders exist only once all three pages
    // are built, and the start values must not reach state_. Connected earlier, giving ALBCOUNT
    // its initial 1 would overwrite PHOTOALMB_CTR.
    connectHandlers();
}

// Lays the page out on a grid of seven columns: captions in column 0, fields from column 1 on. The
// values given here are start values of the widgets; state_ is not read.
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
    // The four list counters share one range and one start value. SLSCOUNT has a range of its own,
    // starting at 0, so it is made with spin directly.
    const auto counter = [page](const char* name, const char* hint) {
        return spin(QLatin1String(name), kListCounterMin, kListCounterMax, 1, QLatin1String(hint),
                    page);
    };
    ALBCOUNT = counter("ALBCOUNT", "Auto Number Photo Albums");
    VIDCOUNT = counter("VIDCOUNT", "Auto Number Video Lists");
    MUSCOUNT = counter("MUSCOUNT", "Auto Number Music Lists");
    TXTCOUNT = counter("TXTCOUNT", "Auto Number Text and Document Lists");
    SLSCOUNT = spin("SLSCOUNT", kShowCounterMin, kShowCounterMax, 1, QString(), page);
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

    // The radio buttons have the group box as parent, and Qt makes radio buttons with the same
    // parent exclusive. That keeps this pair independent of the backup pair on the other page. One
    // is checked at once so that a choice is in force from the start.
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

    // Counts the grid rows. The caption is placed with row and the last field beside it with
    // row++, so both land on the same line; a new line has to keep that pattern.
    int row = 0;
    Label10 = label("Select Startup Folder", page);
    Label10->setObjectName("Label10");
    grid->addWidget(Label10, row, 0);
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
    // The five counters fill columns 1 to 5 of a single row. Column 6 takes the stretch further
    // down, which keeps the fixed-width boxes together at the left.
    int col = 1;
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
    // row has moved one past the colour panel: five field rows (0 to 4), six full-width rows (5 to
    // 10) and the panel (11) leave it at 12. Stretching that empty row gathers the controls at the
    // top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(6, 1);
    return page;
}

namespace {

// A swatch's label: the row's text without " File Color" or " Color".
QString swatchLabel(FileKind kind)
{
    // A negative row means that the kind has no colour option, so there is no text to shorten.
    const int row = kindColourRowOf(kind);
    if (row < 0)
        return QStringLiteral("Other Files");
    QString text = kindColourRows()[size_t(row)].text;
    // The longer ending goes first. With the order reversed, "X File Color" would lose " Color",
    // become "X File", and no longer match " File Color".
    text.remove(QStringLiteral(" File Color"));
    text.remove(QStringLiteral(" Color"));
    return text;
}

} // namespace

// Builds the row of swatches above the list and pickers. The number k serves as the FileKind
// value, the index in KindSwatches and the button id at once; KindSwatchClick and
// refreshKindSwatches depend on the three being equal.
QWidget* OptionsTab::buildColourPanel()
{
    auto* panel = new QGroupBox("Tile Colors", this);
    auto* swatches = new QHBoxLayout;
    // Only to tell which swatch was clicked; each keeps its own checked state.
    KindSwatchGroup = new QButtonGroup(panel);
    // In an exclusive group Qt refuses to uncheck the checked button, and refreshKindSwatches
    // could then not clear the mark when no row is selected.
    KindSwatchGroup->setExclusive(false);
    swatches->setSpacing(6);
    for (int k = 0; k < kFileKindCount; ++k) {
        const auto kind = FileKind(k);
        auto* s = new platform::ui::ColourSwatch(panel);
        s->setObjectName(QStringLiteral("KindSwatch%1").arg(k));
        s->setText(swatchLabel(kind));
        const int row = kindColourRowOf(kind);
        // Kinds with a row in the colour table can be clicked and marked; the rest show a colour
        // but take no input, which also keeps their ids from reaching KindSwatchClick through a
        // user's click.
        if (row >= 0) {
            s->setCheckable(true);
            s->setToolTip(kindColourRows()[size_t(row)].text);
        } else {
            // No option of its own: shown so every tile colour is in view.
            s->setEnabled(false);
            s->setCursor(Qt::ArrowCursor);
            s->setToolTip("Folders and files of no listed kind: the tile background");
        }
        KindSwatches[size_t(k)] = s;
        KindSwatchGroup->addButton(s, k);
        swatches->addWidget(s, 1);
    }

    ListBox3 = new QListWidget(panel);
    ListBox3->setObjectName("ListBox3");
    ListBox3->setFixedWidth(220);
    ListBox3->setMaximumHeight(150);
    ColorQuad1 = new platform::ui::ColourQuad(panel);
    ColorQuad1->setObjectName("ColorQuad1");
    ColorQuad1->setToolTip("Saturation and brightness");
    ColorQuad1->setMaximumHeight(150);
    ColorPicker1 = new platform::ui::HueStrip(panel);
    ColorPicker1->setObjectName("ColorPicker1");
    ColorPicker1->setToolTip("Hue");
    ColorPicker1->setMaximumHeight(150);
    ColorBox1 = new platform::ui::ColourSwatch(panel);
    ColorBox1->setObjectName("ColorBox1");
    ColorBox1->setToolTip("Click to choose any color");
    ColorBox1->setFixedSize(120, 40);
    // Opaque black until a row is chosen; the top byte is the alpha.
    ColorBox1->setColor(0xFF000000);
    Edit3 = new QLineEdit(panel);
    Edit3->setObjectName("Edit3");
    // Serves as a sample, not as input: showColouredText writes the selected row's text here in
    // that row's colour. While it is still empty the placeholder tells the user what to do.
    Edit3->setReadOnly(true);
    QFont sample = presentation::editor::namedFont(QStringLiteral("Impact"));
    sample.setPointSize(18);
    Edit3->setFont(sample);
    Edit3->setPlaceholderText("Select a kind to change its color");
    Label9 = new QLabel("Select Color for Folder Tile", panel);
    Label9->setObjectName("Label9");

    auto* side = new QVBoxLayout;
    side->addWidget(Label9);
    side->addWidget(ColorBox1);
    side->addWidget(Edit3);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(ListBox3);
    body->addWidget(ColorQuad1, 2);
    body->addWidget(ColorPicker1);
    body->addLayout(side, 3);
    auto* v = new QVBoxLayout(panel);
    v->addLayout(swatches);
    v->addLayout(body);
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
    // Stores each new box both in its named member and in ToEdits, in one step. The position in
    // ToEdits is the position in ToEMail, so reordering this list would move addresses between
    // fields of the options record.
    ToEdits = {Edit6 = new QLineEdit(page),  Edit7 = new QLineEdit(page),
               Edit8 = new QLineEdit(page),  Edit9 = new QLineEdit(page),
               Edit10 = new QLineEdit(page), Edit11 = new QLineEdit(page),
               Edit12 = new QLineEdit(page), Edit13 = new QLineEdit(page),
               Edit14 = new QLineEdit(page), Edit15 = new QLineEdit(page)};
    for (int i = 0; i < 10; ++i) {
        // Index 0 becomes Edit6 in row 1, column 1, and index 9 becomes Edit15 in row 5, column 2.
        // The check box below therefore starts at row 6.
        ToEdits[i]->setObjectName(QStringLiteral("Edit%1").arg(6 + i));
        grid->addWidget(ToEdits[i], 1 + i / 2, 1 + i % 2); // two per row
    }
    CHKTOEMAIL = new QCheckBox("Automatically Fill To EMail Address with above Addresses", page);
    CHKTOEMAIL->setObjectName("CHKTOEMAIL");
    grid->addWidget(CHKTOEMAIL, 6, 1, 1, 2);
    SpinBox4 = spin("SpinBox4", kMailsReadMin, kMailsReadMax, 10, QString(), page);
    grid->addWidget(label("Select Number of GMail EMails to Read on Receive:", page), 7, 0);
    grid->addWidget(SpinBox4, 7, 1);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

// Joins the widgets to their handlers. VIDCOUNT, MUSCOUNT, TXTCOUNT, CHKDSPICNS and the save
// dialog radios get none here, since controlValues reads them when the record is wanted; Edit21
// and Edit5 are read in OSaveBtnClick.
void OptionsTab::connectHandlers()
{
    connectGuarded(ListBox1, &QListWidget::itemClicked, this, &OptionsTab::ListBox1ItemClick);
    connectGuarded(OSaveBtn, &QToolButton::clicked, this, &OptionsTab::OSaveBtnClick);
    connectGuarded(OQuitBtn, &QToolButton::clicked, this, &OptionsTab::OQuitBtnClick);
    connectGuarded(OHelpBtn, &QToolButton::clicked, this, &OptionsTab::OHelpBtnClick);
    connectColourHandlers();
    connectGuarded(Edit1, &DblClickLineEdit::doubleClicked, this, &OptionsTab::Edit1DblClick);
    connectGuarded(Edit2, &DblClickLineEdit::doubleClicked, this, &OptionsTab::Edit2DblClick);
    // textChanged and toggled fire on changes made in code too, as the handlers expect.
    connectGuarded(Edit1, &QLineEdit::textChanged, this, &OptionsTab::Edit1Change);
    connectGuarded(Edit2, &QLineEdit::textChanged, this, &OptionsTab::Edit2Change);
    connectGuarded(CHKUSEIMGPATH, &QCheckBox::toggled, this, &OptionsTab::CHKUSEIMGPATHChange);
    connectGuarded(CHKENCRPT, &QCheckBox::toggled, this, &OptionsTab::CHKENCRPTChange);
    connectGuarded(CHKAUTOEDIT, &QCheckBox::toggled, this, &OptionsTab::CHKAUTOEDITChange);
    connectGuarded(CHKTOEMAIL, &QCheckBox::toggled, this, &OptionsTab::CHKTOEMAILChange);
    connectGuarded(SpinBox4, &QSpinBox::valueChanged, this, &OptionsTab::SpinBox4Change);
    // clicked, unlike toggled, stays silent when code calls setChecked. showControlValues can thus
    // set this box without touching QKSTRTNO_FLG, and code that needs the two to agree has to set
    // the flag as well.
    connectGuarded(CHKQKSTOF, &QCheckBox::clicked, this, &OptionsTab::CHKQKSTOFClick);
    connectGuarded(ALBCOUNT, &QSpinBox::valueChanged, this, &OptionsTab::ALBCOUNTChange);
    connectGuarded(SLSCOUNT, &QSpinBox::valueChanged, this, &OptionsTab::SLSCOUNTChange);
}

// Clamps the counters with the same constants the spin boxes are built with, so a record can be
// compared with what the tab would give back. A list counter of 0 becomes 1 and 40000 becomes
// 32000; SLSCOUNT keeps 0 but turns 150 into 100. The argument is a copy, so the caller's record
// stays as it was.
OptionControls heldByControls(OptionControls c)
{
    for (int* n : {&c.ALBCOUNT, &c.VIDCOUNT, &c.MUSCOUNT, &c.TXTCOUNT})
        *n = std::clamp(*n, kListCounterMin, kListCounterMax);
    c.SLSCOUNT = std::clamp(c.SLSCOUNT, kShowCounterMin, kShowCounterMax);
    return c;
}

// Reads the widgets, not state_, so edits not yet saved are included. RDSAVEDLG1 alone describes
// the radio pair, as the other button is its opposite.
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

// The reverse of controlValues. For the radio pair it checks the wanted button and lets Qt clear
// the other, because unchecking the active button of an exclusive pair has no effect.
void OptionsTab::showControlValues(const OptionControls& c)
{
    for (int i = 0; i < 10; ++i)
        ToEdits[i]->setText(c.ToEMail[i]);
    CHKQKSTOF->setChecked(c.CHKQKSTOF);
    CHKDSPICNS->setChecked(c.CHKDSPICNS);
    (c.RDSAVEDLG1 ? RDSAVEDLG1 : RDSAVEDLG2)->setChecked(true);
    // The spin boxes clamp what they are given. ALBCOUNT and SLSCOUNT also pass the result on to
    // state_.counters through their change handlers, but just when the value differs from the one
    // shown, since setValue emits nothing otherwise.
    ALBCOUNT->setValue(c.ALBCOUNT);
    VIDCOUNT->setValue(c.VIDCOUNT);
    MUSCOUNT->setValue(c.MUSCOUNT);
    TXTCOUNT->setValue(c.TXTCOUNT);
    SLSCOUNT->setValue(c.SLSCOUNT);
}

// Runs for each keystroke as well as for setText, so the shared path can hold a partly typed
// folder for a while.
void OptionsTab::Edit1Change()
{
    state_.paths.STRTFLDRPATH = Edit1->text();
}

void OptionsTab::Edit2Change()
{
    state_.paths.DWNLDPICTPATH = Edit2->text();
}

// The organize tab reads this flag while it builds item tiles. Nothing is rebuilt here, so tiles
// on screen keep their pictures until the next rebuild.
void OptionsTab::CHKUSEIMGPATHChange()
{
    state_.options.USEIMGPATH_FLG = CHKUSEIMGPATH->isChecked();
}

void OptionsTab::CHKENCRPTChange()
{
    state_.options.ENCRPTDATA_FLG = CHKENCRPT->isChecked();
}

// The flag is looked at when an item tile is clicked, so a change counts from the next click on.
void OptionsTab::CHKAUTOEDITChange()
{
    state_.options.AUTODISPEDIT_FLG = CHKAUTOEDIT->isChecked();
}

void OptionsTab::SpinBox4Change()
{
    state_.options.NUMEMAIL_READ = SpinBox4->value();
}

QWidget* OptionsTab::buildBackupPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("TabItem8");
    GroupBox1 = new QGroupBox(" Backup or Restore All Files ", page);
    GroupBox1->setObjectName("GroupBox1");
    RDBACKREST1 = new QRadioButton("Backup All Quillmere Files", GroupBox1);
    RDBACKREST1->setObjectName("RDBACKREST1");
    // Checked from the start so that OK finds one of the two actions chosen.
    RDBACKREST1->setChecked(true);
    RDBACKREST2 = new QRadioButton("Restore All Quillmere Files", GroupBox1);
    RDBACKREST2->setObjectName("RDBACKREST2");
    ObkRstBtn = new QPushButton("OK", GroupBox1);
    ObkRstBtn->setObjectName("ObkRstBtn");
    ObkRstBtn->setToolTip("Backup or Restore Photo Albums and Slide Shows");
    auto* g = new QVBoxLayout(GroupBox1);
    g->addWidget(RDBACKREST1);
    g->addWidget(RDBACKREST2);
    g->addWidget(ObkRstBtn, 0, Qt::AlignLeft);
    auto* v = new QVBoxLayout(page);
    v->addWidget(GroupBox1);
    v->addStretch(1);
    return page;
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

// Passes no colour on: ColorBox1Click reads ColorBox1, so the square's colorChanged has to have
// put the new colour there before this runs.
void OptionsTab::ColorQuad1Click()
{
    ColorBox1Click();
}

// The hue strip has no direct link to the colour box. Its hueChanged sets the hue of the square,
// and the square's colorChanged is what feeds the box that gets stored here.
void OptionsTab::ColorPicker1Click()
{
    ColorBox1Click();
}

void OptionsTab::ListBox1ItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    // Name and index are stored together and must describe the same row. The index counts in the
    // order of styleNames(), so sorting the list widget would break its meaning for ApplyStyle.
    state_.options.STYLE_NAME = item->text().trimmed();
    state_.options.STYLE_INDEX = ListBox1->row(item);
    main_.ApplyStyle(state_.options.STYLE_INDEX);
}

// Edit21 and Edit5 have no change handler, so their text enters the shared state here and has to
// be copied before SaveOptions runs. Without Save, typing in them leaves the state as it was.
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

// Separates preview from storing. The two plain connections below move colours between widgets
// during a drag; PICKCOLOR and the row's colour change when a clicked signal arrives. A click on
// the box itself goes to the dialog handler first.
void OptionsTab::connectColourHandlers()
{
    connectGuarded(ListBox3, &QListWidget::itemClicked, this, &OptionsTab::ListBox3ItemClick);
    connectGuarded(ColorBox1, &QAbstractButton::clicked, this, &OptionsTab::ColorBox1DialogClick);
    connectGuarded(ColorQuad1, &platform::ui::ColourQuad::clicked, this,
                   &OptionsTab::ColorQuad1Click);
    connectGuarded(ColorPicker1, &platform::ui::HueStrip::clicked, this,
                   &OptionsTab::ColorPicker1Click);
    // While the user drags, the square follows the hue and the box shows the colour.
    connect(ColorPicker1, &platform::ui::HueStrip::hueChanged, ColorQuad1,
            &platform::ui::ColourQuad::setHue);
    connect(ColorQuad1, &platform::ui::ColourQuad::colorChanged, ColorBox1,
            &platform::ui::ColourSwatch::setColor);
    connectGuarded(KindSwatchGroup, &QButtonGroup::idClicked, this, &OptionsTab::KindSwatchClick);
}

// Returns a reference into the shared colours so that StoreKindColour can assign through it. The
// index is not checked here; callers test it against kindColourRows() first.
qint64& OptionsTab::kindColour(int index)
{
    return state_.colours.of(kindColourRows()[size_t(index)].kind);
}

static void showColouredText(QLineEdit* e, const QString& text, qint64 argb)
{
    // fromRgba keeps the alpha, and HexArgb writes it in front: 0xFF102030 gives "color:
    // #ff102030;", a form that Qt style sheets accept. The cast keeps the low 32 bits of the
    // stored value.
    e->setStyleSheet(QStringLiteral("color: %1;")
                         .arg(QColor::fromRgba(static_cast<QRgb>(argb)).name(QColor::HexArgb)));
    e->setText(text);
}

void OptionsTab::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    refreshKindSwatches(); // the colours may have been loaded or changed since
}

void OptionsTab::refreshKindSwatches()
{
    // A list can keep its current row after the selection is cleared, so the current item must
    // also be selected to count. Otherwise row is -1 and no swatch gets marked.
    const int row = ListBox3->currentItem() && ListBox3->currentItem()->isSelected()
                        ? ListBox3->currentRow()
                        : -1;
    for (int k = 0; k < kFileKindCount; ++k) {
        auto* s = KindSwatches[size_t(k)];
        s->setColor(static_cast<QRgb>(state_.colours.of(FileKind(k))));
        // The test for row >= 0 is needed because kinds without an option also give a negative row
        // and could match the "nothing selected" value. Setting the mark afresh also undoes the
        // toggle that a checkable swatch makes when it is clicked.
        s->setChecked(row >= 0 && kindColourRowOf(FileKind(k)) == row);
    }
}

// Loads the row's stored colour into PICKCOLOR and shows it in the sample. An index outside the
// table leaves everything as it is, PICKCOLOR included.
void OptionsTab::ShowKindColour(int index)
{
    if (index < 0 || index >= int(kindColourRows().size()))
        return;
    state_.colours.PICKCOLOR = kindColour(index);
    showColouredText(Edit3, kindColourRows()[size_t(index)].text, state_.colours.PICKCOLOR);
    refreshKindSwatches();
}

// The opposite direction to ShowKindColour: PICKCOLOR is written to the row, so the caller has to
// fill it first. Refreshing the swatches afterwards shows the new tile colour at once.
void OptionsTab::StoreKindColour(int index)
{
    if (index < 0 || index >= int(kindColourRows().size()))
        return;
    kindColour(index) = state_.colours.PICKCOLOR;
    showColouredText(Edit3, kindColourRows()[size_t(index)].text, state_.colours.PICKCOLOR);
    refreshKindSwatches();
}

// Sets the three colour widgets to one colour. Signals of the strip and the square are blocked, or
// moving the strip would change the square's hue again and pass a recomputed colour to the box.
void OptionsTab::showPickedColour(QRgb argb)
{
    const QSignalBlocker b1(ColorPicker1), b2(ColorQuad1);
    ColorQuad1->setColor(argb);
    // hsvHue gives -1 for colours without a hue, such as 0xFF808080, and the strip then keeps its
    // position. Red has hue 0, which is valid, hence the test for >= 0.
    const int hue = QColor::fromRgba(argb).hsvHue();
    if (hue >= 0)
        ColorPicker1->setHue(hue);
    // Set directly, since the colorChanged signal that otherwise feeds the box is blocked here.
    ColorBox1->setColor(argb);
}

void OptionsTab::ListBox3ItemClick()
{
    const int index = ListBox3->currentRow();
    // Must come before the pickers are set, because it is what puts the row's colour into
    // PICKCOLOR. With no current row it does nothing and the handler stops below.
    ShowKindColour(index);
    if (index < 0)
        return;
    showPickedColour(static_cast<QRgb>(state_.colours.PICKCOLOR));
}

void OptionsTab::KindSwatchClick(int k)
{
    const auto kind = FileKind(k);
    const int row = kindColourRowOf(kind);
    if (row < 0)
        return;
    // Selecting a row in code does not emit itemClicked, so the list's handler is called by hand.
    // That brings the sample, pickers and swatch marks into line as a click in the list would.
    ListBox3->setCurrentRow(row);
    ListBox3ItemClick();
}

// Stores the box's colour for the selected row. Without a selected row the pickers can still be
// moved, but no stored colour changes.
void OptionsTab::ColorBox1Click()
{
    const int index = ListBox3->currentRow();
    if (index < 0 || !ListBox3->currentItem() || !ListBox3->currentItem()->isSelected())
        return;
    // StoreKindColour takes its colour from PICKCOLOR, so this comes first. QRgb is unsigned and
    // widens without a sign: 0xFF000000 is stored as 4278190080, not as a negative number.
    state_.colours.PICKCOLOR = ColorBox1->color();
    StoreKindColour(index);
    Label9->setStyleSheet(QStringLiteral("color: %1;")
                              .arg(QColor::fromRgba(ColorBox1->color()).name(QColor::HexArgb)));
    Label9->repaint();
}

// A click on the colour box offers every colour through the dialog first.
void OptionsTab::ColorBox1DialogClick()
{
    // Tested before the dialog opens, so the user is not asked for a colour that has no row to go
    // to.
    const int index = ListBox3->currentRow();
    if (index < 0 || !ListBox3->currentItem() || !ListBox3->currentItem()->isSelected())
        return;
    const auto chosen = platform::ui::dialogs().chooseColour(this, QStringLiteral("Select Color"),
                                                             ColorBox1->color());
    if (!chosen)
        return;
    // The box has to show the chosen colour before ColorBox1Click, which reads it back from there.
    // A cancelled dialog has returned by now with nothing changed.
    showPickedColour(*chosen);
    ColorBox1Click();
}

// Gets a folder by letting the user open a file in it and dropping the file name. An empty result
// means that the dialog was cancelled, and both callers then leave their path alone.
QString OptionsTab::chooseFolderFromFile(const QString& filter, const QString& title)
{
    platform::ui::FileDialogRequest req;
    req.filter = filter;
    req.title = title;
    req.fileName = QStringLiteral("a");
    const QString chosen = platform::ui::dialogs().openFile(this, req);
    if (chosen.isEmpty())
        return {};
    // cut counts from 1. With "/" as the delimiter, "/home/pics/a.jpg" gives 11, and left(10) is
    // "/home/pics". For "/a.jpg" cut is 1 and left(0) would be empty, which callers take for a
    // cancel, so the delimiter itself is returned as the root folder.
    const int cut = InStrRev(chosen, state_.paths.FILE_DELIM2);
    if (cut < 0)
        return chosen;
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
    Edit1->setText(folder);
    // setText stores the path through Edit1Change, but it emits no change when the box already
    // holds the same text; this assignment covers that case too.
    state_.paths.STRTFLDRPATH = folder;
}

// Works like Edit1DblClick but accepts files of any type, since just the folder part is kept.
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
