#include "catalogue/copies/CopyTables.h"

namespace catalogue::copies {

using platform::FieldType;
using platform::TFieldDef;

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
    return {
        {"ID", FieldType::AutoInc, 0},         {"Name", FieldType::String, 50},
        {"Path", FieldType::String, 200},      {"TranTime", FieldType::String, 20},
        {"TranEffect", FieldType::String, 25}, {"Type", FieldType::String, 10},
        {"Image", FieldType::Graphic, 0},      {"LastUpdated", FieldType::String, 25},
    };
}

std::vector<TFieldDef> albumHeaderCopyLayout()
{
    return {
        {"ID", FieldType::AutoInc, 0},           {"MediaType", FieldType::String, 1},
        {"MediaList", FieldType::String, 50},    {"MediaListDesc", FieldType::String, 150},
        {"DateCreated", FieldType::DateTime, 0},
    };
}

std::vector<TFieldDef> showHeaderCopyLayout()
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

std::vector<TFieldDef> soundCopyLayout()
{
    return {
        {"ID", FieldType::AutoInc, 0},          {"Name", FieldType::String, 50},
        {"Path", FieldType::String, 200},       {"Type", FieldType::String, 10},
        {"LastUpdated", FieldType::String, 25},
    };
}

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
    ClientDataSet7.SetFiltered(true);
    ClientDataSet8.SetFiltered(true);
    ClientDataSet10.SetFiltered(true);
    ClientDataSet11.SetFiltered(true);
}

} // namespace catalogue::copies
