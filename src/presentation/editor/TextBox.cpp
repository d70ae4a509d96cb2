/*
 * Builds fonts and the text box from plain values. textFont starts from namedFont, which picks a
 * fallback kind by words in the family name, and adds size and styles. textBoxAt works from
 * character counts alone and measures no font.
 */
#include "presentation/editor/TextBox.h"

#include <QRegularExpression>

#include <algorithm>

namespace presentation::editor {

QStringList textFontNames()
{
    return {"Arial",         "Arial Black",  "Botang",      "Book Antiqua",    "Calibri",
            "Comic Sans MS", "Courier",      "Courier New", "Impact",          "Modern",
            "MS Serif",      "MS San Serif", "Papyrus",     "Times New Roman", "Script",
            "Segove UI",     "Small Fonts",  "System",      "Tahoma",          "Verdana"};
}

QStringList textFontSizes()
{
    return {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "28", "36", "48", "72"};
}

QFont namedFont(const QString& family)
{
    const auto named = [&family](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(), [&family](const char* w) {
            return family.contains(QLatin1String(w), Qt::CaseInsensitive);
        });
    };
    QFont f(family);
    // The first match wins, so Comic Sans MS is cursive before Sans matters. MS San Serif contains
    // Serif but also "San ", so it falls through to sans.
    if (named({"Courier", "Mono"}))
        f.setStyleHint(QFont::TypeWriter);
    else if (named({"Script", "Comic", "Papyrus"}))
        f.setStyleHint(QFont::Cursive);
    else if (named({"Times", "Antiqua", "Serif"}) && !named({"Sans", "San "}))
        f.setStyleHint(QFont::Serif);
    else
        f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont textFont(const QString& family, int size, TextStyle style)
{
    QFont f = namedFont(family);
    // Qt accepts only pixel sizes above zero.
    f.setPixelSize(std::max(1, size));
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    f.setStrikeOut(style.strike);
    return f;
}

TextBox textBoxAt(QPointF click, const QString& memo, int size)
{
    // The pair comes first so that a Windows line end counts as one break.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    qsizetype longest = 0;
    for (const QString& line : memo.split(breaks))
        longest = std::max(longest, line.size());
    TextBox b;
    // The memo "abc" at size 20 gives 100 * 20 = 2000, so the box is 2050 by 70 and reaches from
    // 50 above the click to 20 below it.
    b.WKFONTWIDTH = static_cast<double>(std::max<qsizetype>(longest, 100)) * size;
    b.WKFONTHEIGHT = size;
    b.WKRECT = QRectF(click.x(), click.y() - 50, b.WKFONTWIDTH + 50, b.WKFONTHEIGHT + 50);
    return b;
}

} // namespace presentation::editor
