#pragma once

// Two tiles alike field by field (the picture by its cache key: the same picture, not a copy).

#include "platform/ui/Tile.h"

#include <gtest/gtest.h>

namespace qmtest {

inline void expectSameTile(const platform::ui::Tile& got, const platform::ui::Tile& want)
{
    EXPECT_EQ(got.Caption, want.Caption);
    EXPECT_EQ(got.Notes, want.Notes);
    EXPECT_EQ(got.Badge, want.Badge);
    EXPECT_EQ(got.Bitmap.cacheKey(), want.Bitmap.cacheKey());
    EXPECT_EQ(got.BitmapPath, want.BitmapPath);
    EXPECT_EQ(got.BitmapKey, want.BitmapKey);
    EXPECT_EQ(got.Tag, want.Tag);
    EXPECT_EQ(got.DataString, want.DataString);
    EXPECT_EQ(got.BackgroundColor, want.BackgroundColor);
    EXPECT_EQ(got.CaptionColor, want.CaptionColor);
}

} // namespace qmtest
