/*
 * Runs the transition filters, which turn an Input picture into a Target picture as Progress goes
 * from 0 to 100, and compares their output pixel by pixel. One table names the filters with the
 * look each must have half way, and the checks that hold for them all loop over it. Each draw goes
 * through transit, which finds the filter by name, sets progress, both pictures and the thread
 * count, and only then reads the output. The tests for unknown names and for a missing target talk
 * to TFilterManager directly instead.
 */
#include "FilterFixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace presentation::filters;
using namespace presentation::filters::test;

namespace {

// How a transition looks half way between a red picture and a blue one.
enum class Midway {
    Pieces, // every pixel red or blue, both seen
    Mixed,  // every pixel holds some red and some blue
    White,  // the moment between fading out to white and in from it
};

struct Case {
    const char* name;
    Midway midway;
};

// The order of the rows matters: the first test compares them as a list with what TFilterManager
// reports for the category. A new transition needs a row at the place where the manager lists it,
// or that test fails.
const std::vector<Case> kCases = {
    {"BandedSwirlTransition", Midway::Mixed},   {"BlindTransition", Midway::Pieces},
    {"BloodTransition", Midway::Pieces},        {"BlurTransition", Midway::Mixed},
    {"BrightTransition", Midway::White},        {"CircleTransition", Midway::Pieces},
    {"CrumpleTransition", Midway::Mixed},       {"DissolveTransition", Midway::Pieces},
    {"DropTransition", Midway::Pieces},         {"FadeTransition", Midway::Mixed},
    {"LineTransition", Midway::Pieces},         {"MagnifyTransition", Midway::Mixed},
    {"PixelateTransition", Midway::Mixed},      {"RippleTransition", Midway::Mixed},
    {"RotateCrumpleTransition", Midway::Mixed}, {"SaturateTransition", Midway::Mixed},
    {"ShapeTransition", Midway::Pieces},        {"SlideTransition", Midway::Pieces},
    {"SwirlTransition", Midway::Mixed},         {"WaterTransition", Midway::Pieces},
    {"WaveTransition", Midway::Mixed},          {"WiggleTransition", Midway::Mixed},
};

// Finds the filter, hands it all its values and reads the result last, since the picture is drawn
// from whatever has been set by then. Callers that name no thread count pass 0.
QImage transit(const QString& name, const QImage& input, const QImage& target, double progress,
               int threads = 0)
{
    auto filter = TFilterManager::FilterByName(name);
    // A name that finds nothing gives null; throwing here names the culprit instead of crashing on
    // the next line.
    if (!filter)
        throw std::logic_error("no filter " + name.toStdString());
    filter->SetFilterValuesAsFloat(QStringLiteral("Progress"), progress);
    filter->SetFilterValuesAsBitmap(QStringLiteral("Input"), input);
    filter->SetFilterValuesAsBitmap(QStringLiteral("Target"), target);
    filter->setThreadCount(threads);
    return filter->GetFilterValuesAsBitmap(QStringLiteral("output"));
}

QImage transit(const char* name, const QImage& input, const QImage& target, double progress,
               int threads = 0)
{
    return transit(QString::fromLatin1(name), input, target, progress, threads);
}

// Noise with a band of half-covered pixels: premultiplied colours must come through intact.
QImage translucentNoise(int w, int h, unsigned seed)
{
    QImage picture = noise(w, h, seed);
    for (int x = 0; x < w; ++x)
        picture.setPixel(x, h / 3, qPremultiply(qRgba(200, 100, 50, 128)));
    return picture;
}

} // namespace

TEST(Transition, TheTableHoldsEveryTransitionOfTheCategory)
{
    QStringList names;
    TFilterManager::FillFiltersInCategory("Transition", names);
    QStringList cased;
    for (const Case& c : kCases)
        cased << QString::fromLatin1(c.name);
    // Lists are equal only with the same names in the same order, so a missing, extra, doubled or
    // misplaced row fails.
    EXPECT_EQ(names, cased);
}

TEST(Transition, StartIsTheInputAndEndIsTheTarget)
{
    const QImage input = translucentNoise(61, 47, 1), target = translucentNoise(61, 47, 2);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both ends must match exactly, the half-covered row included, so a filter may leave no
        // rounding error behind at 0 or at 100.
        EXPECT_EQ(transit(c.name, input, target, 0), input);
        EXPECT_EQ(transit(c.name, input, target, 100), target);
        const QImage mid = transit(c.name, input, target, 50);
        // Half way the result must be clearly apart from both pictures; a filter that merely
        // switched from one to the other would fail one of these two.
        EXPECT_GT(meanDifference(mid, input), 1.0);
        EXPECT_GT(meanDifference(mid, target), 1.0);
    }
}

