/*
 * Supplies the field layouts of the three slide-show tables and the small text rules for their
 * paths, filters and file types. Each layout is a function of its own, and the matching define
 * function passes its result to a table, so that other tables can be built from the same list.
 * Nothing here opens a file or keeps state between calls, apart from a constant list of
 * extensions.
 */
#include "catalogue/tables/ShowTables.h"

#include <QFileInfo>

namespace catalogue {

using platform::FieldType;

// Rows are copied by position, so a change of order here must reach every table that shares this
// layout.
std::vector<platform::TFieldDef> showHeaderLayout()
{
    return {
        {"ID", FieldType::AutoInc, 0},           {"Name", FieldType::String, 50},
        {"Description", FieldType::String, 150}, {"IconPath", FieldType::String, 150},
        {"PcntScreen", FieldType::Integer, 0},   {"BackColor", FieldType::LargeInt, 0},
        {"InnFrmClr", FieldType::LargeInt, 0},   {"OutFrmClr", FieldType::LargeInt, 0},
        {"InnFrmSiz", FieldType::Integer, 0},    {"OutFrmSiz", FieldType::Integer, 0},
        {"GeomDisp", FieldType::Integer, 0},     {"StrtchPhoto", FieldType::Boolean, 0},
        {"DateCreated", FieldType::String, 26},
    };
}

void defineShowHeaderTable(platform::TClientDataSet& t)
{
    t.SetFieldDefs(showHeaderLayout());
}

// Type sits at position 5 here but at 3 in the sound layout, so positions cannot be shared between
// the two.
std::vector<platform::TFieldDef> slideLayout()
{
    return {
        {"ID", FieldType::AutoInc, 0},         {"Name", FieldType::String, 50},
        {"Path", FieldType::String, 200},      {"TranTime", FieldType::String, 20},
        {"TranEffect", FieldType::String, 25}, {"Type", FieldType::String, 10},
        {"Image", FieldType::Graphic, 0},      {"LastUpdated", FieldType::String, 25},
    };
}

void defineSlideTable(platform::TClientDataSet& t)
{
    t.SetFieldDefs(slideLayout());
}

std::vector<platform::TFieldDef> soundLayout()
{
    return {
        {"ID", FieldType::AutoInc, 0},          {"Name", FieldType::String, 50},
        {"Path", FieldType::String, 200},       {"Type", FieldType::String, 10},
        {"LastUpdated", FieldType::String, 25},
    };
}

void defineSoundTable(platform::TClientDataSet& t)
{
    t.SetFieldDefs(soundLayout());
}

// The delimiter is added without a check: "/data" gives "/data/SlideShow/SlideShows.cds", while a
// root ending in "/" would get a double one.
QString showFilePath(const QString& rootPath, const QString& fileName, QChar delim)
{
    return rootPath + delim + QLatin1String(kShowFolder) + delim + fileName;
}

QString showFilter(const QString& showName)
{
    return platform::FilterText(QStringLiteral("Name"), showName);
}

// Only the text after the last dot counts: "a.tar.GZ" gives "gz".
QString fileType(const QString& path)
{
    return QFileInfo(path).suffix().toLower().trimmed();
}

bool isSoundFile(const QString& path)
{
    // Entries must be lower case, since fileType lowers the extension first: "Song.MP3" is looked
    // up as "mp3".
    static const QStringList sounds{"wav", "mp3", "wma", "mid", "rmi"};
    return sounds.contains(fileType(path));
}

} // namespace catalogue
