// The photo editor's drawing on the picture: the switches of the four tabs, the Draw and Text
// tabs, and the mouse on the picture. The picture is left alone while a drag runs (the rubber
// band lives on a layer above it) and is drawn into once, at the release.

#include "presentation/EditorWidgets.h"
#include "presentation/PictEdit.h"
#include "presentation/editor/TextBox.h"
#include "presentation/editor/ToolGeometry.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

using namespace presentation::editor;

namespace {

// Turns mouse drags on Image1 into marks on its picture. DRAW_FLG lets the mouse handlers run and
// DRAW_MODE names the tool; the switch handlers set both and keep the buttons in step. A press
// fixes the start point and the working box WKRECT in picture coordinates, a move stretches that
// box for the box tools, and the release sets up the shared Canvas and lets drawTool paint.
// takePicture empties Image1 and Image6 and putPicture fills them again, so the two must be called
// as a pair around the drawing.
bool isBoxTool(const QString& mode)
{
    return mode == QLatin1String("RECTANGLE") || mode == QLatin1String("RNDRECTANGLE") ||
           mode == QLatin1String("ELLIPSE");
}

// The modes whose release takes both pen and fill from DRAW_COLOR. SHAPE, MERGE and FONT are left
// out because they bring colours or pixels of their own.
bool isDrawTabTool(const QString& mode)
{
    return isBoxTool(mode) || mode == QLatin1String("LINE") || mode == QLatin1String("POINT") ||
           mode == QLatin1String("ARC");
}

// Whatever is not one of the two rectangles comes out as an ellipse, so ask isBoxTool first, as
// Image1MouseMove does.
presentation::BandOverlay::Shape bandShape(const QString& mode)
{
    using S = presentation::BandOverlay::Shape;
    if (mode == QLatin1String("RECTANGLE"))
        return S::Rect;
    if (mode == QLatin1String("RNDRECTANGLE"))
        return S::RoundRect;
    return S::Ellipse;
}

} // namespace

// ---------------------------------------------------------------- switches

void TPictEdit1::ResetDrawSwitches()
{
    // TDrwOnOffBtn3 and DRAW3_FLG are left alone: choosing an area of the merge picture may stay
    // on while drawing on Image1 changes hands.
    for (QToolButton* b : {TDOnOff, TDrwOnOffBtn, TDrwOnOffBtn2, TDMergeBtn})
        presentation::showSwitch(b, Image5, false);
    DRAW_FLG = false;
    DRAW2_FLG = false;
    DRAW4_FLG = false;
    DRAW_MODE.clear();
}

void TPictEdit1::chooseTool(const char* mode)
{
    DRAW_MODE = QString::fromLatin1(mode);
    DRAW_FLG = true;
    presentation::showSwitch(TDOnOff, Image5, true);
    const bool arc = DRAW_MODE == QLatin1String("ARC");
    // The casts give the list one element type; sliders and labels together would not deduce one.
    // The two angle sliders and their end labels matter to ARC alone.
    for (QWidget* w : {static_cast<QWidget*>(TrackBar3), static_cast<QWidget*>(TrackBar4),
                       static_cast<QWidget*>(ArcEndLabel1), static_cast<QWidget*>(ArcEndLabel2)})
        w->setVisible(arc);
}

void TPictEdit1::TDLineClick()
{
    chooseTool("LINE");
}
void TPictEdit1::TDDotsClick()
{
    chooseTool("POINT");
}
void TPictEdit1::TDArchClick()
{
    chooseTool("ARC");
}
void TPictEdit1::TDRectClick()
{
    chooseTool("RECTANGLE");
}
void TPictEdit1::TDRndRectClick()
{
    chooseTool("RNDRECTANGLE");
}
void TPictEdit1::TDEclipseClick()
{
    chooseTool("ELLIPSE");
}

// Switching off keeps DRAW_MODE, but switching on clears it through ResetDrawSwitches. After that
// a release draws nothing until a tool button calls chooseTool.
void TPictEdit1::TDOnOffClick()
{
    if (DRAW_FLG) {
        presentation::showSwitch(TDOnOff, Image5, false);
        DRAW_FLG = false;
        return;
    }
    ResetDrawSwitches();
    presentation::showSwitch(TDOnOff, Image5, true);
    if (Image1->wrapMode() != platform::ui::WrapMode::Original)
        Image1DblClick(); // back to its own size from the top-left corner
    // Has to come after ResetDrawSwitches, which sets the flag to false.
    DRAW_FLG = true;
}

