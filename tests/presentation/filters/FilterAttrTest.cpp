/*
 * Checks what the filter registry reports about its filter classes, not how they draw. Each test
 * looks a class up by name through TFilterManager and reads the ordered parameter records in its
 * FilterAttr, comparing names, kinds, defaults and ranges. The editor's numeric parameters are
 * driven by one table, while the remaining tests cover centre points, picture inputs, the
 * transition category and name matching. The order of the records is part of what is checked, so
 * adding or moving a parameter in a filter class shows up here.
 */
#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace presentation::filters;

namespace {

struct ParameterRow {
    const char* filter;
    int position; // 1 = first
    const char* name;
    double start, min, max;
};

// The parameters the photo editor sets, at their positions, with their ranges; the default
// is the editor's slider start.
const ParameterRow kEditorParameters[] = {
    {"Contrast", 1, "Brightness", 0, -1, 1},
    {"Contrast", 2, "Contrast", 1, 0, 2},
    {"HueAdjust", 1, "Hue", 0, -1, 1},
    {"BoxBlur", 1, "BlurAmount", 5, 0.01, 10},
    {"Sharpen", 1, "Amount", 0, 0, 2},
    {"Wave", 2, "WaveSize", 32, 32, 256},
    {"Ripple", 2, "Amplitude", 0, 0, 1},
    {"Magnify", 3, "Magnification", 1, 1, 5},
    {"Swirl", 2, "SpiralStrength", 0, -70, 70},
    {"Bands", 1, "BandDensity", 0, 0, 150},
    {"EmBoss", 1, "Amount", 0, 0, 1},
    {"PencilStroke", 1, "brushSize", 1, 1, 19},
    {"PaperSketch", 1, "brushSize", 0.6, 0.6, 10},
    {"Toon", 1, "Levels", 3, 3, 15},
    // Leading parameters the editor leaves alone.
    {"Wave", 1, "Phase", 0, 0, 1},
    {"Magnify", 2, "Radius", 0.5, 0, 1},
};

// Turns the table's position, counted from 1, into an index: ("Wave", 2) reads Values[1], which is
// WaveSize. An unknown filter or a position past the end throws with the filter's name, so the
// test fails with a clue instead of reading beyond the vector. Callers must pass 1 or more, as
// only the upper end is checked.
const TFilterValueRec& at(const char* filter, int position)
{
    const TFilterClass* c = TFilterManager::FilterClassByName(QString::fromLatin1(filter));
    if (!c || position > int(c->FilterAttr().Values.size()))
        throw std::logic_error(filter);
    return c->FilterAttr().Values[position - 1];
}

} // namespace

TEST(FilterAttr, EditorParametersAtTheirPositionsWithTheirRanges)
{
    for (const ParameterRow& row : kEditorParameters) {
        SCOPED_TRACE(std::string(row.filter) + " " + row.name);
        const TFilterValueRec& v = at(row.filter, row.position);
        EXPECT_EQ(v.Name, QString::fromLatin1(row.name));
        EXPECT_EQ(v.ValueType, TFilterValueType::Float);
        // The comparison is exact, so the class must hold the same double as the table. A 0.6 that
        // had passed through a float would come back as about 0.60000002 and fail.
        EXPECT_EQ(v.Default.toDouble(), row.start);
        EXPECT_EQ(v.Min.toDouble(), row.min);
        EXPECT_EQ(v.Max.toDouble(), row.max);
    }
}

// The centre takes position 1 in these three filters, which is why their rows in the table above
// start at 2 or 3. It is a fraction of the picture, from (0, 0) to (1, 1), with (0.5, 0.5) as the
// middle.
TEST(FilterAttr, CentresLeadRippleMagnifyAndSwirl)
{
    for (const char* filter : {"Ripple", "Magnify", "Swirl"}) {
        SCOPED_TRACE(filter);
        const TFilterValueRec& v = at(filter, 1);
        EXPECT_EQ(v.Name, QStringLiteral("Center"));
        EXPECT_EQ(v.ValueType, TFilterValueType::Point);
        EXPECT_EQ(v.Default.toPointF(), QPointF(0.5, 0.5));
        EXPECT_EQ(v.Min.toPointF(), QPointF(0, 0));
        EXPECT_EQ(v.Max.toPointF(), QPointF(1, 1));
    }
}

