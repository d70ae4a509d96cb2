#include "FilterFixtures.h"

#include <gtest/gtest.h>

using namespace presentation::filters;
using namespace presentation::filters::test;

// Bands of rows go to whichever thread is free: the bytes must not depend on it.
TEST(FilterThreads, OneThreadAndManyGiveTheSameBytes)
{
    QImage picture = noise(203, 157, 41);
    for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, 77, qRgba(10, 20, 30, 40));
    for (const auto& c : editorCases()) {
        SCOPED_TRACE(c.name);
        const QImage one = apply(c.name, picture, c.settings, 1);
        EXPECT_NE(one, picture);
        for (int threads : {2, 3, 8, 64})
            EXPECT_EQ(apply(c.name, picture, c.settings, threads), one) << threads << " threads";
    }
}
