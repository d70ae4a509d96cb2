/*
 * Draws and drives the small controls of the drawing tabs: a colour chooser, switch and tool icons
 * painted in code, and an outline laid over a picture. In the chooser a hue change goes to the
 * square, the square reports the resulting colour, and setColor stores it and tells listeners once
 * per change. The outline is kept in picture pixels and converted to control pixels whenever its
 * area is measured or painted, so the picture itself stays untouched.
 */
#include "presentation/EditorWidgets.h"

#include "platform/ui/ColourPicker.h"
#include "platform/ui/ImageView.h"
#include "presentation/editor/ToolGeometry.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace presentation {

ColourPanel::ColourPanel(QRgb initial, QWidget* parent) : QWidget(parent), colour_(initial)
{
    hue_ = new platform::ui::HueStrip(this);
    quad_ = new platform::ui::ColourQuad(this);
    swatch_ = new platform::ui::ColourSwatch(this);
    hue_->setFixedSize(18, 90);
    quad_->setFixedSize(120, 90);
    swatch_->setFixedSize(36, 36);
    swatch_->setColor(initial);
    // The initial colour is given to the square before its signal is connected, so building the
    // panel emits no colorChanged.
    quad_->setColor(initial);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(4);
    g->addWidget(quad_, 0, 0, 2, 1);
    g->addWidget(hue_, 0, 1, 2, 1);
    g->addWidget(swatch_, 0, 2, Qt::AlignTop);
    g->setColumnStretch(3, 1);
    // The strip does not report to the panel itself. Its hue goes to the square, whose
    // colorChanged is the one path from a user's choice into setColor.
    connect(hue_, &platform::ui::HueStrip::hueChanged, quad_, &platform::ui::ColourQuad::setHue);
    connect(quad_, &platform::ui::ColourQuad::colorChanged, this, &ColourPanel::setColor);
}

// Takes colours both from the square and from calling code. Setting the colour already held ends
// early and emits nothing, which also stops a listener that sets the same colour back from
// looping.
void ColourPanel::setColor(QRgb argb)
{
    swatch_->setColor(argb);
    if (argb == colour_)
        return;
    colour_ = argb;
    if (quad_->color() != argb) {
        // Without the blocker the square's colorChanged could re-enter setColor before this call
        // has emitted its own signal. A colour that came from the square already matches and skips
        // this block.
        const QSignalBlocker block(quad_);
        quad_->setColor(argb);
    }
    emit colorChanged(argb);
}

std::array<QIcon, 2> switchIcons()
{
    std::array<QIcon, 2> icons;
    for (int on = 0; on < 2; ++on) {
        QPixmap pm(40, 20);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(on ? QColor(60, 170, 80) : QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(1, 3, 38, 14), 7, 7);
        p.setBrush(Qt::white);
        // The knob is 17 wide: off it spans x 3 to 20, on it spans 21 to 38, both inside the
        // track's 1 to 39.
        p.drawEllipse(QRectF(on ? 21 : 3, 1, 17, 17));
        icons[static_cast<std::size_t>(on)] = QIcon(pm);
    }
    return icons;
}

void showSwitch(QToolButton* button, const std::array<QIcon, 2>& icons, bool on)
{
    button->setIcon(icons[on ? 1 : 0]);
    button->setProperty("switchOn", on);
}

// A button that never went through showSwitch has no such property, and the invalid value reads as
// off.
bool switchShown(const QToolButton* button)
{
    return button->property("switchOn").toBool();
}

// Matches names exactly, in upper case. Qt counts arc angles in sixteenths of a degree, so the
// arc's 180 * 16 is a half circle, the upper one.
QIcon toolIcon(const QString& tool)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF box(4, 6, 16, 12);
    if (tool == QLatin1String("LINE"))
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
    else if (tool == QLatin1String("RECTANGLE"))
        p.drawRect(box);
    else if (tool == QLatin1String("RNDRECTANGLE"))
        p.drawRoundedRect(box, 4, 4);
    else if (tool == QLatin1String("ELLIPSE"))
        p.drawEllipse(box);
    else if (tool == QLatin1String("ARC"))
        p.drawArc(QRectF(4, 4, 16, 16), 0, 180 * 16);
    else {
        // The dot serves "POINT" and also any name not matched above.
        p.setBrush(QColor(40, 40, 40));
        p.drawEllipse(QPointF(12, 12), 3, 3);
    }
    return QIcon(pm);
}

// The layer is a child of the view with the view's own rectangle, so control coordinates of the
// view are valid here unchanged. Mouse events pass through to the view.
BandOverlay::BandOverlay(platform::ui::ImageView* view) : QWidget(view), view_(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view->rect());
    view->installEventFilter(this);
}

// Keeps the layer as large as the view. The event is only observed, and the view still handles it.
bool BandOverlay::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == view_ && e->type() == QEvent::Resize)
        setGeometry(view_->rect());
    return QWidget::eventFilter(watched, e);
}

QRect BandOverlay::onControl() const
{
    if (shape_ == Shape::None)
        return {};
    const QRectF r = editor::toControl(band_, view_->shownRect(), view_->image().size());
    // Half the pen lies outside the box and antialiasing spreads it further, so a pen 3 wide gives
    // a margin of 5 on each side.
    const int pad = static_cast<int>(std::ceil(width_)) + 2;
    return r.toAlignedRect().adjusted(-pad, -pad, pad, pad);
}

void BandOverlay::setBand(Shape shape, const QRectF& onPicture, QRgb colour, double width)
{
    // Has to be measured before the fields change, as onControl reads them.
    const QRect before = onControl();
    shape_ = shape;
    band_ = onPicture;
    colour_ = colour;
    width_ = width;
    const QRect after = onControl();
    // Only the band's edges change: repaint the strips along the old and the new outline.
    for (const QRect& r : {before, after}) {
        if (r.isEmpty())
            continue;
        // With a pen 3 wide pad is 7: an area up to 28 wide or high is repainted whole, since its
        // strips would meet or nearly so, and a larger one gets four strips.
        const int pad = static_cast<int>(std::ceil(width_)) + 4;
        if (r.width() <= 4 * pad || r.height() <= 4 * pad || shape_ == Shape::Ellipse) {
            update(r);
            continue;
        }
        update(QRect(r.left(), r.top(), r.width(), pad * 2));
        // QRect::bottom() is the last row inside the rectangle, so the extra 1 makes the strip end
        // on that row; right() below works the same way.
        update(QRect(r.left(), r.bottom() - pad * 2, r.width(), pad * 2 + 1));
        update(QRect(r.left(), r.top(), pad * 2, r.height()));
        update(QRect(r.right() - pad * 2, r.top(), pad * 2 + 1, r.height()));
    }
}

void BandOverlay::paintEvent(QPaintEvent*)
{
    if (shape_ == Shape::None)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Converted afresh at each paint. The pen width and the corner radius are in control pixels
    // and do not grow with the picture's scale.
    const QRectF r = editor::toControl(band_, view_->shownRect(), view_->image().size());
    p.setPen(QPen(QColor::fromRgba(colour_), width_));
    p.setBrush(Qt::NoBrush);
    switch (shape_) {
    case Shape::Rect:
        p.drawRect(r);
        break;
    case Shape::RoundRect:
        p.drawRoundedRect(r, 10, 10);
        break;
    case Shape::Ellipse:
        p.drawEllipse(r);
        break;
    case Shape::None:
        break;
    }
}

} // namespace presentation
