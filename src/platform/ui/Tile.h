#pragma once

#include <QImage>
#include <QRgb>
#include <QString>

namespace platform::ui {

// One tile of a TileList. The first six values are the owner's to read back; the colours
// may also be changed at draw time by the list's customize hook.
struct Tile {
    QString Caption;
    QString Notes; // second line, e.g. a description or the full path
    QString Badge; // short text in the top-right corner; empty shows no badge
    QImage Bitmap;
    // When Bitmap is null: a picture file whose thumbnail is loaded in the background once
    // the tile is on screen.
    QString BitmapPath;
    qint64 Tag = 0;
    QString DataString;

    QRgb BackgroundColor = 0xFFF0F8FF; // ARGB
    QRgb CaptionColor = 0xFF303030;    // ARGB
};

} // namespace platform::ui
