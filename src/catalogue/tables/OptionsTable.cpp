/*
 * Builds the options table's field list in three steps and hands it to the table in a single call.
 * Order matters more than the names here: the place of an entry in the list becomes its field
 * position, and these must match opt::Pos. A field added, dropped or moved in the middle shifts
 * the positions after it.
 */
#include "catalogue/tables/OptionsTable.h"

namespace catalogue {

using platform::FieldType;
using platform::TClientDataSet;

void defineOptionsTable(TClientDataSet& t)
{
    std::vector<platform::TFieldDef> d = {
        {"ID", FieldType::AutoInc, 0},           {"StyleName", FieldType::String, 25},
        {"StartFolder", FieldType::String, 200}, {"Dwnldfldrloc", FieldType::String, 200},
        {"TranEffSec", FieldType::Integer, 0},   {"IPUserName", FieldType::String, 50},
        {"AutoFillToEM", FieldType::Boolean, 0}, {"FrmEMailAddr", FieldType::String, 100},
    };
    // Eight fields precede this loop, so ToEMailAddr1 lands on position 8 and ToEMailAddr10 on 17.
    for (int i = 1; i <= 10; ++i)
        d.push_back({QStringLiteral("ToEMailAddr%1").arg(i), FieldType::String, 100});
    // Continues at position 18 and ends with LastUpDated at 42. The colours are LargeInt because
    // an opaque colour such as 0xFFFFFFFF is 4294967295, too big for a signed 32-bit field.
    const std::vector<platform::TFieldDef> rest = {
        {"availspothere", FieldType::Integer, 0},  {"WinLeft", FieldType::Integer, 0},
        {"WinTop", FieldType::Integer, 0},         {"WinHeight", FieldType::Integer, 0},
        {"WinWidth", FieldType::Integer, 0},       {"StrtTips", FieldType::Boolean, 0},
        {"DspIcons", FieldType::Boolean, 0},       {"NumEMails", FieldType::Integer, 0},
        {"FldrColor", FieldType::LargeInt, 0},     {"ImageColor", FieldType::LargeInt, 0},
        {"TextColor", FieldType::LargeInt, 0},     {"VideoColor", FieldType::LargeInt, 0},
        {"MusicColor", FieldType::LargeInt, 0},    {"SoundColor", FieldType::LargeInt, 0},
        {"DatabaseColor", FieldType::LargeInt, 0}, {"LdImgfrFldr", FieldType::Boolean, 0},
        {"EncrptData", FieldType::Boolean, 0},     {"DspEditonclk", FieldType::Boolean, 0},
        {"SavImgDisk", FieldType::Boolean, 0},     {"AlbmContr", FieldType::Integer, 0},
        {"VideoContr", FieldType::Integer, 0},     {"Muscontr", FieldType::Integer, 0},
        {"Textcontr", FieldType::Integer, 0},      {"SLSContr", FieldType::Integer, 0},
        {"LastUpDated", FieldType::DateTime, 0},
    };
    d.insert(d.end(), rest.begin(), rest.end());
    t.SetFieldDefs(std::move(d));
}

} // namespace catalogue
