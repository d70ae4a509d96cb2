// Where the mail panel's controls go for panel sizes around the 785 threshold.

#include "sharing/mail/MailLayout.h"

#include <gtest/gtest.h>

namespace {

using sharing::mail::attachmentListHeight;
using sharing::mail::mailPanelPlaces;

TEST(MailLayout, PlacesForPanelSizes)
{
    // Design: text at 182, 150 high; grid 220 high; attachment button 28 high.
    struct Case {
        int w, h;
        int boxWidth, memoHeight, listTop, listHeight, labelTop, attachTop, saveDeleteTop, gridTop;
    };
    for (const Case& c : {
             Case{830, 640, 660, 150, 334, 68, 344, 369, 402, 420},
             Case{1000, 785, 830, 150, 334, 213, 344, 369, 402, 565},
             // Just past the threshold the text keeps its own height.
             Case{1000, 900, 830, 150, 334, 328, 344, 369, 402, 680},
             Case{1000, 935, 830, 150, 334, 363, 344, 369, 402, 715},
             // Taller: the text takes the growth, the list keeps its height.
             Case{1000, 1100, 830, 315, 499, 363, 509, 534, 567, 880},
             Case{1300, 1300, 1130, 515, 699, 363, 709, 734, 767, 1080},
             // Too small for everything: nothing gets a negative size.
             Case{150, 400, 0, 150, 334, 0, 344, 369, 402, 180},
         }) {
        const auto p = mailPanelPlaces(c.w, c.h);
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(p.boxWidth, c.boxWidth) << at;
        EXPECT_EQ(p.memoHeight, c.memoHeight) << at;
        EXPECT_EQ(p.listTop, c.listTop) << at;
        EXPECT_EQ(p.listHeight, c.listHeight) << at;
        EXPECT_EQ(p.attachLabelTop, c.labelTop) << at;
        EXPECT_EQ(p.attachButtonTop, c.attachTop) << at;
        EXPECT_EQ(p.saveDeleteTop, c.saveDeleteTop) << at;
        EXPECT_EQ(p.gridTop, c.gridTop) << at;
    }
}

TEST(MailLayout, ListHeightFollowsTheGridAlone)
{
    EXPECT_EQ(attachmentListHeight(640, 182, 150, 220), 68);
    EXPECT_EQ(attachmentListHeight(640, 182, 150, 120), 168);
    EXPECT_EQ(attachmentListHeight(640, 182, 150, 300), 0);
    EXPECT_EQ(attachmentListHeight(1100, 182, 315, 100), 483);
}

} // namespace
