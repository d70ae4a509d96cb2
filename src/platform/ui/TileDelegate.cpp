#include "platform/ui/TileDelegate.h"

#include "platform/ui/Contrast.h"
#include "platform/ui/Log.h"
#include "platform/ui/TileList.h"
#include "platform/ui/TileModel.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QtMath>

#include <functional>

namespace platform::ui {

namespace {

constexpr int kMargin = 6;
constexpr qreal kRadius = 6;
constexpr int kBoxStep = 32; // thumbnails are asked for in steps, so a resize reuses them

QFont captionFont(const QFont& base)
{
    QFont f = base;
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont smallFont(const QFont& base)
{
    QFont f = base;
    f.setPointSizeF(qMax(6.0, base.pointSizeF() - 1.5));
    return f;
}

// The square a thumbnail is decoded for: the picture area in device pixels, rounded up.
QSize thumbnailBox(QSize area, qreal dpr)
{
    const int side = int(qMax(area.width(), area.height()) * dpr);
    const int rounded = (side + kBoxStep - 1) / kBoxStep * kBoxStep;
    return {qMax(kBoxStep, rounded), qMax(kBoxStep, rounded)};
}

// The card: a soft shadow under a rounded fill with its border, in a box of its own size.
void drawCard(QPainter& p, const QRectF& r, const QColor& fill, const QPen& border)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawRoundedRect(r.translated(0, 1.5), kRadius, kRadius);
    p.setBrush(fill);
    p.setPen(border);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// Antialiased shapes are most of a tile's painting, and the tiles of one folder share a few sizes
// and colours: each picture drawn by draw (in a box of size at the origin) is made once for its
// key and then copied to at.
void paintCached(QPainter& p, const QString& key, QPoint at, QSize size,
                 const std::function<void(QPainter&)>& draw)
{
    const qreal dpr = p.device()->devicePixelRatioF();
    const QString fullKey = key + QStringLiteral(":%1").arg(dpr);
    QPixmap picture;
    if (!QPixmapCache::find(fullKey, &picture)) {
        picture = QPixmap(qCeil(size.width() * dpr), qCeil(size.height() * dpr));
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter c(&picture);
        c.setRenderHint(QPainter::Antialiasing);
        draw(c);
        c.end();
        QPixmapCache::insert(fullKey, picture);
    }
    p.drawPixmap(at, picture);
}

void paintCard(QPainter& p, const QRect& r, const QColor& fill, const QPen& border)
{
    constexpr int kShadowRoom = 3; // the shadow reaches below the card
    const QString key = QStringLiteral("qm-tile-card:%1:%2:%3:%4:%5")
                            .arg(r.width())
                            .arg(r.height())
                            .arg(fill.rgba())
                            .arg(border.color().rgba())
                            .arg(border.widthF());
    paintCached(p, key, r.topLeft(), r.size() + QSize(0, kShadowRoom), [&](QPainter& c) {
        drawCard(c, QRectF(0, 0, r.width(), r.height()), fill, border);
    });
}

void paintBackground(QPainter& p, const QRect& r, const Tile& tile, QStyle::State state,
                     const QPalette& palette)
{
    QColor fill = QColor::fromRgba(tile.BackgroundColor);
    const QColor highlight = palette.color(QPalette::Highlight);
    if (state & QStyle::State_Selected) {
        const qreal a = 0.12;
        fill = QColor::fromRgbF(fill.redF() * (1 - a) + highlight.redF() * a,
                                fill.greenF() * (1 - a) + highlight.greenF() * a,
                                fill.blueF() * (1 - a) + highlight.blueF() * a, fill.alphaF());
    }
    QPen border(fill.darker(118), 1);
    if (state & QStyle::State_Selected)
        border = QPen(highlight, 2);
    else if (state & QStyle::State_MouseOver)
        border = QPen(highlight.lighter(130), 1.5);
    paintCard(p, r, fill, border);
}

void paintPicture(QPainter& p, const QRect& area, const QImage& picture)
{
    const QSize size = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QSize drawn = picture.width() <= area.width() && picture.height() <= area.height()
                            ? picture.size()
                            : size;
    QRect target(QPoint(0, 0), drawn);
    target.moveCenter(area.center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
}

// A page with a folded corner and the badge text on it, for tiles without a picture.
void drawFileGlyph(QPainter& p, const QRect& area, const QString& badge, QColor ink,
                   const QFont& font)
{
    const int h = qMin(area.height(), int(area.width() * 1.1));
    const int w = h * 3 / 4;
    QRectF page(0, 0, w, h);
    page.moveCenter(QRectF(area).center());
    const qreal fold = w * 0.28;
    QPainterPath path;
    path.moveTo(page.topLeft());
    path.lineTo(page.right() - fold, page.top());
    path.lineTo(page.right(), page.top() + fold);
    path.lineTo(page.bottomRight());
    path.lineTo(page.bottomLeft());
    path.closeSubpath();
    ink.setAlpha(70);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawPath(path);
    p.drawLine(QPointF(page.right() - fold, page.top()),
               QPointF(page.right() - fold, page.top() + fold));
    p.drawLine(QPointF(page.right() - fold, page.top() + fold),
               QPointF(page.right(), page.top() + fold));
    if (badge.isEmpty())
        return;
    QFont f = captionFont(font);
    f.setPointSizeF(qMax(7.0, w / 7.0));
    p.setFont(f);
    ink.setAlpha(150);
    p.setPen(ink);
    p.drawText(page.adjusted(2, fold, -2, 0), Qt::AlignCenter,
               QFontMetrics(f).elidedText(badge, Qt::ElideRight, int(page.width()) - 4));
}

// The same page for each size, ink, badge and font: the tiles of a folder's files share a few.
void paintFileGlyph(QPainter& p, const QRect& area, const QString& badge, const QColor& ink,
                    const QFont& font)
{
    const QString key = QStringLiteral("qm-tile-page:%1:%2:%3:%4:%5")
                            .arg(area.width())
                            .arg(area.height())
                            .arg(ink.rgba())
                            .arg(font.key(), badge);
    paintCached(p, key, area.topLeft(), area.size(), [&](QPainter& c) {
        drawFileGlyph(c, QRect(QPoint(0, 0), area.size()), badge, ink, font);
    });
}

// The ink moved a little towards the background, as long as it stays readable there.
QColor softerInk(const QColor& ink, const QColor& background)
{
    const qreal a = 0.3;
    const QColor soft = QColor::fromRgbF(ink.redF() * (1 - a) + background.redF() * a,
                                         ink.greenF() * (1 - a) + background.greenF() * a,
                                         ink.blueF() * (1 - a) + background.blueF() * a);
    return readableInk(background.rgba(), soft.rgba()) == soft.rgba() ? soft : ink;
}

void paintLoading(QPainter& p, const QRect& area, QColor ink)
{
    QRect box(0, 0, area.width() * 3 / 5, area.height() * 3 / 5);
    box.moveCenter(area.center());
    ink.setAlpha(22);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(box, 4, 4);
}

void paintBadge(QPainter& p, const QRect& tile, const QString& badge, const QFont& font)
{
    QFont f = smallFont(font);
    f.setWeight(QFont::Bold);
    const QFontMetrics fm(f);
    const QString text = fm.elidedText(badge, Qt::ElideRight, tile.width() / 2);
    QRect r(0, 0, fm.horizontalAdvance(text) + 10, fm.height() + 2);
    r.moveTopRight(tile.topRight() + QPoint(-4, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x44, 0x55, 215));
    p.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

} // namespace

TileDelegate::TileDelegate(TileList* list) : QAbstractItemDelegate(list), list_(list) {}

QSize TileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return list_->tileSize() + QSize(TileList::kSpacing, TileList::kSpacing);
}

QRect TileDelegate::pictureRect(const QRect& rect, const QFont& font) const
{
    int text = QFontMetrics(captionFont(font)).height() + 4;
    if (list_->notesVisible())
        text += QFontMetrics(smallFont(font)).height();
    return rect.adjusted(kMargin, kMargin, -kMargin, -(kMargin + text));
}

void TileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    Tile tile = list_->model_->shownCopy(index.row());
    if (list_->customize_) {
        try {
            list_->customize_(tile);
        } catch (const std::exception& e) {
            // Painting cannot show a message; the tile keeps its own look and the log says why.
            qCWarning(lcUi) << "Tile customising failed:" << e.what();
            tile = list_->model_->shownCopy(index.row());
        } catch (...) {
            qCWarning(lcUi) << "Tile customising failed.";
            tile = list_->model_->shownCopy(index.row());
        }
    }
    // The tile sits in the middle of its grid cell, leaving the spacing around it.
    QRect r(QPoint(0, 0), list_->tileSize());
    r.moveCenter(option.rect.center());

    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintBackground(p, r, tile, option.state, option.palette);

    // The tile keeps the owner's colours; only the text turns dark or light where the
    // owner's caption colour would not be readable on that background.
    const QColor ink = QColor::fromRgba(readableInk(tile.BackgroundColor, tile.CaptionColor));
    const QRect picArea = pictureRect(r, option.font);
    if (picArea.height() > 8) {
        const QImage picture = list_->pictureFor(
            tile, thumbnailBox(picArea.size(), painter->device()->devicePixelRatioF()));
        if (!picture.isNull())
            paintPicture(p, picArea, picture);
        else if (const QString& key = tile.BitmapPath.isEmpty() ? tile.BitmapKey : tile.BitmapPath;
                 !key.isEmpty() && !list_->failedPaths_.contains(key)) {
            list_->awaited_.insert(key, index.row());
            paintLoading(p, picArea, ink);
        } else
            paintFileGlyph(p, picArea, tile.Badge, ink, option.font);
    }

    const QFont capFont = captionFont(option.font);
    const int capHeight = QFontMetrics(capFont).height();
    const QRect capRect(r.left() + kMargin, picArea.bottom() + 4, r.width() - 2 * kMargin,
                        capHeight);
    p.setFont(capFont);
    p.setPen(ink);
    p.drawText(capRect, Qt::AlignHCenter | Qt::AlignVCenter,
               QFontMetrics(capFont).elidedText(tile.Caption, Qt::ElideMiddle, capRect.width()));

    if (list_->notesVisible() && !tile.Notes.isEmpty()) {
        const QFont notesFont = smallFont(option.font);
        const QColor notesInk = softerInk(ink, QColor::fromRgba(tile.BackgroundColor));
        const QRect notesRect(capRect.left(), capRect.bottom() + 1, capRect.width(),
                              QFontMetrics(notesFont).height());
        p.setFont(notesFont);
        p.setPen(notesInk);
        p.drawText(
            notesRect, Qt::AlignHCenter | Qt::AlignVCenter,
            QFontMetrics(notesFont).elidedText(tile.Notes, Qt::ElideRight, notesRect.width()));
    }
    if (!tile.Badge.isEmpty())
        paintBadge(p, r, tile.Badge, option.font);
    p.restore();
}

} // namespace platform::ui
