/*
 * Turns three tables into one flat list of nodes in which each show is followed by its slides and
 * then its sounds. buildShowTree reads the header rows first, then narrows the slide and sound
 * tables to one show at a time through their filters. Slides that show their own picture are only
 * noted while the list grows; the pictures are decoded at the end, spread over several threads.
 * The tables are shared with the caller, and a build moves their cursors and replaces their
 * filters.
 */
#include "presentation/slideshow/ShowTree.h"

#include "catalogue/tables/ShowTables.h"
#include "platform/image/ImageFile.h"
#include "presentation/filters/Parallel.h"

#include <QFileInfo>

namespace presentation::slideshow {

using platform::TClientDataSet;

namespace {

const QString kSep = QStringLiteral(" - ");
const QString kIndent = QStringLiteral("   ");

QString text(TClientDataSet& t, const char* field)
{
    return t.FieldByName(QLatin1String(field)).AsString();
}

// Slides whose icon is their own picture are listed in ownIcons, to be decoded afterwards.
void AddSlideNodes(std::vector<ShowNode>& nodes, TClientDataSet& slides, const ShowNode& show,
                   const TreeIcons& icons, QChar delim, std::vector<size_t>& ownIcons)
{
    // The filter text takes effect because buildShowTree has switched filtering on for this table.
    slides.SetFilter(catalogue::showFilter(show.showName));
    for (slides.First(); !slides.Eof(); slides.Next()) {
        ShowNode n;
        n.kind = NodeKind::Slide;
        n.id = slides.FieldByName(QStringLiteral("ID")).AsInteger();
        n.showIndex = show.showIndex;
        n.showName = show.showName;
        n.TagString = text(slides, "Path");
        n.tranTime = text(slides, "TranTime");
        n.tranEffect = text(slides, "TranEffect");
        // slideLabel reads the path, show name, time and effect from the node, so these must be
        // filled in before this call.
        n.label = slideLabel(n, delim, text(slides, "LastUpdated"));
        // The position is noted before the push, so it is the index this node is about to get. An
        // index stays valid when the vector grows and moves its elements; a pointer would not.
        if (icons.slidePictures && QFileInfo(n.TagString).isFile())
            ownIcons.push_back(nodes.size());
        else
            n.icon = icons.picture;
        nodes.push_back(std::move(n));
    }
    // Clearing the text lets the next user of the table see every show's rows again, although
    // filtering itself stays on.
    slides.SetFilter(QString());
}

void AddSoundNodes(std::vector<ShowNode>& nodes, TClientDataSet& sounds, const ShowNode& show,
                   const TreeIcons& icons, QChar delim)
{
    sounds.SetFilter(catalogue::showFilter(show.showName));
    for (sounds.First(); !sounds.Eof(); sounds.Next()) {
        ShowNode n;
        n.kind = NodeKind::Sound;
        n.id = sounds.FieldByName(QStringLiteral("ID")).AsInteger();
        n.showIndex = show.showIndex;
        n.showName = show.showName;
        n.TagString = text(sounds, "Path");
        n.label = kIndent + nodeFileName(n.TagString, delim, n.showName) + kSep + n.TagString +
                  kSep + text(sounds, "Type") + kSep + text(sounds, "LastUpdated");
        n.icon = icons.sound;
        nodes.push_back(std::move(n));
    }
    sounds.SetFilter(QString());
}

} // namespace

QString nodeFileName(const QString& path, QChar delim, const QString& fallback)
{
    const qsizetype at = path.lastIndexOf(delim);
    // A path that ends in delim gives an empty name, not the fallback: with '/', "a/b.jpg" gives
    // "b.jpg" and "a/" gives nothing.
    return at < 0 ? fallback : path.mid(at + 1);
}

QImage nodeIcon(const QString& path)
{
    platform::image::ImageResult r = platform::image::decodeFileScaled(path, kNodeIconSize);
    return r.ok() ? r.image : QImage();
}

QString slideLabel(const ShowNode& node, QChar delim, const QString& lastUpdated)
{
    return kIndent + nodeFileName(node.TagString, delim, node.showName) + kSep + node.TagString +
           kSep + node.tranTime + QStringLiteral(" Seconds") + kSep + node.tranEffect + kSep +
           lastUpdated;
}

std::vector<ShowNode> buildShowTree(TClientDataSet& headers, TClientDataSet& slides,
                                    TClientDataSet& sounds, const TreeIcons& icons, QChar delim)
{
    // Without this the filter texts set for each show would have no effect, and every show would
    // list the rows of all shows.
    slides.SetFiltered(true);
    sounds.SetFiltered(true);
    std::vector<ShowNode> shows;
    for (headers.First(); !headers.Eof(); headers.Next()) {
        ShowNode s;
        s.kind = NodeKind::Show;
        s.id = headers.FieldByName(QStringLiteral("ID")).AsInteger();
        // Counts shows only, so it differs from the node's position in the returned list: if the
        // first show has two slides and one sound, the second show has showIndex 1 but sits at
        // position 4.
        s.showIndex = int(shows.size());
        s.showName = text(headers, "Name");
        s.TagString = text(headers, "IconPath");
        s.label = kIndent + s.showName + kSep + text(headers, "Description") + kSep +
                  text(headers, "DateCreated");
        s.icon = icons.show;
        shows.push_back(std::move(s));
    }
    std::vector<ShowNode> nodes;
    std::vector<size_t> ownIcons;
    for (const ShowNode& show : shows) {
        nodes.push_back(show);
        AddSlideNodes(nodes, slides, show, icons, delim, ownIcons);
        AddSoundNodes(nodes, sounds, show, icons, delim);
    }
    // Each icon is a picture file decoded small; they are independent, so several cores share
    // them.
    filters::RowRunner(0).run(int(ownIcons.size()), [&](int first, int end) {
        // No lock is needed: each index occurs once in ownIcons, so no two ranges write to the
        // same node, and nodes is not resized any more.
        for (int i = first; i < end; ++i) {
            ShowNode& n = nodes[ownIcons[size_t(i)]];
            // A file that exists but cannot be decoded leaves the icon null; icons.picture is not
            // put in its place.
            n.icon = nodeIcon(n.TagString);
        }
    });
    return nodes;
}

} // namespace presentation::slideshow
