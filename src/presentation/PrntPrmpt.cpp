/*
 * Builds a three-tab print window and sends the content of the front tab to a canvas when OK is
 * pressed. FormShow classifies the current file and from that picks the tab: an image goes through
 * loadPreview and showPicture into picture_ and the Image1 label, other files go into Memo1, and a
 * blank path leads to the album tab. The scroll bars and FormResize alter only Image1's rectangle,
 * which OKBtnClick later passes to the print code with the paper panel's size. The item table is
 * shared by the picture lookup and the album listing, and OpenItemTable has to run before either
 * of them.
 */
#include "presentation/PrntPrmpt.h"

#include "catalogue/tables/MediaTables.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/image/ImageFile.h"
#include "platform/print/CupsCanvas.h"
#include "presentation/print/Preview.h"
#include "presentation/print/PrintJobs.h"
#include "presentation/print/TextForPrint.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

platform::ui::OnDemand<TPrntPrmpt1> PrntPrmpt1;

using platform::ui::connectGuarded;
namespace print = presentation::print;

namespace {

// The largest picture kept for the picture tab: enough for a full page at 300 dots per inch.
const QSize kPreviewDecodeBox(3600, 3600);
// Top-left of the paper inside the tab. Both scroll bars are placed from it, so moving the paper
// here moves them along with it.
const QPoint kPaperOffset(12, 4);

// Hands back the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// ClientDataSet1 is bound as a reference to the catalogue's table, and state and main are held by
// reference too, so all three must outlive this window.
TPrntPrmpt1::TPrntPrmpt1(catalogue::SharedState& state, catalogue::MainServices& main,
                         catalogue::Catalogue& catalogue, PrintWindowLinks links, QWidget* parent)
    : Window(parent), ClientDataSet1(catalogue.PrintItems), state_(state), main_(main),
      links_(std::move(links))
{
    setObjectName(QStringLiteral("PrntPrmpt1"));
    setWindowTitle(QStringLiteral("Print Pictures, Favorites, and Slide Show Selections"));
    // Opened from the photo editor too, which stays on top.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    catalogue::defineMediaItemTable(ClientDataSet1);
    // A factory rather than one canvas: OKBtnClick calls it for each print job and drops the
    // canvas when the job ends. It may be replaced at any time before OK.
    Printer = [] { return std::make_unique<platform::print::CupsCanvas>(); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    TabControl1 = named(new QTabWidget(this), "TabControl1");
    layout->addWidget(TabControl1, 1);
    buildPictureTab();
    buildAlbumTab();
    buildTextTab();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    OKBtn->setToolTip(QStringLiteral("Print Photo"));
    OKBtn->setDefault(true);
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    CancelBtn->setToolTip(QStringLiteral("Close Photo Print Window"));
    HelpBtn = named(new QPushButton(QStringLiteral("Help"), this), "HelpBtn");
    HelpBtn->setToolTip(QStringLiteral("Help with Printing Photos"));
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    resize(372, 477);
    setMinimumSize(372, 477);
    // Connected last, because the handlers use widgets from more than one tab. It also means the
    // starting values 96 and 90 of the scroll bars do not move the picture while the window is
    // being built.
    connectHandlers();
}

void TPrntPrmpt1::buildPictureTab()
{
    TabItem1 = named(new QWidget, "TabItem1");
    TabControl1->addTab(TabItem1, QStringLiteral("Print Pictures"));
    Panel1 = named(new QFrame(TabItem1), "Panel1");
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setAutoFillBackground(true);
    QPalette paper = Panel1->palette();
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(paper);
    Panel1->setGeometry(kPaperOffset.x(), kPaperOffset.y(), 267, 317);
    Image1 = named(new QLabel(Panel1), "Image1");
    Image1->setToolTip(QStringLiteral("Photo Postion on Paper"));
    // The label stretches its pixmap to whatever rectangle it has, so sizing the picture with the
    // bars needs no new scaling of the source.
    Image1->setScaledContents(true);
    Image1->setGeometry(10, 22, 247, 273);
    Label7 = named(new QLabel(Panel1), "Label7");
    Label7->setGeometry(4, 2, 259, 18);
    Label7->setAlignment(Qt::AlignCenter);
    Label9 = named(new QLabel(Panel1), "Label9");
    Label9->setGeometry(4, 297, 259, 18);
    Label9->setAlignment(Qt::AlignCenter);

    HScrollBar = named(new QScrollBar(Qt::Horizontal, TabItem1), "HScrollBar");
    HScrollBar->setGeometry(kPaperOffset.x(), kPaperOffset.y() + 318, 282, 14);
    VScrollBar = named(new QScrollBar(Qt::Vertical, TabItem1), "VScrollBar");
    VScrollBar->setGeometry(kPaperOffset.x() + 282, kPaperOffset.y(), 16, 317);
    HScrollBar->setRange(0, 100);
    HScrollBar->setValue(96);
    VScrollBar->setRange(0, 100);
    VScrollBar->setValue(90);

    GroupBox1 = named(new QGroupBox(QStringLiteral(" Select "), TabItem1), "GroupBox1");
    GroupBox1->setToolTip(
        QStringLiteral("Select Photo Size or Position on Paper to Move or Enlarge"));
    GroupBox1->setGeometry(262, 338, 90, 66);
    RDSIZE = named(new QRadioButton(QStringLiteral("Size"), GroupBox1), "RDSIZE");
    RDSIZE->setGeometry(8, 18, 78, 20);
    RDSIZE->setChecked(true);
    RDPOS = named(new QRadioButton(QStringLiteral("Place"), GroupBox1), "RDPOS");
    RDPOS->setGeometry(8, 40, 78, 20);

    auto* titleLabel = new QLabel(QStringLiteral("Enter Picture Title:"), TabItem1);
    titleLabel->setGeometry(12, 336, 172, 14);
    Edit1 = named(new QLineEdit(TabItem1), "Edit1");
    Edit1->setGeometry(12, 350, 172, 20);
    auto* descLabel = new QLabel(QStringLiteral("Enter Picture Description:"), TabItem1);
    descLabel->setGeometry(12, 371, 172, 14);
    Edit2 = named(new QLineEdit(TabItem1), "Edit2");
    Edit2->setGeometry(12, 385, 172, 20);
}

void TPrntPrmpt1::buildAlbumTab()
{
    TabItem2 = named(new QWidget, "TabItem2");
    TabControl1->addTab(TabItem2, QStringLiteral("Print Album"));
    auto* albumLabel = new QLabel(QStringLiteral("Select Photo Album:"), TabItem2);
    albumLabel->setGeometry(12, 16, 200, 20);
    CMBALBUMS = named(new QComboBox(TabItem2), "CMBALBUMS");
    CMBALBUMS->setGeometry(12, 38, 132, 24);
    CMBALBUMS->view()->setMinimumWidth(240); // long album names in the open list
    Label1 =
        named(new QLabel(QStringLiteral("Click OK to Print a List of Favorite Pictures"), TabItem2),
              "Label1");
    Label1->setWordWrap(true);
    Label1->setGeometry(12, 80, 242, 40);
}

void TPrntPrmpt1::buildTextTab()
{
    TabItem3 = named(new QWidget, "TabItem3");
    TabControl1->addTab(TabItem3, QStringLiteral("Text File Print"));
    auto* l = new QVBoxLayout(TabItem3);
    Memo1 = named(new QPlainTextEdit(TabItem3), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(mono);
    l->addWidget(Memo1);
}

void TPrntPrmpt1::connectHandlers()
{
    connectGuarded(Edit1, &QLineEdit::textChanged, this, &TPrntPrmpt1::Edit1Change);
    connectGuarded(Edit2, &QLineEdit::textChanged, this, &TPrntPrmpt1::Edit2Change);
    connectGuarded(RDSIZE, &QRadioButton::clicked, this, &TPrntPrmpt1::RDSIZEClick);
    connectGuarded(RDPOS, &QRadioButton::clicked, this, &TPrntPrmpt1::RDPOSClick);
    connectGuarded(HScrollBar, &QScrollBar::valueChanged, this, &TPrntPrmpt1::HScrollBarChange);
    connectGuarded(VScrollBar, &QScrollBar::valueChanged, this, &TPrntPrmpt1::VScrollBarChange);
    connectGuarded(OKBtn, &QPushButton::clicked, this, &TPrntPrmpt1::OKBtnClick);
    connectGuarded(CancelBtn, &QPushButton::clicked, this, &TPrntPrmpt1::CancelBtnClick);
    connectGuarded(HelpBtn, &QPushButton::clicked, this, &TPrntPrmpt1::HelpBtnClick);
}

// Runs at each show and resets the size/place choice, the album list and the tab. The table must
// be open before loadPreview, which may look up a stored picture in it.
void TPrntPrmpt1::FormShow()
{
    if (links_.mainPos)
        move(links_.mainPos());
    MULTPLYFONT = state_.options.MAC_FLG ? 1 : 7;
    // The bar lengths in pixels, handed to the print helpers together with the bar values when the
    // picture is sized or moved.
    WKHEIGHT = float(VScrollBar->height());
    WKWIDTH = float(HScrollBar->width());
    RDSIZE->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand to bring the two flags in
    // line with the button.
    RDSIZEClick();

    CMBALBUMS->clear();
    if (links_.albumLists)
        CMBALBUMS->addItems(links_.albumLists());
    if (CMBALBUMS->count() > 0)
        CMBALBUMS->setCurrentIndex(0);

    // A copy, not a reference: classifyFile receives the whole state along with the path, and the
    // copy stays valid whatever happens to the state.
    const QString path = state_.current.CURRFILE_PATH;
    // Without a current file just the album list can be printed. The table stays as it was here;
    // OKBtnClick opens it when an album is printed.
    if (path.trimmed().isEmpty()) {
        TabControl1->setCurrentWidget(TabItem2);
        return;
    }
    catalogue::classifyFile(state_, path); // the kind decides the tab
    OpenItemTable();
    if (state_.kinds.IMAGEFILE_FLG) {
        loadPreview();
        const QString status = main_.Status();
        // Setting the text fires textChanged, and so Edit1Change and Edit2Change fill the captions
        // on the paper as well.
        Edit1->setText(QStringLiteral("Picture of ") + status);
        Edit2->setText(status + QStringLiteral(" Description"));
        TabControl1->setCurrentWidget(TabItem1);
    } else {
        loadTextFile();
        TabControl1->setCurrentWidget(TabItem3);
    }
    // Done after loadPreview, whose lookup by ID goes with the ID order that OpenItemTable sets.
    if (ClientDataSet1.Active())
        ClientDataSet1.SetIndexFieldNames(QStringLiteral("MediaList;Name"));
}

// The picture tab's picture, by where the current file was chosen; one that cannot be read
// leaves the last preview and says why.
void TPrntPrmpt1::loadPreview()
{
    // With no link to the main window, the current file is taken as chosen on the Select tab and
    // read from disk.
    const int tab = links_.activeTab ? links_.activeTab() : kSelectTab;
    const QString& path = state_.current.CURRFILE_PATH;
    platform::image::ImageResult r;
    // On the Organize tab the option decides the source: with image paths in use the file itself
    // is decoded, otherwise the picture stored in the item table under CURRENT_TAG.
    if (tab == kSelectTab || (tab == kOrganizeTab && state_.options.USEIMGPATH_FLG)) {
        r = platform::image::decodeFileScaled(path, kPreviewDecodeBox);
    } else if (tab == kOrganizeTab) {
        // An inactive table yields an empty array, so a missing item file and an item without a
        // picture end in the same message below.
        const QByteArray stored =
            ClientDataSet1.Active()
                ? ClientDataSet1.PeekPicture(QStringLiteral("ID"), state_.current.CURRENT_TAG,
                                             QStringLiteral("Image"))
                : QByteArray();
        if (stored.isEmpty())
            r.error = QStringLiteral("The album item's picture was not found.");
        else
            r = platform::image::decodeBytes(stored, kPreviewDecodeBox);
    } else {
        FitPreview(); // other tabs keep the last picture
        return;
    }
    if (!r.ok()) {
        platform::ui::dialogs().notice(
            this, QStringLiteral("Cannot show the picture to print: %1").arg(r.error));
        return;
    }
    showPicture(r.image);
}

// Keeps the decoded picture in picture_ for printing and gives the label a smaller copy for the
// screen. The aspect ratio can be ignored in the scaling because the target size was already
// worked out by fitWithin.
void TPrntPrmpt1::showPicture(const QImage& picture)
{
    picture_ = picture;
    const QSize shown = platform::image::fitWithin(picture.size(), Panel1->size());
    Image1->setPixmap(
        QPixmap::fromImage(picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    FitPreview();
}

void TPrntPrmpt1::loadTextFile()
{
    const print::TextLines text = print::readTextForPrint(state_.current.CURRFILE_PATH);
    // Cleared before the result is checked: a refused file leaves the memo empty, and that is what
    // OKBtnClick tests to decide there is nothing to print.
    Memo1->clear();
    if (!text.ok()) {
        platform::ui::dialogs().notice(this, text.error);
        return;
    }
    // A style sheet, so the program's style sheet does not override the colour.
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #00008b; }"));
    Memo1->setPlainText(text.lines.join(QLatin1Char('\n')));
}

// Brings the table to a known state: closed, unfiltered, then opened from the current item file. A
// missing name or file is not an error here; the table just stays inactive, so callers must test
// Active() before they read it.
void TPrntPrmpt1::OpenItemTable()
{
    if (ClientDataSet1.Active())
        ClientDataSet1.Close();
    // A filter left on the shared table would hide items from the next lookup or listing.
    ClientDataSet1.SetFilter(QString());
    ClientDataSet1.SetFiltered(false);
    // This window only reads the items; their pictures are read one at a time when shown.
    ClientDataSet1.SetNeverWrites(true);
    ClientDataSet1.SetFileName(links_.itemFile ? links_.itemFile() : QString());
    if (!ClientDataSet1.FileName().isEmpty() && QFileInfo(ClientDataSet1.FileName()).isFile())
        ClientDataSet1.Open();
    if (ClientDataSet1.Active())
        ClientDataSet1.SetIndexFieldNames(QStringLiteral("ID"));
}

// Lays the picture out afresh on the paper. With no picture loaded, the label's own size stands in
// for the picture's, so the helper still has proportions to work with. While SKIP_FLG is set,
// HScrollBarChange returns without touching the rectangle.
void TPrntPrmpt1::FitPreview()
{
    SKIP_FLG = true;
    const QSize picture = picture_.isNull() ? Image1->size() : picture_.size();
    Image1->setGeometry(print::FitPreview(Image1->geometry(), Panel1->size(), picture));
    SKIP_FLG = false;
}

void TPrntPrmpt1::Edit1Change()
{
    Label7->setText(Edit1->text());
}

void TPrntPrmpt1::Edit2Change()
{
    Label9->setText(Edit2->text());
}

// The two flags are kept opposite by this handler and RDPOSClick. The scroll handlers pass on
// RDSIZE_FLG alone: true makes a bar change the size, false the place.
void TPrntPrmpt1::RDSIZEClick()
{
    RDSIZE_FLG = true;
    RDPOS_FLG = false;
}

void TPrntPrmpt1::RDPOSClick()
{
    RDPOS_FLG = true;
    RDSIZE_FLG = false;
}

// Works from the label's present rectangle, so changes made by either bar add up on the same
// picture.
void TPrntPrmpt1::HScrollBarChange()
{
    if (SKIP_FLG)
        return;
    Image1->setGeometry(
        print::horizontalBarChange(Image1->geometry(), HScrollBar->value(), WKWIDTH, RDSIZE_FLG));
}

void TPrntPrmpt1::VScrollBarChange()
{
    Image1->setGeometry(print::verticalBarChange(Image1->geometry(), VScrollBar->value(), WKHEIGHT,
                                                 RDSIZE_FLG, Panel1->size(), Panel1->pos()));
}

void TPrntPrmpt1::resizeEvent(QResizeEvent* event)
{
    Window::resizeEvent(event);
    FormResize();
}

// Spreads the width over fixed-position widgets; heights stay as built. At the minimum width of
// 372 the group box lands at 372 - 90 - 20 = 262 and the title field is 372 - 200 = 172 wide, the
// same as in buildPictureTab. The paper becomes 252 wide.
void TPrntPrmpt1::FormResize()
{
    const int w = width();
    GroupBox1->move(w - GroupBox1->width() - 20, GroupBox1->y());
    Panel1->resize(w - 120, Panel1->height());
    // Can shrink the picture but not widen it: at a paper width of 252 the limit is 232, so a
    // picture 247 wide is cut to 232, while one 100 wide stays 100.
    Image1->resize(std::min(Image1->width(), Panel1->width() - 20), Image1->height());
    Label7->resize(Panel1->width() - 8, Label7->height());
    Label9->resize(Panel1->width() - 8, Label9->height());
    // The paper starts at x = 12, so paper width + 15 puts the bar 3 pixels past its right edge.
    VScrollBar->move(Panel1->width() + 15, VScrollBar->y());
    HScrollBar->resize(Panel1->width() + 15, HScrollBar->height());
    Edit1->resize(w - 200, Edit1->height());
    Edit2->resize(w - 200, Edit2->height());
    Label1->resize(w - 130, Label1->height());
    CMBALBUMS->resize(w - 240, CMBALBUMS->height());
}

// Tests for something to print come before the canvas is created, so an empty tab starts no job.
// The window stays open afterwards.
void TPrntPrmpt1::OKBtnClick()
{
    QWidget* tab = TabControl1->currentWidget();
    const bool album = tab == TabItem2;
    if (album && CMBALBUMS->currentIndex() < 0)
        return; // no album to print
    if (tab == TabItem3 && Memo1->document()->isEmpty())
        return; // no text file loaded, or it was refused
    // Declared before the page printer, which works on it: locals are destroyed in reverse order,
    // so the canvas outlives p.
    std::unique_ptr<platform::print::PrintCanvas> printer = Printer();
    print::PagePrinter p(*printer, state_.options.MAC_FLG, Now());
    p.PageX = print::kListPageX;
    p.PageY = print::kListPageY;
    p.PAGENO = 1;
    // The rectangle and the paper size go together, since the position on the preview means
    // something only in relation to the paper it was set on.
    if (tab == TabItem1) {
        print::PrintPicture(
            p, {Edit1->text(), Edit2->text(), picture_, Image1->geometry(), Panel1->size()});
    } else if (album) {
        // Opened again for each album print, so the list comes from the file as it is now, and
        // also works when FormShow returned early on a blank path.
        OpenItemTable();
        if (!ClientDataSet1.Active())
            return; // no item file yet: no album holds anything
        struct CloseAfter {
            platform::TClientDataSet& t;
            ~CloseAfter()
            {
                // The table is closed on each way out, including an exception from PrintAlbum. An
                // error from Close is swallowed because an exception leaving a destructor would
                // end the program.
                try {
                    t.Close(); // read-only: nothing is written
                } catch (const platform::Error&) {
                }
            }
        } closeAfter{ClientDataSet1};
        print::PrintAlbum(p, ClientDataSet1, CMBALBUMS->currentText());
    } else {
        // Undoes the join in loadTextFile. Empty parts are kept, so "a", "", "b" comes back as
        // three lines with the blank one in place.
        print::PrintTextFile(p, Memo1->toPlainText().split(QLatin1Char('\n')),
                             state_.current.CURRFILE_NAME);
    }
}

void TPrntPrmpt1::CancelBtnClick()
{
    close();
}

void TPrntPrmpt1::HelpBtnClick()
{
    // Set before the call, so that the flag is already up when the help opens.
    state_.help.FRMPRNTPRNT_FLG = true;
    main_.ShowHelp();
}
