#pragma once

// The Text tab's fonts, sizes and the box its text is filled into.

#include <QFont>
#include <QRectF>
#include <QStringList>

namespace presentation::editor {

QStringList textFontNames(); // the 20 names of the font list, in order
QStringList textFontSizes(); // the 14 sizes, "8" to "72"

struct TextStyle {
    bool bold = false, italic = false, underline = false, strike = false;
};

// A font of a family the program names, which this system may lack. A missing family is stood
// in for by a text face of its kind (serif, monospace, script or sans): left to fontconfig's
// scoring alone, "Impact" resolves to a dingbats face that draws every letter as a symbol.
QFont namedFont(const QString& family);

// The font for a family from the list, a size in pixels and the ticked styles.
QFont textFont(const QString& family, int size, TextStyle style);

struct TextBox {
    double WKFONTWIDTH = 0;  // longest line in characters (at least 100) times the size
    double WKFONTHEIGHT = 0; // the size
    QRectF WKRECT;
};

// The box for memo text at size, clicked at click: 50 plus WKFONTWIDTH wide and 50 plus
// WKFONTHEIGHT high. Its left edge is the click and its bottom one text size below it, so with
// the canvas's trailing alignment a line of text starts at the click.
TextBox textBoxAt(QPointF click, const QString& memo, int size);

} // namespace presentation::editor