void TPictEdit1::TDrwOnOffBtnClick()
{
    if (DRAW2_FLG) {
        presentation::showSwitch(TDrwOnOffBtn, Image5, false);
        DRAW_FLG = DRAW2_FLG = false;
        DRAW_MODE.clear();
        return;
    }
    // Clears the other modes first, so that Shapes, Merge and Text take over from one another
    // instead of adding up. DRAW_FLG then opens the mouse handlers, and DRAW2_FLG is what drawTool
    // tests before it draws a shape.
    ResetDrawSwitches();
    presentation::showSwitch(TDrwOnOffBtn, Image5, true);
    DRAW_FLG = DRAW2_FLG = true;
    DRAW_MODE = QStringLiteral("SHAPE");
}

// Tests DRAW2_FLG like the Shapes switch, so Merge pressed while Shapes is on turns drawing off.
void TPictEdit1::TDMergeBtnClick()
{
    if (DRAW2_FLG) {
        presentation::showSwitch(TDMergeBtn, Image5, false);
        DRAW_FLG = DRAW2_FLG = false;
        DRAW_MODE.clear();
        return;
    }
    ResetDrawSwitches();
    presentation::showSwitch(TDMergeBtn, Image5, true);
    DRAW_FLG = DRAW2_FLG = true;
    DRAW_MODE = QStringLiteral("MERGE");
}

// Has a flag of its own, so pressing it while Shapes is on goes straight to text: DRAW4_FLG is
// false, the reset clears DRAW2_FLG, and DRAW_MODE goes from SHAPE to FONT.
void TPictEdit1::TDrwOnOffBtn2Click()
{
    if (DRAW4_FLG) {
        presentation::showSwitch(TDrwOnOffBtn2, Image5, false);
        DRAW_FLG = DRAW4_FLG = false;
        DRAW_MODE.clear();
        return;
    }
    ResetDrawSwitches();
    presentation::showSwitch(TDrwOnOffBtn2, Image5, true);
    DRAW_FLG = DRAW4_FLG = true;
    DRAW_MODE = QStringLiteral("FONT");
}

// Independent of DRAW_FLG and DRAW_MODE: DRAW3_FLG opens the mouse handlers of Image8 on the Merge
// tab, not those of Image1.
void TPictEdit1::TDrwOnOffBtn3Click()
{
    DRAW3_FLG = !DRAW3_FLG;
    presentation::showSwitch(TDrwOnOffBtn3, Image5, DRAW3_FLG);
}

void TPictEdit1::CropBtnClick()
{
    NEEDSAVE_FLG = true;
    DRAW_FLG = true;
}

void TPictEdit1::allSwitchesOff()
{
    DRAW_FLG = DRAW2_FLG = DRAW3_FLG = DRAW4_FLG = false;
    for (QToolButton* b : {TDOnOff, TDrwOnOffBtn, TDrwOnOffBtn2, TDMergeBtn, TDrwOnOffBtn3})
        presentation::showSwitch(b, Image5, false);
}

// ---------------------------------------------------------------- pen and colour

void TPictEdit1::TrackBar2Change()
{
    // Kept apart from Canvas.penWidth because TrackBar5 writes that one too; the release on tab 0
    // copies this value back.
    DRAWPEN_THK = TrackBar2->value();
    Canvas.penWidth = DRAWPEN_THK;
}

void TPictEdit1::TrackBar3Change()
{
    WKARCANGLE = TrackBar3->value();
}

void TPictEdit1::TrackBar4Change()
{
    WKARCANGLE2 = TrackBar4->value();
}

void TPictEdit1::ColorPanel1Change()
{
    DRAW_COLOR = ColorPanel1->color();
    Canvas.fillColor = DRAW_COLOR;
}