TEST(Transition, ProgressBeyondItsRangeCountsAsItsEnds)
{
    const QImage input = noise(20, 14, 3), target = noise(20, 14, 4);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // -20 must act as 0 and 250 as 100, again with exact equality.
        EXPECT_EQ(transit(c.name, input, target, -20), input);
        EXPECT_EQ(transit(c.name, input, target, 250), target);
    }
}

TEST(Transition, HalfWayEachPixelComesFromOneOrTheOtherOrBoth)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    // On plain pictures, moving pixels about changes nothing, so a colour other than red or blue
    // can only come from mixing or from fading through white.
    const QImage input = constant(64, 48, red), target = constant(64, 48, blue);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QImage mid = transit(c.name, input, target, 50);
        std::set<QRgb> seen;
        // Starts true and turns false for good at the first pixel that lacks red or blue. A pixel
        // of 127, 0, 127 keeps it true, one of 255, 0, 0 does not.
        bool allMixed = true;
        for (int y = 0; y < mid.height(); ++y)
            for (int x = 0; x < mid.width(); ++x) {
                const QRgb p = mid.pixel(x, y);
                seen.insert(p);
                allMixed = allMixed && qRed(p) > 0 && qBlue(p) > 0 && p != red && p != blue;
            }
        switch (c.midway) {
        case Midway::Pieces:
            // Comparing whole sets asks for two things at once: no third colour appears, and both
            // pictures are visible.
            EXPECT_EQ(seen, (std::set<QRgb>{red, blue}));
            break;
        case Midway::Mixed:
            EXPECT_TRUE(allMixed);
            break;
        case Midway::White:
            EXPECT_EQ(seen, std::set<QRgb>{qRgb(255, 255, 255)});
            break;
        }
    }
}

// Where a revealing transition shows the target, it shows the target's own pixel there.
TEST(Transition, RevealsKeepEachPixelInItsPlace)
{
    const QImage input = noise(50, 40, 5), target = noise(50, 40, 6);
    // These are the Pieces transitions without SlideTransition and DropTransition, which show
    // pixels away from their own place and so cannot pass the check below.
    for (const char* name :
         {"BlindTransition", "BloodTransition", "CircleTransition", "DissolveTransition",
          "LineTransition", "ShapeTransition", "WaterTransition"}) {
        SCOPED_TRACE(name);
        int before = 0;
        for (double progress : {30.0, 60.0, 90.0}) {
            const QImage out = transit(name, input, target, progress);
            int fromTarget = 0;
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x) {
                    const QRgb p = out.pixel(x, y);
                    // The assertion ends the test at the first wrong pixel, rather than reporting
                    // up to 2000 of them for one picture.
                    ASSERT_TRUE(p == input.pixel(x, y) || p == target.pixel(x, y)) << x << "," << y;
                    // The comparison adds 1 or 0. A pixel that happens to be alike in both
                    // pictures counts as the target's.
                    fromTarget += p == target.pixel(x, y);
                }
            // More progress, more target, and some of each until the end.
            EXPECT_GT(fromTarget, before) << progress;
            EXPECT_LT(fromTarget, out.width() * out.height()) << progress;
            before = fromTarget;
        }
    }
}

TEST(Transition, LineSlideAndDropMoveTheWaysTheirNamesSay)
{
    const QImage input = noise(40, 20, 7), target = noise(40, 20, 8);
    const QImage line = transit("LineTransition", input, target, 25);
    // A quarter of 40 columns is 10: the target's columns 0 to 9 are uncovered from the left, in
    // place, and the rest is still the input.
    EXPECT_EQ(line.copy(0, 0, 10, 20), target.copy(0, 0, 10, 20));
    EXPECT_EQ(line.copy(10, 0, 30, 20), input.copy(10, 0, 30, 20));

    // Half way the target's right half enters on the left and pushes the input's left half
    // to the right.
    const QImage slide = transit("SlideTransition", input, target, 50);
    EXPECT_EQ(slide.copy(0, 0, 20, 20), target.copy(20, 0, 20, 20));
    EXPECT_EQ(slide.copy(20, 0, 20, 20), input.copy(0, 0, 20, 20));

    // A quarter of 20 rows is 5. The target comes in from above with its lowest rows first, 15 to
    // 19 at the top, and covers the input, which stays where it is.
    const QImage drop = transit("DropTransition", input, target, 25);
    EXPECT_EQ(drop.copy(0, 0, 40, 5), target.copy(0, 15, 40, 5));
    EXPECT_EQ(drop.copy(0, 5, 40, 15), input.copy(0, 5, 40, 15));
}

