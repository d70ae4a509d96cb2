#pragma once

#include <QAbstractItemDelegate>

namespace platform::ui {

class TileList;

// Paints one tile: background, picture (or a file-type glyph), badge, caption and notes.
class TileDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit TileDelegate(TileList* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the picture goes inside a tile drawn in rect.
    QRect pictureRect(const QRect& rect, const QFont& font) const;

private:
    TileList* list_;
};

} // namespace platform::ui
