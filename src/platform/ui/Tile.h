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
    // When Bitmap is null and BitmapPath empty: a stored picture, named by this key, whose
    // encoded bytes the list's picture source gives once the tile is on screen; decoded in the
    // background at tile size. A key names one picture for the life of the tile.
    QString BitmapKey;
    qint64 Tag = 0;
    QString DataString;

    QRgb BackgroundColor = 0xFFF0F8FF; // ARGB
    QRgb CaptionColor = 0xFF303030;    // ARGB
};

} // namespace platform::ui