TEST(Transition, FadeHalfWayIsTheMeanOfBoth)
{
    const QImage input = constant(4, 4, qRgb(200, 100, 0));
    const QImage target = constant(4, 4, qRgb(0, 50, 250));
    // Each channel is a plain mean: (200 + 0) / 2 = 100, (100 + 50) / 2 = 75, (0 + 250) / 2 = 125.
    // The sums are even, so rounding plays no part. The lower-case name also relies on the lookup
    // ignoring case.
    EXPECT_EQ(transit("fadetransition", input, target, 50), constant(4, 4, qRgb(100, 75, 125)));
}

// A target of another size is stretched over the input; the output has the input's size.
TEST(Transition, ATargetOfAnotherSizeIsStretchedToTheInput)
{
    const QImage input = noise(40, 30, 9);
    // One target is smaller than the 40 by 30 input in both directions, the other larger in both.
    for (const QImage& target : {noise(17, 23, 10), noise(80, 31, 11)}) {
        // The end must equal this smooth scaling to the last pixel, so a filter that scales its
        // target in another way fails at 100.
        const QImage stretched =
            target.scaled(input.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(transit(c.name, input, target, 0), input);
            EXPECT_EQ(transit(c.name, input, target, 100), stretched);
            EXPECT_EQ(transit(c.name, input, target, 40).size(), input.size());
        }
    }
}

TEST(Transition, PicturesInOtherFormatsAreTakenAsTheyLook)
{
    const QImage input = noise(30, 20, 12).convertToFormat(QImage::Format_RGB888);
    const QImage target = noise(30, 20, 13).convertToFormat(QImage::Format_RGB32);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // QImage comparison also looks at the format, so the expected pictures are converted to
        // premultiplied ARGB32, the format the output must have whatever came in.
        EXPECT_EQ(transit(c.name, input, target, 0),
                  input.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        EXPECT_EQ(transit(c.name, input, target, 100),
                  target.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST(Transition, OneThreadAndManyGiveTheSameBytes)
{
    // Neither 103 nor 77 can be divided evenly by 2, 3, 8 or 64, so equal shares per thread are
    // impossible and a gap or overlap between shares would show.
    const QImage input = translucentNoise(103, 77, 14), target = translucentNoise(103, 77, 15);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QImage one = transit(c.name, input, target, 37, 1);
        for (int threads : {2, 3, 8, 64})
            EXPECT_EQ(transit(c.name, input, target, 37, threads), one) << threads;
    }
}

TEST(Transition, AMissingOrEmptyTargetIsAClearErrorAndTheInputStays)
{
    const QImage input = noise(12, 9, 16);
    // A deep copy: QImage shares pixels between plain copies, so only this one would reveal a
    // filter writing into the input.
    const QImage before = input.copy();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The filter is used directly because transit would always set a Target.
        auto filter = TFilterManager::FilterByName(QString::fromLatin1(c.name));
        filter->SetFilterValuesAsBitmap("Input", input);
        try {
            (void)filter->GetFilterValuesAsBitmap("output");
            ADD_FAILURE() << "drew without a target";
        } catch (const FilterError& e) {
            EXPECT_TRUE(e.message().contains(c.name)) << e.what();
            EXPECT_TRUE(e.message().contains("target")) << e.what();
        }
        EXPECT_THROW(transit(c.name, input, QImage(), 50), FilterError);
        // An empty Input is refused with the same error type as an empty Target.
        EXPECT_THROW(transit(c.name, QImage(), input, 50), FilterError);
        EXPECT_EQ(input, before);
    }
}

TEST(Transition, OnePixelPicturesWork)
{
    const QImage input = constant(1, 1, qRgb(9, 8, 7)), target = constant(1, 1, qRgb(1, 2, 3));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // At 33 and 50 only the size is checked, as the colour there depends on the transition;
        // only the end has a known pixel.
        for (double progress : {0.0, 33.0, 50.0, 100.0})
            EXPECT_EQ(transit(c.name, input, target, progress).size(), QSize(1, 1));
        EXPECT_EQ(transit(c.name, input, target, 100), target);
    }
}

TEST(Transition, UnknownNamesFindNone)
{
    EXPECT_NE(TFilterManager::FilterByName("fadetransition"), nullptr);
    // The lookup ignores case but wants the whole name: neither the beginning of a name nor a name
    // with a letter too many may match.
    for (const char* name : {"Fade", "FadeTransitions", "CubeTransition", ""})
        EXPECT_EQ(TFilterManager::FilterByName(name), nullptr) << name;
}