void TPictEdit1::SetFontStyle()
{
    // A reference, so the setters change the font the canvas draws with. The boxes are read here
    // at the press, so ticking one later shows from the next press on.
    QFont& f = Canvas.font;
    f.setBold(CHKFONTBOLD->isChecked());
    f.setItalic(CHKFONTITALIC->isChecked());
    f.setUnderline(CHKFONTUNDRL->isChecked());
    f.setStrikeOut(CHKFONTSTRKE->isChecked());
}

// ---------------------------------------------------------------- the mouse on the picture

QPointF TPictEdit1::onPicture(const platform::ui::ImageView* view, QPointF pos) const
{
    return toPicture(pos, view->shownRect(), view->image().size());
}

// Prepares what the release needs. With drawing off a left press stops early, while a right press
// turns the switches off whether drawing is on or not.
void TPictEdit1::Image1MouseDown(Qt::MouseButton button, QPointF pos)
{
    if (button == Qt::RightButton) {
        allSwitchesOff(); // the tool stays chosen
        return;
    }
    if (!DRAW_FLG)
        return;
    const QPointF at = onPicture(Image1, pos);
    // Start and end begin as the same point, so a press without a move still leaves a defined
    // span.
    WKBGNREG_X = WKENDREG_X = at.x();
    WKBGNREG_Y = WKENDREG_Y = at.y();
    MOUSEDOWN_FLG = true;
    if (DRAW_MODE == QLatin1String("LINE") || DRAW_MODE == QLatin1String("ARC") ||
        DRAW_MODE == QLatin1String("POINT"))
        P1 = at;
    // The working box is set on every press, so a merge after a rectangle gets its own box.
    if (isBoxTool(DRAW_MODE) || DRAW_MODE == QLatin1String("FONT")) {
        // A placeholder of one by one until a move or the release spans the real box; for FONT the
        // text box below replaces it.
        WKRECT = QRectF(at, QSizeF(1, 1));
        FRSTRECT_FLG = FRSTRNDRECT_FLG = FRSTELLIPSE_FLG = true;
    } else if (DRAW_MODE == QLatin1String("SHAPE")) {
        WKRECT = shapeRect(at);
    } else if (DRAW_MODE == QLatin1String("MERGE")) {
        // The box takes its size from the area chosen on the merge picture. With no area chosen,
        // drawTool finds WKRECT2 empty and draws nothing.
        WKRECT = mergeRect(at, WKRECT2.size());
    }
    if (DRAW_MODE == QLatin1String("FONT")) {
        const QListWidgetItem* family = ListBox9->currentItem();
        const QListWidgetItem* size = ListBox10->currentItem();
        // Without a selected row the text is 12 high and in Arial. The same px goes to the font
        // and to the text box, so the two agree.
        const int px = size ? size->text().toInt() : 12;
        Canvas.font = textFont(family ? family->text() : QStringLiteral("Arial"), px, {});
        SetFontStyle();
        const TextBox box = textBoxAt(at, Memo1->toPlainText(), px);
        WKFONTWIDTH = box.WKFONTWIDTH;
        WKFONTHEIGHT = box.WKFONTHEIGHT;
        WKRECT = box.WKRECT;
    }
}

void TPictEdit1::Image1MouseMove(QPointF pos)
{
    if (!DRAW_FLG || !MOUSEDOWN_FLG)
        return;
    const QPointF at = onPicture(Image1, pos);
    WKENDREG_X = at.x();
    WKENDREG_Y = at.y();
    // The other tools show no band; for them the end point is merely noted.
    if (!isBoxTool(DRAW_MODE))
        return;
    WKRECT = spanRect(QPointF(WKBGNREG_X, WKBGNREG_Y), at);
    // Brings the pen from picture pixels to screen size: a picture 1000 wide shown 500 wide gives
    // 0.5, so a pen of 4 makes a band of 2. The null test avoids a division by zero.
    const double scale = Image1->image().isNull()
                             ? 1.0
                             : Image1->shownRect().width() / double(Image1->image().width());
    // In the colour and width the release will draw with.
    const double width = TabControl4->currentIndex() == 0 ? DRAWPEN_THK : Canvas.penWidth;
    band1_->setBand(bandShape(DRAW_MODE), WKRECT, DRAW_COLOR, width * scale);
}

