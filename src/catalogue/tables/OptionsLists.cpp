/*
 * Supplies the style names and the colour rows behind the Options tab's lists. The colour list has
 * a single source, kindColourRows: kindColourRowTexts takes its texts from there and
 * kindColourRowOf searches it, so a position in one is the same row in the other. Both base lists
 * are built on first use and returned by reference.
 */
#include "catalogue/tables/OptionsLists.h"

namespace catalogue {

const QStringList& styleNames()
{
    // Not in alphabetical order: "Blue" stands between "EmeraldDark" and "Modern", so a sorted
    // copy would give different positions.
    static const QStringList names = {"Air",
                                      "Amakrits",
                                      "AquaGraphite",
                                      "Blend",
                                      "CoralCrystal",
                                      "CoralDark",
                                      "Dark",
                                      "Diamond",
                                      "EmeraldCrystal",
                                      "EmeraldDark",
                                      "Blue",
                                      "Modern",
                                      "ModernDark",
                                      "GoldenGraphite",
                                      "iOS",
                                      "iOSNative",
                                      "Jet",
                                      "Light",
                                      "Mac",
                                      "MacBlue",
                                      "Radiant",
                                      "RubyGraphite",
                                      "Sterling",
                                      "Vapor",
                                      "Transparent",
                                      "SlateGray",
                                      "Purple",
                                      "Green",
                                      "PuertoRico",
                                      "WedgewoodLight",
                                      "Calypso",
                                      "Stellar"};
    return names;
}

const std::vector<KindColourRow>& kindColourRows()
{
    // A row's field must be the one kBindings ties to the colour of the same kind, as
    // opt::FldrColor is to FOLDERTILE_CLR for folders.
    static const std::vector<KindColourRow> rows = {
        {"Image File Color", FileKind::Picture, opt::ImageColor},
        {"Document File Color", FileKind::Text, opt::TextColor},
        {"Video File Color", FileKind::Video, opt::VideoColor},
        {"Music File Color", FileKind::Music, opt::MusicColor},
        {"Sound File Color", FileKind::Sound, opt::SoundColor},
        {"Database File Color", FileKind::Database, opt::DatabaseColor},
        {"Folder Color", FileKind::Folder, opt::FldrColor},
    };
    return rows;
}

QStringList kindColourRowTexts()
{
    QStringList texts;
    for (const KindColourRow& r : kindColourRows())
        texts << r.text;
    return texts;
}

int kindColourRowOf(FileKind kind)
{
    const auto& rows = kindColourRows();
    // Returns the first match, so a kind should have one row: Picture gives 0, Music 3 and Folder
    // 6. Callers must test for -1 before using the result as an index.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == kind)
            return int(i);
    return -1;
}

} // namespace catalogue
