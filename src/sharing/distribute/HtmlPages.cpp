/*
 * Works out the layout of thumbnail pages and writes their markup: how many cells fit, how many
 * pages result, what each page and thumbnail is called and how large a thumbnail is. Nothing is
 * kept between calls except two colour tables built at first use. pageText draws the range of
 * indices in its links and passes over entries with an empty name, so the pictures must be indexed
 * like the full list. It derives link targets, labels and "_" thumbnail names from those entries,
 * so the files must have been stored under the same names.
 */
#include "sharing/distribute/HtmlPages.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/Error.h"

#include <QColor>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace sharing::distribute {

namespace {

struct Band {
    int low, high, count;
};

std::optional<int> countFor(int value, std::initializer_list<Band> bands)
{
    // Both ends of a band belong to it, and the first match wins.
    for (const Band& b : bands)
        if (value >= b.low && value <= b.high)
            return b.count;
    return std::nullopt;
}

// num / den rounded to the nearest whole number, halves to even.
qint64 roundHalfEven(qint64 num, qint64 den)
{
    // Meant for a num of zero or more and a positive den. 5 / 2 leaves an exact half with an even
    // 2 and stays 2; 7 / 2 leaves a half with an odd 3 and becomes 4.
    qint64 q = num / den;
    const qint64 twice = 2 * (num % den);
    if (twice > den || (twice == den && (q % 2) != 0))
        ++q;
    return q;
}

QString fileNameOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString urlFor(const QString& fullPath, bool local)
{
    // A local page links by full file URL; otherwise the bare name is used, so the target must lie
    // in the page's own folder.
    if (local)
        return QUrl::fromLocalFile(fullPath).toString(QUrl::FullyEncoded);
    return QString::fromLatin1(QUrl::toPercentEncoding(fileNameOf(fullPath)));
}

} // namespace

std::optional<int> picsPerRow(int width)
{
    // A width of 160 falls in the second band and gives 4; 40 or 601 falls in none and gives no
    // value rather than zero.
    return countFor(width,
                    {{50, 150, 5}, {151, 250, 4}, {251, 350, 3}, {351, 450, 2}, {451, 600, 1}});
}

std::optional<int> picsPerCol(int height)
{
    return countFor(
        height,
        {{50, 150, 6}, {151, 250, 5}, {251, 350, 4}, {351, 450, 3}, {451, 600, 2}, {601, 750, 1}});
}

int CalcHTMLPages(int total, int perPage)
{
    // Keeps the division below from dividing by zero.
    if (perPage <= 0)
        throw platform::Error("No thumbnails fit on a page: the thumbnail width and height must "
                              "each lie between 50 and 600 (height up to 750).");
    // Adding perPage - 1 rounds up: 41 pictures at 20 to a page give 60 / 20 = 3. An empty list
    // still gets one page.
    return qMax(1, (total + perPage - 1) / perPage);
}

QString pagePad(int pages)
{
    if (pages < 10)
        return {};
    if (pages < 100)
        return QStringLiteral("0");
    if (pages < 1000)
        return QStringLiteral("00");
    return QStringLiteral("000");
}

QString pagePath(const QString& stem, const QString& ext, int page, int pages)
{
    const QString base = stem.trimmed();
    // The first page carries no number, so it keeps the exact name the user chose.
    if (page <= 1)
        return base + ext;
    // The zeros depend on the count of pages alone and go before every number unchanged: in a run
    // of 12, page 2 ends in "02" and page 12 in "012". Links and files agree only when both are
    // given the same count.
    return base + pagePad(pages) + QString::number(page) + ext;
}

QSize thumbSize(QSize box, QSize picture, bool keepAspect)
{
    // A picture of unknown size gets the whole box, which also keeps zero out of the divisions
    // below.
    if (!keepAspect || picture.width() <= 0 || picture.height() <= 0)
        return box;
    // The picture's longer side takes the box's length in that direction and the other side
    // follows. A 4000 x 3000 picture in a 150 x 150 box gives 150 * 3000 / 4000 = 112.5, rounded
    // to the even 112. 64 bits keep the product from overflowing.
    qint64 w = box.width(), h = box.height();
    if (picture.height() > picture.width())
        w = roundHalfEven(h * picture.width(), picture.height());
    else
        h = roundHalfEven(w * picture.height(), picture.width());
    // A very long, thin picture can round to zero on its short side; one pixel is the least an
    // image can have.
    return QSize(int(qMax<qint64>(1, w)), int(qMax<qint64>(1, h)));
}

const QStringList& colourNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (QString n : QColor::colorNames()) {
            if (n == QLatin1String("transparent"))
                continue;
            n[0] = n[0].toUpper();
            out << n;
        }
        return out;
    }();
    return names;
}

QString AlphaColorToText(QRgb argb)
{
    static const QHash<QRgb, QString> byValue = [] {
        QHash<QRgb, QString> h;
        for (const QString& n : colourNames()) {
            const QRgb v = QColor::fromString(n.toLower()).rgb();
            if (!h.contains(v)) // aqua before cyan, gray before grey
                h.insert(v, n);
        }
        return h;
    }();
    const QRgb opaque = argb | 0xff000000u;
    // Only a fully opaque colour is given a name: 0xFFFF0000 becomes "Red", while 0x80FF0000 loses
    // its alpha and becomes "#FF0000".
    if (qAlpha(argb) == 255) {
        const auto it = byValue.constFind(opaque);
        if (it != byValue.constEnd())
            return *it;
    }
    return QColor::fromRgb(opaque).name(QColor::HexRgb).toUpper();
}

