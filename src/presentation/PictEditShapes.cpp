// The photo editor's "Shapes" tab: choosing a shape, its preview, its colours and outlines, and
// drawing it where the picture is clicked.

#include "presentation/EditorWidgets.h"
#include "presentation/PictEdit.h"
#include "presentation/editor/ShapeTable.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>

using namespace presentation::editor;

// Connects the shape controls to the Shapes object. shapeControls takes a snapshot of the radio
// buttons, offsets and colour for each call that needs them, and Shapes draws either into its own
// preview, which showPreview passes to Image7, or into the picture between takePicture and
// putPicture. Both PreviewShape and DrawShape load the path of shapeIndex_ before they draw.
presentation::editor::ShapeControls TPictEdit1::shapeControls() const
{
    ShapeControls c;
    c.fillTicked = RDSHAPFILL->isChecked();
    c.innerTicked = RDSHAPINN->isChecked();
    c.outerTicked = RDSHAPOUT->isChecked();
    c.inner = {RDINN2->isChecked(), Edit2->text()};
    c.outer = {RDOUT2->isChecked(), Edit3->text()};
    c.panel = ColorPanel3->color();
    return c;
}

void TPictEdit1::showPreview()
{
    Image7->setImage(Shapes.preview);
}

void TPictEdit1::LoadShapePath()
{
    // The result says whether this shape takes outlines; without them the offset groups and their
    // edits are greyed out.
    const bool outlines = Shapes.LoadShapePath(shapeIndex_);
    for (QWidget* w : {static_cast<QWidget*>(GRPSHPINN), static_cast<QWidget*>(GRPSHPOUT),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3)})
        w->setEnabled(outlines);
}

void TPictEdit1::ListBox8ItemClick(int index)
{
    // QListWidget::row gives -1 for an item it does not hold; the shape chosen before then stays.
    if (index < 0 || index >= kShapeCount)
        return;
    shapeIndex_ = index;
    PreviewShape();
    // Comes second, because it adds the outline to the preview that PreviewShape has just drawn.
    DrawInnerOutline(false);
}

void TPictEdit1::PreviewShape()
{
    LoadShapePath();
    Shapes.PreviewShape(shapeIndex_, shapeControls());
    showPreview();
}

void TPictEdit1::DrawShape()
{
    QImage picture = takePicture();
    LoadShapePath();
    Shapes.DrawShape(Canvas, picture, shapeIndex_, QPointF(WKBGNREG_X, WKBGNREG_Y),
                     shapeControls());
    putPicture(picture);
}

void TPictEdit1::DrawInnerOutline(bool onPicture)
{
    // Only this branch touches the picture, so only it needs the take and put pair.
    if (onPicture) {
        QImage picture = takePicture();
        Shapes.DrawInnerOutline(Canvas, picture, true, shapeControls());
        putPicture(picture);
        return;
    }
    Shapes.DrawInnerOutlineInPreview(shapeControls());
    showPreview();
}

void TPictEdit1::DrawOuterOutline(bool onPicture)
{
    if (onPicture) {
        QImage picture = takePicture();
        Shapes.DrawOuterOutline(Canvas, picture, true, shapeControls());
        putPicture(picture);
        return;
    }
    Shapes.DrawOuterOutlineInPreview(shapeControls());
    showPreview();
}

void TPictEdit1::OffsetPathNumbers(QChar code, double n)
{
    Shapes.OffsetPathNumbers(code, n, shapeControls());
}

void TPictEdit1::RDSHAPFILLClick()
{
    Shapes.PATHFILL_CLR = ColorPanel3->color();
    Shapes.DRWFIL_FLG = true;
}

void TPictEdit1::RDSHAPINNClick()
{
    DrawInnerOutline(false);
}

void TPictEdit1::RDSHAPOUTClick()
{
    DrawOuterOutline(false);
}

void TPictEdit1::ColorPanel3Change()
{
    // One panel serves several colours, and the ticked button decides which is stored. The buttons
    // share a parent and exclude one another, so at most one test holds.
    if (RDSHAPINN->isChecked())
        Shapes.PATHINN_CLR = ColorPanel3->color();
    if (RDSHAPOUT->isChecked())
        Shapes.PATHOUT_CLR = ColorPanel3->color();
}

void TPictEdit1::TrackBar5Change()
{
    // Remembered separately because the Draw tab's slider overwrites Canvas.penWidth; a release on
    // tab 1 restores it from here.
    DRWSHPPEN_THK = TrackBar5->value();
    Canvas.penWidth = DRWSHPPEN_THK;
}
