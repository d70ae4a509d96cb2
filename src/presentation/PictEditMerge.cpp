// The photo editor's "Merge" tab: the second picture, choosing an area of it, and its scale.
// The area's outline is drawn on a layer over the picture, so the picture stays clean.

#include "presentation/EditorWidgets.h"
#include "presentation/PictEdit.h"
#include "presentation/editor/ToolGeometry.h"

#include "platform/image/ImageFile.h"
#include "platform/os/Error.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace presentation::editor;
using platform::ui::dialogs;

// Lets the user open a second picture and mark the area of it that a merge copies. Image9 keeps
// the picture for drawTool to copy from, while Image8 shows it at a changeable size inside
// ScrollBox1. With DRAW3_FLG on, a drag over Image8 sets WKRECT2 in picture coordinates, so
// changing the shown size leaves the chosen area valid.
void TPictEdit1::TDMergeOpnBtnClick()
{
    OpenDialog1.title = QStringLiteral("Open Pictures To Merge with Picture Above");
    OpenDialog1.fileName.clear();
    OpenDialog1.filter = QStringLiteral(
        "Bitmap Format Files | *.bmp;|Icon Files| *.ico;|Jpg Files| *.jpg;|Jpeg Files| "
        "*.jpeg;|Portable Network Graphics Format Files| *.png;|Graphic Interchange Format "
        "Files| *.gif;|TIFF Format Files| *.tif;|Windows Media Format Files| *.wmf;|All Files | "
        "*.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf");
    const QString chosen = dialogs().openFile(this, OpenDialog1);
    if (chosen.isEmpty())
        return;
    // Decoded with the image layer's caps; a file that cannot be read changes nothing.
    const auto result = platform::image::decodeFile(chosen);
    if (!result.ok())
        throw platform::Error(result.error.toStdString());
    Image9->setImage(result.image);
    Image8->setImage(result.image);
    band8_->clearBand();
    // The old area belonged to the old picture. While this is empty, a merge draws nothing.
    WKRECT2 = QRectF();
    image8Scale_ = 1;
    image8Stretched_ = false;
    fitImage8();
}

void TPictEdit1::fitImage8()
{
    const QSize picture = Image8->image().size();
    // Stretched fills the visible part of ScrollBox1, otherwise the scale decides: 200 by 100 at
    // 1.01 gives 202 by 101. The lower bound of one pixel keeps the control from vanishing.
    if (image8Stretched_)
        Image8->setFixedSize(ScrollBox1->viewport()->size());
    else
        Image8->setFixedSize((QSizeF(picture) * image8Scale_).toSize().expandedTo(QSize(1, 1)));
}

void TPictEdit1::Image8MouseDown(Qt::MouseButton button, QPointF pos)
{
    image8Press_ = pos;
    if (button == Qt::RightButton) {
        DRAW3_FLG = false;
        presentation::showSwitch(TDrwOnOffBtn3, Image5, false);
        return;
    }
    if (!DRAW3_FLG)
        return;
    MOUSEDOWN_FLG2 = true;
    const QPointF at = onPicture(Image8, pos);
    WKBGNREG2_X = WKENDREG2_X = at.x();
    WKBGNREG2_Y = WKENDREG2_Y = at.y();
    WKRECT2 = QRectF(at, QSizeF(1, 1));
}

void TPictEdit1::Image8MouseMove(QPointF pos)
{
    if (!DRAW3_FLG || !MOUSEDOWN_FLG2)
        return;
    const QPointF at = onPicture(Image8, pos);
    WKENDREG2_X = at.x();
    WKENDREG2_Y = at.y();
    // Rounds outwards to whole pixels, so a span from 10.4 to 20.2 becomes 10 to 21 and the
    // outline matches what gets copied.
    WKRECT2 = spanRect(QPointF(WKBGNREG2_X, WKBGNREG2_Y), at).toAlignedRect();
    band8_->setBand(presentation::BandOverlay::Shape::Rect, WKRECT2, Canvas.penColor, 1);
}

void TPictEdit1::Image8MouseUp(Qt::MouseButton button, QPointF pos)
{
    if (DRAW3_FLG && MOUSEDOWN_FLG2) {
        band8_->setBand(presentation::BandOverlay::Shape::Rect, WKRECT2, Canvas.penColor, 1);
        MOUSEDOWN_FLG2 = false;
    }
    // A left release at exactly the press position counts as a click; the slightest move makes it
    // a drag.
    if (button == Qt::LeftButton && pos == image8Press_)
        Image8Click();
}

void TPictEdit1::Image8Click()
{
    // Added, not multiplied: ten clicks from 1 give 1.10. While stretched the scale still grows,
    // but shows after the next double click.
    image8Scale_ += 0.01;
    fitImage8();
}

void TPictEdit1::Image8DblClick()
{
    image8Stretched_ = !image8Stretched_;
    fitImage8();
}

void TPictEdit1::Image9DblClick()
{
    Image8->setImage(Image9->image());
    band8_->clearBand();
}
