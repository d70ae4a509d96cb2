#pragma once

// The builder's tree of shows, their slides and their sounds as plain nodes: what each node
// carries (kind, ID, show, path, time, effect), its text and its icon. The window turns them
// into tree items; keeping the kind, time and effect as data means no one reads them back out
// of the text.

#include "platform/table/ClientDataSet.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

namespace presentation::slideshow {

enum class NodeKind { Show, Slide, Sound };

struct ShowNode {
    NodeKind kind = NodeKind::Show;
    int id = 0;        // the row's ID (Tag)
    int showIndex = 0; // the index of its show node among the shows (TagFloat)
    QString showName;  // StyleName
    QString TagString; // the row's Path; a show's IconPath
    QString tranTime, tranEffect;
    QString label;
    QImage icon; // null: none
};

inline constexpr QSize kNodeIconSize{24, 24};

struct TreeIcons {
    QImage show;    // the show icon; null leaves show nodes without one
    QImage picture; // for slides whose own picture is not shown
    QImage sound;
    // Slides show their own picture files (when they exist and can be read).
    bool slidePictures = true;
};

// The part of path after its last delim; fallback when path has none.
QString nodeFileName(const QString& path, QChar delim, const QString& fallback);

// A picture file decoded at icon size; null when it cannot be read.
QImage nodeIcon(const QString& path);

// One show node per visible header row (in their order), each followed by its slides and then
// its sounds in path order. The slide and sound filters are cleared afterwards.
std::vector<ShowNode> buildShowTree(platform::TClientDataSet& headers,
                                    platform::TClientDataSet& slides,
                                    platform::TClientDataSet& sounds, const TreeIcons& icons,
                                    QChar delim = QLatin1Char('/'));

// A slide node's text for its current values.
QString slideLabel(const ShowNode& node, QChar delim, const QString& lastUpdated);

} // namespace presentation::slideshow
