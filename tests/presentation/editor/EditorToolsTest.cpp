// The editor's drawing tools, the editor built alone: the switches, the mouse on the picture
// at its own size and stretched, one undo entry per release, text, merge and shapes.

#include "AppFixture.h"
#include "DrawingTestSupport.h"
#include "EditorAlone.h"

#include "presentation/EditorWidgets.h"
#include "presentation/PictEdit.h"
#include "presentation/editor/ShapeTable.h"
#include "presentation/editor/ToolGeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace presentation::editor;
using namespace drawtest;

namespace {

// Drives the editor's drawing tools and reads the result back from the picture's pixels. Tests
// give positions in picture pixels; the fixture converts them to control positions and either
// calls the mouse handlers directly or sends Qt mouse events. A test has to open the editor before
// it uses the fixture's editor pointer, and the usual order is then colour and options, tool,
// mouse. The undo position, the mode text and the on/off flags are checked next to the pixels,
// because a tool can record a step without painting anything.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

class EditorToolsTest : public AppFixture {
protected:
    // The editor showing a blank 300 x 300 picture from disk.
    void open()
    {
        // The global PictEdit1 used below is the editor that this object builds, so it has to be
        // created first and stay alive for the whole test.
        alone = std::make_unique<edtest::EditorAlone>(data.path());
        QImage img = blank();
        const QString path = file("blank.png");
        img.save(path);
        alone->openDisk(path);
        ASSERT_TRUE(PictEdit1->isVisible());
        PictEdit1->resize(1000, 700);
        // Lets the new window size reach the layout before a test maps a position, since at()
        // reads the rectangle the picture is shown in at that moment.
        QApplication::processEvents();
        ed = PictEdit1;
    }

    // Refers to the picture the control holds now, so a test that compares before and after has to
    // take its own copy first.
    const QImage& picture() const { return ed->Image1->image(); }

    // A picture pixel position as the control reports the mouse there.
    QPointF at(double x, double y) const
    {
        // The mapping uses the shown rectangle and the picture size together, so the same picture
        // pixel can be named at own size and when stretched.
        return toControl(QPointF(x, y), ed->Image1->shownRect(), picture().size());
    }

    // Press and release at one position with no move between them. The handlers are called
    // directly, so Qt's event delivery is not involved; RealMouseEventsReachTheTools covers that
    // path.
    void click(double x, double y)
    {
        ed->Image1MouseDown(Qt::LeftButton, at(x, y));
        ed->Image1MouseUp(Qt::LeftButton, at(x, y));
    }

