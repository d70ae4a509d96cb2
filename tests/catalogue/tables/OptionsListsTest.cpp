/*
 * Checks the fixed lists behind the options: the colour rows, which tie a caption to a file kind
 * and a record field, and the style names. Order matters in both, since a row is found by its
 * index and styles are checked at set places.
 */
#include "catalogue/tables/OptionsLists.h"

#include <gtest/gtest.h>

#include <set>

using namespace catalogue;

TEST(OptionsLists, ColourRowsEditEveryKindColourOnceAndStoreItInItsField)
{
    const auto& rows = kindColourRows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(kindColourRowTexts(),
              QStringList({"Image File Color", "Document File Color", "Video File Color",
                           "Music File Color", "Sound File Color", "Database File Color",
                           "Folder Color"}));
    // Each row names the kind and the record field of the same colour.
    const std::pair<FileKind, opt::Pos> expected[] = {
        {FileKind::Picture, opt::ImageColor}, {FileKind::Text, opt::TextColor},
        {FileKind::Video, opt::VideoColor},   {FileKind::Music, opt::MusicColor},
        {FileKind::Sound, opt::SoundColor},   {FileKind::Database, opt::DatabaseColor},
        {FileKind::Folder, opt::FldrColor}};
    std::set<int> fields;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].text.toStdString());
        EXPECT_EQ(rows[i].kind, expected[i].first);
        EXPECT_EQ(rows[i].field, expected[i].second);
        // The lookup from kind to row must give back the same index, so the two directions cannot
        // drift apart.
        EXPECT_EQ(kindColourRowOf(rows[i].kind), int(i));
        fields.insert(rows[i].field);
    }
    // Together they fill the record's seven colour fields.
    EXPECT_EQ(fields.size(), 7u);
    // The set is sorted and holds no duplicates. Seven different fields with 26 as the lowest and
    // 32 as the highest leave no gap between them.
    EXPECT_EQ(*fields.begin(), int(opt::FldrColor));
    EXPECT_EQ(*fields.rbegin(), int(opt::DatabaseColor));
    // The tile background is not an option: it has no row.
    EXPECT_EQ(kindColourRowOf(FileKind::Other), -1);
}

TEST(OptionsLists, ThirtyTwoDistinctStyleNamesStartingWithAir)
{
    const QStringList& names = styleNames();
    ASSERT_EQ(names.size(), 32);
    EXPECT_EQ(names.first(), "Air");
    EXPECT_EQ(names[10], "Blue");
    EXPECT_EQ(names.last(), "Stellar");
    // The set drops repeats, so a size of 32 means no name occurs twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 32);
}