void TPictEdit1::Image1MouseUp(Qt::MouseButton, QPointF pos)
{
    // Also ends the release of a right button, since its press has already cleared DRAW_FLG.
    if (!DRAW_FLG)
        return;
    const QPointF at = onPicture(Image1, pos);
    WKENDREG_X = at.x();
    WKENDREG_Y = at.y();
    P2 = at;
    const int tab = TabControl4->currentIndex();
    if (tab == 0)
        Canvas.penWidth = DRAWPEN_THK;
    else if (tab == 1)
        Canvas.penWidth = DRWSHPPEN_THK;
    // A FONT release leaves the text colour in Canvas.fillColor, so the Draw tab's colour must be
    // put back before drawing.
    if (isDrawTabTool(DRAW_MODE))
        Canvas.penColor = Canvas.fillColor = DRAW_COLOR;
    if (isBoxTool(DRAW_MODE) && MOUSEDOWN_FLG)
        WKRECT = spanRect(QPointF(WKBGNREG_X, WKBGNREG_Y), at);
    band1_->clearBand();

    QImage picture = takePicture();
    drawTool(picture);
    putPicture(picture);
    MOUSEDOWN_FLG = false;
    if (DRAW_MODE == QLatin1String("SHAPE") || DRAW_MODE == QLatin1String("MERGE") ||
        DRAW_MODE == QLatin1String("FONT"))
        FRSTRECT_FLG = FRSTRNDRECT_FLG = FRSTELLIPSE_FLG = false;
    recordChange(); // also when no tool matched
}

// Paints by DRAW_MODE from the points and box the mouse handlers left behind. An empty mode
// matches no branch and leaves the picture as it is.
void TPictEdit1::drawTool(QImage& picture)
{
    const QString& m = DRAW_MODE;
    // A dot is a line from press to release, so a plain click gives two equal points and a drag
    // gives a stroke.
    if (m == QLatin1String("LINE") || m == QLatin1String("POINT")) {
        Canvas.line(picture, P1, P2);
    } else if (m == QLatin1String("RECTANGLE")) {
        Canvas.rect(picture, WKRECT, 0, CHKFILL->isChecked());
    } else if (m == QLatin1String("RNDRECTANGLE")) {
        Canvas.rect(picture, WKRECT, 10, CHKFILL->isChecked());
    } else if (m == QLatin1String("ELLIPSE")) {
        Canvas.ellipse(picture, WKRECT, CHKFILL->isChecked());
    } else if (m == QLatin1String("ARC")) {
        Canvas.arc(picture, P1, arcRadii(P1, P2), WKARCANGLE, WKARCANGLE2, false);
    } else if (m == QLatin1String("SHAPE")) {
        // The mode alone is not enough: allSwitchesOff leaves SHAPE in DRAW_MODE, and CropBtnClick
        // can set DRAW_FLG again with DRAW2_FLG still off.
        if (DRAW2_FLG)
            Shapes.DrawShape(Canvas, picture, shapeIndex_, QPointF(WKBGNREG_X, WKBGNREG_Y),
                             shapeControls());
    } else if (m == QLatin1String("MERGE")) {
        const QImage& source = Image9->image(); // the clean merge picture, without outlines
        if (DRAW2_FLG && !source.isNull() && !WKRECT2.isEmpty())
            Canvas.blit(picture, source.copy(WKRECT2.toAlignedRect()), WKRECT);
    } else if (m == QLatin1String("FONT")) {
        // ColorPanel2 has no change handler, so its colour is fetched here at the release.
        Canvas.fillColor = ColorPanel2->color();
        Canvas.text(picture, WKRECT, Memo1->toPlainText());
    }
}

// The picture to draw into, as the only holder of its pixels so that drawing a few strokes
// does not copy a large picture first.
QImage TPictEdit1::takePicture()
{
    QImage picture = Image1->image();
    // QImage shares its pixels between copies. With both views emptied, the local copy is no
    // longer shared with them, so painting need not duplicate the pixels.
    Image6->setImage(QImage());
    Image1->setImage(QImage());
    return paintable(picture);
}

void TPictEdit1::putPicture(const QImage& picture)
{
    Image1->setImage(picture);
    Image6->setImage(picture); // the picture before the next drag
}