TEST(FilterAttr, EveryEditorFilterEndsWithItsInputAndInvertHasNothingElse)
{
    for (const auto& c : presentation::filters::test::editorCases()) {
        SCOPED_TRACE(c.name);
        const auto& values =
            TFilterManager::FilterClassByName(QString::fromLatin1(c.name))->FilterAttr().Values;
        // Stops the test here when there are no records, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back().Name, QStringLiteral("Input"));
        EXPECT_EQ(values.back().ValueType, TFilterValueType::Bitmap);
    }
    // Position 1 being the input and the size being 1 together prove that Invert has no parameter
    // of its own.
    EXPECT_EQ(at("Invert", 1).Name, QStringLiteral("Input"));
    EXPECT_EQ(TFilterManager::FilterClassByName("Invert")->FilterAttr().Values.size(), 1u);
}

TEST(FilterAttr, TransitionCategoryHoldsTheTwentyTwoNames)
{
    const QStringList expected{
        "BandedSwirlTransition", "BlindTransition",    "BloodTransition",
        "BlurTransition",        "BrightTransition",   "CircleTransition",
        "CrumpleTransition",     "DissolveTransition", "DropTransition",
        "FadeTransition",        "LineTransition",     "MagnifyTransition",
        "PixelateTransition",    "RippleTransition",   "RotateCrumpleTransition",
        "SaturateTransition",    "ShapeTransition",    "SlideTransition",
        "SwirlTransition",       "WaterTransition",    "WaveTransition",
        "WiggleTransition"};
    // The entry already in the list must survive: the category's names are appended after it, and
    // the list comparison also fixes their order.
    QStringList list{"kept"};
    TFilterManager::FillFiltersInCategory("Transition", list);
    EXPECT_EQ(list, QStringList{"kept"} + expected);

    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        const auto& values = TFilterManager::FilterClassByName(name)->FilterAttr().Values;
        // The three records are indexed below, so a wrong count has to end the test before they
        // are read.
        ASSERT_EQ(values.size(), 3u);
        EXPECT_EQ(values[0].Name, QStringLiteral("Progress"));
        EXPECT_EQ(values[0].ValueType, TFilterValueType::Float);
        EXPECT_EQ(values[0].Min.toDouble(), 0);
        EXPECT_EQ(values[0].Max.toDouble(), 100);
        EXPECT_EQ(values[1].Name, QStringLiteral("Input"));
        EXPECT_EQ(values[2].Name, QStringLiteral("Target"));
        EXPECT_EQ(values[2].ValueType, TFilterValueType::Bitmap);
    }
}

TEST(FilterAttr, NamesMatchInAnyCaseAndUnknownNamesFindNothing)
{
    const std::pair<const char*, const char*> found[] = {{"EmBoss", "EmBoss"},
                                                         {"emboss", "EmBoss"},
                                                         {"EMBOSS", "EmBoss"},
                                                         {"boxblur", "BoxBlur"},
                                                         {"pencilstroke", "PencilStroke"},
                                                         {"fadetransition", "FadeTransition"},
                                                         {"INVERT", "Invert"}};
    for (const auto& [asked, name] : found) {
        SCOPED_TRACE(asked);
        const TFilterClass* c = TFilterManager::FilterClassByName(asked);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->FilterAttr().Name, QString::fromLatin1(name));
        // Creating a filter must follow the same matching rule as finding its class, and both must
        // report the registered spelling, not the one asked for.
        auto filter = TFilterManager::FilterByName(asked);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->FilterAttr().Name, QString::fromLatin1(name));
    }
    // Only letter case is forgiven: spaces are not trimmed, part of a name is not enough, and the
    // name of a category or a parameter does not find a filter.
    for (const char* unknown : {"", "Blur", "BoxBlur ", " Invert", "Emboss2", "Transition",
                                "Brightness", "Inv\u00e9rt"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(TFilterManager::FilterClassByName(QString::fromUtf8(unknown)), nullptr);
        EXPECT_EQ(TFilterManager::FilterByName(QString::fromUtf8(unknown)), nullptr);
    }
    QStringList none;
    // An unknown category is no error; it just adds nothing.
    TFilterManager::FillFiltersInCategory("Nothing", none);
    EXPECT_TRUE(none.isEmpty());
}