    // Sends a move halfway, a move at the end and then the release, so a tool sees intermediate
    // positions as in a real drag. From 10, 10 to 100, 50 the first move is at 55, 30.
    void drag(QPointF from, QPointF to)
    {
        ed->Image1MouseDown(Qt::LeftButton, at(from.x(), from.y()));
        ed->Image1MouseMove(at((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        ed->Image1MouseMove(at(to.x(), to.y()));
        ed->Image1MouseUp(Qt::LeftButton, at(to.x(), to.y()));
    }

    // The buttons that a right click has to show as off.
    std::vector<QToolButton*> switches() const
    {
        return {ed->TDOnOff, ed->TDrwOnOffBtn, ed->TDrwOnOffBtn2, ed->TDMergeBtn,
                ed->TDrwOnOffBtn3};
    }

    // Destroys the editor before the base fixture cleans up. Left to the member's destructor, it
    // would go only after TearDown had finished.
    void TearDown() override
    {
        alone.reset();
        AppFixture::TearDown();
    }

    std::unique_ptr<edtest::EditorAlone> alone;
    // Not owned: it points into the object held by alone, or at the program's own editor when a
    // test calls start() instead.
    TPictEdit1* ed = nullptr;
};

} // namespace

// Draws one line at own size and one while stretched, and looks for both at the same kind of
// picture coordinates. Each line is probed at its midpoint and its end: 10, 10 to 100, 50 passes
// 55, 30.
TEST_F(EditorToolsTest, ALineLandsOnThePicturesPixelsAtOwnSizeAndStretched)
{
    open();
    ed->ColorPanel1->setColor(kRed);
    ed->TDLineClick();
    click(10, 10); // a dot first: the press and release of a click
    drag({10, 10}, {100, 50});
    EXPECT_TRUE(paintedNear(picture(), 55, 30, kRed));
    EXPECT_TRUE(paintedNear(picture(), 100, 50, kRed));

    ed->Image1DblClick(); // stretched to the area, which is not the picture's shape
    ASSERT_EQ(ed->Image1->wrapMode(), platform::ui::WrapMode::Stretch);
    // Without a shown size that differs from 300 x 300, the second half would pass even if control
    // positions were used as picture pixels.
    ASSERT_NE(ed->Image1->shownRect().size(), QSize(300, 300));
    ed->ColorPanel1->setColor(kBlue);
    drag({10, 60}, {100, 100});
    EXPECT_TRUE(paintedNear(picture(), 55, 80, kBlue));
    EXPECT_TRUE(paintedNear(picture(), 100, 100, kBlue));
    // The rectangle covers pixels 8 to 102 both ways, which leaves two pixels of room around the
    // end points 10 and 100 for the width of the pen.
    EXPECT_TRUE(QRect(8, 8, 95, 95).contains(paintedBox(picture())));
}

TEST_F(EditorToolsTest, RealMouseEventsReachTheTools)
{
    open();
    ed->ColorPanel1->setColor(kRed);
    ed->TrackBar2->setValue(3);
    ed->TDRectClick();
    // Mouse events take whole control pixels, hence the rounding with toPoint.
    QTest::mousePress(ed->Image1, Qt::LeftButton, {}, at(100, 100).toPoint());
    QTest::mouseMove(ed->Image1, at(150, 120).toPoint());
    // While the drag runs the picture is untouched; the band is shown above it.
    EXPECT_EQ(paintedBox(picture()), QRect());
    QTest::mouseRelease(ed->Image1, Qt::LeftButton, {}, at(150, 120).toPoint());
    // Probes the middle of the top edge and then of the right edge of the box from 100, 100 to
    // 150, 120. The blank check after them covers 180 to 220 by 160 to 200, well past the box.
    EXPECT_TRUE(paintedNear(picture(), 125, 100, kRed));
    EXPECT_TRUE(paintedNear(picture(), 150, 110, kRed));
    EXPECT_TRUE(blankAround(picture(), 200, 180, 20));
    EXPECT_TRUE(ed->NEEDSAVE_FLG);
}

// Runs the box tools over the same 50 x 20 box, dragged from either corner, and then checks that
// the arc takes its press as a centre instead of a corner.
TEST_F(EditorToolsTest, BoxToolsSpanThePressAndThePointerEitherWay)
{
    open();
    ed->ColorPanel1->setColor(kRed);
    ed->CHKFILL->setChecked(true);
    using Tool = void (*)(TPictEdit1&);
    const Tool rect = [](TPictEdit1& e) { e.TDRectClick(); };
    const Tool rounded = [](TPictEdit1& e) { e.TDRndRectClick(); };
    const Tool ellipse = [](TPictEdit1& e) { e.TDEclipseClick(); };
    struct Case {
        Tool tool;
        QPointF from, to;
        // One pixel the filled shape must cover and one it must leave blank. For the rounded box
        // the blank one is the corner 100, 100 itself; for the ellipse it is 101, 101, inside the
        // box but outside the curve.
        QPoint inside, outside;
    };
    const Case cases[] = {
        {rect, {100, 100}, {150, 120}, {101, 101}, {200, 200}},
        {rect, {150, 120}, {100, 100}, {149, 119}, {90, 90}},
        {rounded, {150, 120}, {100, 100}, {125, 110}, {100, 100}},
        {ellipse, {100, 100}, {150, 120}, {125, 110}, {101, 101}},
    };
    for (const Case& c : cases) {
        // Takes back the previous case's shape so that each case starts on a blank picture; on the
        // first pass nothing has been drawn yet.
        ed->UndoLastStep();
        c.tool(*ed);
        drag(c.from, c.to);
        // The box is stored normalised: a drag from 150, 120 up to 100, 100 gives the same origin
        // and positive size as the opposite drag.
        EXPECT_EQ(ed->WKRECT, QRectF(100, 100, 50, 20));
        EXPECT_EQ(picture().pixel(c.inside), kRed) << ed->DRAW_MODE.toStdString();
        EXPECT_TRUE(blankAround(picture(), c.outside.x(), c.outside.y(), 0))
            << ed->DRAW_MODE.toStdString();
    }
    ed->TDArchClick();
    EXPECT_TRUE(ed->TrackBar3->isVisibleTo(ed));
    ed->TrackBar3->setValue(0);
    ed->TrackBar4->setValue(180);
    // The press is the centre and the distances to the pointer are the radii: 200 - 170 = 30
    // across and 220 - 200 = 20 down. So the lowest point is 200, 220, the rightmost 230, 200, and
    // the top at 200, 180 stays blank.
    drag({200, 200}, {170, 220}); // radii 30 and 20, the lower half
    EXPECT_TRUE(paintedNear(picture(), 200, 220, kRed));
    EXPECT_TRUE(paintedNear(picture(), 230, 200, kRed));
    EXPECT_TRUE(blankAround(picture(), 200, 180, 2));
    ed->TDLineClick();
    EXPECT_FALSE(ed->TrackBar3->isVisibleTo(ed));
}

TEST_F(EditorToolsTest, ARightClickTurnsEverySwitchOffAndKeepsTheTool)
{
    open();
    // Order matters: choosing the rectangle last turns Draw on and leaves Merge and the region
    // switch lit, so the right click has three switches to clear.
    ed->TDrwOnOffBtn3Click();
    ed->TDMergeBtnClick();
    ed->TDRectClick();
    for (QToolButton* b : {ed->TDOnOff, ed->TDMergeBtn, ed->TDrwOnOffBtn3})
        EXPECT_TRUE(presentation::switchShown(b)) << b->objectName().toStdString();
    ed->Image1MouseDown(Qt::RightButton, at(50, 50));
    ed->Image1MouseUp(Qt::RightButton, at(50, 50));
    EXPECT_FALSE(ed->DRAW_FLG || ed->DRAW2_FLG || ed->DRAW3_FLG || ed->DRAW4_FLG);
    EXPECT_EQ(ed->DRAW_MODE, "RECTANGLE");
    for (QToolButton* b : switches())
        EXPECT_FALSE(presentation::switchShown(b)) << b->objectName().toStdString();
    EXPECT_EQ(ed->IMAGE_ARRPOS(), 1); // nothing drawn, nothing recorded
    // Choosing a tool is enough to turn drawing on again after the right click.
    ed->TDDotsClick();
    EXPECT_TRUE(ed->DRAW_FLG);
    EXPECT_TRUE(presentation::switchShown(ed->TDOnOff));
}

// Walks through the switches in a fixed order, each step relying on the state the one before left.
// Merge pressed while Shapes is on only turns drawing off and needs a second press, whereas Text
// replaces Merge in a single press.
TEST_F(EditorToolsTest, SwitchesResetEachOther)
{
    open();
    ed->TDrwOnOffBtnClick();
    EXPECT_EQ(ed->DRAW_MODE, "SHAPE");
    ed->TDMergeBtnClick(); // tests the same flag as Shapes: drawing goes off
    EXPECT_FALSE(ed->DRAW_FLG);
    EXPECT_TRUE(ed->DRAW_MODE.isEmpty());
    ed->TDMergeBtnClick();
    EXPECT_EQ(ed->DRAW_MODE, "MERGE");
    ed->TDrwOnOffBtn2Click();
    EXPECT_EQ(ed->DRAW_MODE, "FONT");
    EXPECT_FALSE(ed->DRAW2_FLG);
    EXPECT_FALSE(presentation::switchShown(ed->TDMergeBtn));
    ed->TDOnOffClick(); // drawing is on, so the Draw switch only turns it off
    EXPECT_FALSE(ed->DRAW_FLG);
    // Turning drawing off with the Draw switch keeps the mode text, so the mode alone does not
    // tell whether drawing is on.
    EXPECT_EQ(ed->DRAW_MODE, "FONT");
    ed->TDOnOffClick(); // now it resets the others and turns drawing on without a tool
    EXPECT_TRUE(ed->DRAW_FLG);
    EXPECT_FALSE(ed->DRAW4_FLG);
    EXPECT_TRUE(ed->DRAW_MODE.isEmpty());
    EXPECT_TRUE(presentation::switchShown(ed->TDOnOff));
    EXPECT_FALSE(presentation::switchShown(ed->TDrwOnOffBtn2));

    ed->CropBtnClick(); // marks the picture changed, cuts nothing
    EXPECT_TRUE(ed->NEEDSAVE_FLG);
    EXPECT_TRUE(ed->DRAW_FLG);
    EXPECT_EQ(picture().size(), QSize(300, 300));
}

// With Draw on but no tool chosen, each release still adds an undo entry: the position goes from 1
// to 3 after two clicks, and the picture counts as changed although no pixel differs.
TEST_F(EditorToolsTest, TheDrawSwitchAloneStillRecordsEachClick)
{
    open();
    ed->TDOnOffClick();
    click(50, 50);
    click(60, 60);
    EXPECT_EQ(ed->IMAGE_ARRPOS(), 3);
    EXPECT_TRUE(ed->NEEDSAVE_FLG);
    EXPECT_EQ(paintedBox(picture()), QRect());
}

TEST_F(EditorToolsTest, TextGetsItsBoxFontAndStyles)
{
    open();
    ed->TabControl4->setCurrentIndex(2);
    ed->Memo1->setPlainText("Hi");
    ed->CHKFONTBOLD->setChecked(true);
    ed->CHKFONTUNDRL->setChecked(true);
    ed->CHKFONTSTRKE->setChecked(true);
    ed->ColorPanel2->setColor(kWhite);
    ed->TDrwOnOffBtn2Click();
    click(40, 150);
    EXPECT_EQ(ed->WKFONTWIDTH, 1200);
    EXPECT_EQ(ed->WKFONTHEIGHT, 12);
    // The text box is 50 larger than the font measures each way: 1200 + 50 by 12 + 50.
    EXPECT_EQ(ed->WKRECT.size(), QSizeF(1250, 62));
    EXPECT_EQ(ed->Canvas.font.family(), "Arial");
    EXPECT_TRUE(ed->Canvas.font.bold());
    EXPECT_FALSE(ed->Canvas.font.italic());
    EXPECT_TRUE(ed->Canvas.font.underline());
    EXPECT_TRUE(ed->Canvas.font.strikeOut());
    const QRect box = paintedBox(picture());
    ASSERT_FALSE(box.isEmpty());
    // The box for the painted pixels spans 38 to 77 across and 140 to 169 down, so the letters
    // have to start at about the click and stay small, however wide the text box is.
    EXPECT_TRUE(QRect(38, 140, 40, 30).contains(box)) << box.x() << "," << box.y();
    EXPECT_FALSE(ed->FRSTRECT_FLG); // the text release clears the first-press flags
}

namespace {

// A blue merge picture with a red block at 20, 20 to 40, 40.
QString mergePicture(const QString& path)
{
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(kBlue);
    // The upper bounds are exclusive, so pixels 20 to 39 are red, exactly what a selection at 20,
    // 20 of size 20 x 20 covers. One column more would bring in blue.
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            img.setPixel(x, y, kRed);
    img.save(path);
    return path;
}

} // namespace

TEST_F(EditorToolsTest, MergePutsExactlyTheSelectedPixelsWithoutTheOutline)
{
    open();
    ed->TabControl4->setCurrentIndex(3);
    dialogs.script.files = {{mergePicture(file("merge.png"))}};
    ed->TDMergeOpnBtnClick();
    ASSERT_EQ(ed->Image9->image().size(), QSize(120, 80));
    EXPECT_EQ(dialogs.script.calls.back().request.title,
              "Open Pictures To Merge with Picture Above");
    QApplication::processEvents();

    const auto on8 = [this](double x, double y) {
        return toControl(QPointF(x, y), ed->Image8->shownRect(), ed->Image8->image().size());
    };
    ed->Canvas.penColor = 0xFF00FF00; // the outline's colour, which must not reach the picture
    ed->TDrwOnOffBtn3Click();
    ed->Image8MouseDown(Qt::LeftButton, on8(40, 40)); // up-left drag
    ed->Image8MouseMove(on8(20, 20));
    ed->Image8MouseUp(Qt::LeftButton, on8(20, 20));
    EXPECT_EQ(ed->WKRECT2, QRectF(20, 20, 20, 20));

    ed->TDMergeBtnClick();
    // The 20 x 20 selection lands 50 left of and above the click and is enlarged by 50 each way,
    // so it fills 70 x 70 from 50, 50.
    click(100, 100);
    EXPECT_EQ(ed->WKRECT, QRectF(50, 50, 70, 70));
    EXPECT_EQ(paintedBox(picture()), QRect(50, 50, 70, 70));
    // Checks each pixel of the target, because a blue edge or a green outline line would be only
    // one pixel wide.
    for (int y = 50; y < 120; ++y)
        for (int x = 50; x < 120; ++x)
            ASSERT_EQ(picture().pixel(x, y), kRed) << x << "," << y;
    EXPECT_EQ(ed->IMAGE_ARRPOS(), 2);
}

TEST_F(EditorToolsTest, AnUnreadableMergeFileChangesNothing)
{
    open();
    dialogs.script.files = {{mergePicture(file("merge.png"))}};
    ed->TDMergeOpnBtnClick();
    QFile bad(file("broken.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture at all");
    bad.close();
    QDir().mkpath(file("folder.png"));
    // Three ways to fail: a file that is no picture, a folder with a picture's name, and a path
    // that does not exist. After each one both merge views must keep the 120 x 80 picture loaded
    // before.
    for (const char* name : {"broken.png", "folder.png", "missing.png"}) {
        dialogs.script.files = {{file(QString::fromLatin1(name))}};
        EXPECT_THROW(ed->TDMergeOpnBtnClick(), platform::Error) << name;
        EXPECT_EQ(ed->Image9->image().size(), QSize(120, 80)) << name;
        EXPECT_EQ(ed->Image8->image().size(), QSize(120, 80)) << name;
    }
    EXPECT_EQ(paintedBox(picture()), QRect());
    EXPECT_EQ(ed->IMAGE_ARRPOS(), 1);
    EXPECT_FALSE(ed->NEEDSAVE_FLG);
}

// Draws with each tool in turn on the same picture, undoes it and compares whole images. Region,
// text and shape are prepared first, since a tool with nothing to put down would fail the check
// that the picture changed.
TEST_F(EditorToolsTest, UndoAfterEachToolRestoresThePixels)
{
    open();
    dialogs.script.files = {{mergePicture(file("merge.png"))}};
    ed->TDMergeOpnBtnClick();
    ed->TDrwOnOffBtn3Click();
    ed->Image8MouseDown(Qt::LeftButton, QPointF(20, 20));
    ed->Image8MouseUp(Qt::LeftButton, QPointF(30, 30));
    // The second press turns region selecting off again; the selected region stays for the merge
    // tool.
    ed->TDrwOnOffBtn3Click();
    ed->ColorPanel1->setColor(kRed);
    ed->Memo1->setPlainText("Undo me");
    ed->ListBox8ItemClick(50); // STAR5
    struct Tool {
        void (*choose)(TPictEdit1&);
        int tab;
    };
    const Tool tools[] = {
        {[](TPictEdit1& e) { e.TDLineClick(); }, 0},
        {[](TPictEdit1& e) { e.TDDotsClick(); }, 0},
        {[](TPictEdit1& e) { e.TDRectClick(); }, 0},
        {[](TPictEdit1& e) { e.TDRndRectClick(); }, 0},
        {[](TPictEdit1& e) { e.TDEclipseClick(); }, 0},
        {[](TPictEdit1& e) { e.TDArchClick(); }, 0},
        {[](TPictEdit1& e) { e.TDrwOnOffBtnClick(); }, 1},
        {[](TPictEdit1& e) { e.TDrwOnOffBtn2Click(); }, 2},
        {[](TPictEdit1& e) { e.TDMergeBtnClick(); }, 3},
    };
    for (const Tool& t : tools) {
        // QImage comparison also compares formats, so both sides are brought to one format and
        // only the pixels decide.
        const QImage before = picture().convertToFormat(QImage::Format_ARGB32);
        ed->TabControl4->setCurrentIndex(t.tab);
        t.choose(*ed);
        ASSERT_TRUE(ed->DRAW_FLG);
        drag({120, 120}, {170, 160});
        ASSERT_NE(picture().convertToFormat(QImage::Format_ARGB32), before)
            << ed->DRAW_MODE.toStdString();
        ed->TUndoBtnClick();
        EXPECT_EQ(picture().convertToFormat(QImage::Format_ARGB32), before)
            << ed->DRAW_MODE.toStdString();
        // Shapes and Merge act as toggles, so with drawing still on from the last tool the next
        // choice could turn it off instead of selecting.
        ed->ResetDrawSwitches();
    }
}

TEST_F(EditorToolsTest, ShapesTabDisablesOutlinesForRoundShapesAndDrawsWithItsPen)
{
    open();
    ed->TabControl4->setCurrentIndex(1);
    for (int row : {15, 16, 30, 35}) {
        ed->ListBox8ItemClick(row);
        EXPECT_FALSE(ed->GRPSHPINN->isEnabled()) << row;
        EXPECT_FALSE(ed->Edit3->isEnabled()) << row;
    }
    ed->ListBox8ItemClick(0);
    EXPECT_TRUE(ed->GRPSHPOUT->isEnabled());
    EXPECT_FALSE(ed->Image7->image().isNull());
    EXPECT_EQ(ed->Shapes.HLDLIST8_INDEX, 0);

    ed->TrackBar5->setValue(4);
    EXPECT_EQ(ed->DRWSHPPEN_THK, 4);
    ed->Canvas.penColor = kWhite;
    ed->ListBox8ItemClick(16); // "CIRCLE 180 B"
    ed->TDrwOnOffBtnClick();
    click(100, 100);
    EXPECT_EQ(ed->Canvas.penWidth, 4);
    // The click is the centre. Paint 40 below it and none 40 above show that row 16 draws the
    // lower half.
    EXPECT_TRUE(paintedNear(picture(), 100, 140, kWhite));
    EXPECT_TRUE(blankAround(picture(), 100, 60, 3));
    EXPECT_EQ(ed->IMAGE_ARRPOS(), 2);
}

namespace {

// Where a control of page is cut: outside its parent, smaller than its text needs, or over a
// sibling; empty when every control shows whole.
QStringList cutControls(QWidget* page)
{
    QStringList cut;
    const auto name = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    };
    // Searches at any depth, so controls inside group boxes are measured against their own parent.
    // Hidden ones are skipped, which is why the page has to be the current tab.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->parentWidget())
            continue;
        if (!w->parentWidget()->rect().contains(w->geometry()))
            cut << name(w) + " leaves " + name(w->parentWidget());
        const bool text = qobject_cast<QRadioButton*>(w) || qobject_cast<QLabel*>(w) ||
                          qobject_cast<QCheckBox*>(w);
        if (text && (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height()))
            cut << name(w) + " narrower or lower than its text";
        // A line edit's preferred width is only a comfortable default, so the width is held to the
        // minimum hint and just the height to the full hint.
        if (qobject_cast<QLineEdit*>(w) &&
            (w->height() < w->sizeHint().height() || w->width() < w->minimumSizeHint().width()))
            cut << name(w) + " smaller than a number box";
        // Comparing the two pointers makes each overlapping pair count once instead of once from
        // either side.
        for (QWidget* other : w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != w && other->isVisible() && !other->isWindow() && w < other &&
                w->geometry().intersects(other->geometry()))
                cut << name(w) + " over " + name(other);
    }
    return cut;
}

} // namespace

TEST_F(EditorToolsTest, ShapesTabShowsItsOutlineControlsWhole)
{
    TVimbrel1& m = start();
    const QString path = file("blank.png");
    blank().save(path);
    m.SelectDiskFile(path);
    m.ProcessFile(path);
    m.ProcessFile2(path);
    ed = PictEdit1;
    ASSERT_TRUE(ed->isVisible());
    // As it opens, and at the smallest size the window allows; the other drawing tabs too.
    for (QSize size : {ed->size(), ed->minimumSizeHint()}) {
        // Both sizes were read before the loop began, so the second is not affected by the first
        // resize.
        ed->resize(size);
        for (int tab : {1, 0, 2, 3}) {
            ed->TabControl4->setCurrentIndex(tab);
            QApplication::processEvents();
            QWidget* page = ed->TabControl4->currentWidget();
            if (tab == 1) {
                // Tested by geometry alone, so a group box is checked here even if it is hidden,
                // which cutControls would pass over.
                for (QWidget* box :
                     {static_cast<QWidget*>(ed->GRPSHPINN), static_cast<QWidget*>(ed->GRPSHPOUT)})
                    EXPECT_TRUE(page->rect().contains(box->geometry()))
                        << box->objectName().toStdString();
            }
            const QStringList cut = cutControls(page);
            EXPECT_TRUE(cut.isEmpty()) << "tab " << tab << " at " << ed->width() << "x"
                                       << ed->height() << ": " << cut.join("; ").toStdString();
        }
    }
}