QString htmlEscape(const QString& text)
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe alone. It is replaced afterwards, since an earlier
    // "&#39;" would have its "&" escaped again.
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

QStringList distinctNames(const QStringList& paths)
{
    QStringList out;
    QHash<QString, int> taken; // lower-case name -> times seen
    for (const QString& path : paths) {
        const QString name = fileNameOf(path);
        QString candidate = name;
        const QFileInfo fi(name);
        const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
        const QString stem = name.left(name.size() - suffix.size());
        // Names are compared in lower case, so "a/IMG.jpg" and "b/img.jpg" become "IMG.jpg" and
        // "img (2).jpg" and do not overwrite each other where case is ignored. The result has one
        // name per path in the same order, which lets callers share an index.
        for (int n = 2; taken.contains(candidate.toLower()); ++n)
            candidate = stem + QStringLiteral(" (%1)").arg(n) + suffix;
        taken.insert(candidate.toLower(), 1);
        out << candidate;
    }
    return out;
}

QString pageText(const PageSettings& s, const std::vector<PagePicture>& pictures,
                 const PageLinks& links)
{
    const QString title = htmlEscape(s.title);
    const QString page = QString::number(links.page), pages = QString::number(links.pages);
    const QString text = htmlEscape(s.textColour), back = htmlEscape(s.backColour);
    QStringList l;
    // Must match the encoding WriteHTMLPage uses, or names outside ASCII would be shown garbled.
    l << QStringLiteral("<meta charset=\"utf-8\">");
    l << QStringLiteral("<TITLE>%1 (%2)  of   %3)</TITLE>").arg(title, page, pages);
    l << QStringLiteral("<HTML><BODY TEXT=\"%1\" BGCOLOR=\"%2\" Link=\"%1\">").arg(text, back);
    l << QStringLiteral("<P ALIGN=\"CENTER\"><center><FONT SIZE=\"5\" font face=\"Arial\">");
    l << QStringLiteral("<br>%1     -     (Page: %2  of   %3)<FONT SIZE=\"-1\"><br>Click "
                        "Thumbnail to View Image, Click Browser Back button to return.<p>")
             .arg(title, page, pages);
    l << QStringLiteral("<center><Table CELLPADDING=5>");
    l << QStringLiteral("<tr ALIGN=CENTER VALIGN=BOTTOM>");
    const QString folder = QString::fromLatin1(QUrl::toPercentEncoding(s.thumbFolderName));
    // Taken from the range, not from the cells drawn: a page of several pictures with just one
    // readable keeps the normal layout.
    const bool single = links.first == links.last;
    int cells = 0;
    for (int j = links.first; j <= links.last && j < int(pictures.size()); ++j) {
        const PagePicture& p = pictures[size_t(j)];
        if (p.name.isEmpty())
            continue;
        // A file URL can still hold "&" or an apostrophe, so it is HTML-escaped as well when it
        // goes into the attribute.
        const QString href = s.local ? QUrl::fromLocalFile(p.path).toString(QUrl::FullyEncoded)
                                     : QString::fromLatin1(QUrl::toPercentEncoding(p.name));
        const QString label = htmlEscape(s.local ? p.path : p.name);
        const QString src = folder + QStringLiteral("/") +
                            QString::fromLatin1(QUrl::toPercentEncoding(QLatin1Char('_') + p.name));
        l << QStringLiteral("<td><center>");
        // The values are passed in one arg call on purpose: an encoded blank is "%20", which a
        // second, chained call could take for a placeholder.
        l << QStringLiteral("<a href=\"%1\"><img border=2  color= \"#0000FF\" src=\"%2\" "
                            "alt=\"%3\"></a>&nbsp;&nbsp;&nbsp;&nbsp")
                 .arg(htmlEscape(href), htmlEscape(src), htmlEscape(href));
        const QString link = QStringLiteral("<a href=\"%1\">%2</a>").arg(htmlEscape(href), label);
        if (single)
            l << QStringLiteral(
                     "<br><font face=\"Arial\" font color=\"%1\" FONT SIZE=\"2\">%2</br>")
                     .arg(text, link);
        else if (s.keepAspect)
            l << QStringLiteral("<br><font face=\"Arial\" color=\"%1\" FONT SIZE=\"2\">%2</br>")
                     .arg(text, link);
        else
            l << QStringLiteral("<font face=\"Arial\" font color=\"%1\" FONT SIZE=\"2\">%2")
                     .arg(text, link);
        l << QStringLiteral("</center></td>");
        // Counts cells drawn, not indices, so a picture left out makes no gap in its row. The test
        // for zero comes first because the remainder would otherwise divide by it.
        if (s.perRow > 0 && ++cells % s.perRow == 0)
            l << QStringLiteral("</tr>") << QStringLiteral("<tr ALIGN=CENTER VALIGN=BOTTOM>");
    }
    l << QStringLiteral("</table></center>");
    l << QStringLiteral("<p><table align=center border=\"1\" width=180><tr>");
    l << QStringLiteral("<td width=33%><center> . </td>");
    l << QStringLiteral("<td width=33%><center><a href=\"%1\">Previous</a></td>")
             .arg(htmlEscape(urlFor(links.previous, s.local)));
    l << QStringLiteral("<td width=33%><center><a href=\"%1\">Next</a></td>")
             .arg(htmlEscape(urlFor(links.next, s.local)));
    l << QStringLiteral("</tr></table>");
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void WriteHTMLPage(const QString& page, const PageSettings& settings,
                   const std::vector<PagePicture>& pictures, const PageLinks& links)
{
    platform::os::writeFileAtomically(page, pageText(settings, pictures, links).toUtf8());
}

} // namespace sharing::distribute
