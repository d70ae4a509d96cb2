/*
 * Sets the field layouts of the five copy tables and offers two helpers for cleaning text and
 * paths. The constructor hands each table its layout, which serves both to create new copies and
 * to check files from elsewhere. Changing a layout therefore also changes which files are
 * accepted.
 */
#include "catalogue/copies/CopyTables.h"

#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/ShowTables.h"

namespace catalogue::copies {

using platform::FieldType;
using platform::TFieldDef;

// Spelled out here, while the other four layouts are taken from shared functions and follow them.
// The text sizes are limits for outside copies: a Name of 51 characters is refused.
std::vector<TFieldDef> albumItemCopyLayout()
{
    return {
        {"ID", FieldType::AutoInc, 0},         {"RecordType", FieldType::String, 2},
        {"Name", FieldType::String, 50},       {"Description", FieldType::String, 150},
        {"Path", FieldType::String, 200},      {"LinkName", FieldType::String, 50},
        {"Priority", FieldType::String, 25},   {"Type", FieldType::String, 20},
        {"SearchWord", FieldType::String, 25}, {"Comments", FieldType::Memo, 0},
        {"Image", FieldType::Graphic, 0},      {"LastUpdated", FieldType::String, 25},
    };
}

std::vector<TFieldDef> slideCopyLayout()
{
    return slideLayout();
}

std::vector<TFieldDef> albumHeaderCopyLayout()
{
    return mediaHeaderLayout();
}

std::vector<TFieldDef> showHeaderCopyLayout()
{
    return showHeaderLayout();
}

std::vector<TFieldDef> soundCopyLayout()
{
    return soundLayout();
}

// Strips characters with codes below 33, thus spaces and control characters, from both ends. A
// no-break space stays, and text of blanks alone becomes empty.
QString trimmedText(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from).unicode() < 33)
        ++from;
    while (to > from && text.at(to - 1).unicode() < 33)
        --to;
    return text.mid(from, to - from);
}

// "/pics/ a.jpg " gives "a.jpg" and "pics/" gives an empty text. Without a slash the text comes
// back untrimmed.
QString reducedPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : trimmedText(path.mid(slash + 1));
}

CopyTables::CopyTables()
{
    ClientDataSet7.SetFieldDefs(albumItemCopyLayout());
    ClientDataSet8.SetFieldDefs(slideCopyLayout());
    ClientDataSet9.SetFieldDefs(albumHeaderCopyLayout());
    ClientDataSet10.SetFieldDefs(showHeaderCopyLayout());
    ClientDataSet11.SetFieldDefs(soundCopyLayout());
    // Switched on once, so setting or clearing the filter text is enough later. ClientDataSet9 is
    // left out.
    ClientDataSet7.SetFiltered(true);
    ClientDataSet8.SetFiltered(true);
    ClientDataSet10.SetFiltered(true);
    ClientDataSet11.SetFiltered(true);
}

} // namespace catalogue::copies
