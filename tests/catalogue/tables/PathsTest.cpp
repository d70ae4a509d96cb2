/*
 * Checks that a start path is cut to at most two folder names and ends in a slash, and that
 * InStrRev counts from one.
 */
#include "catalogue/tables/Paths.h"

#include <gtest/gtest.h>

using namespace catalogue;

TEST(StartPath, KeepsTheFirstTwoFolderNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/data", "/data/"},
        {"/home/u", "/home/u/"},
        {"/home/u/q/r", "/home/u/"},
        {"/home/u/q/r/", "/home/u/"},
    };
    for (auto [root, expected] : cases)
        EXPECT_EQ(startPathFor(root).toStdString(), expected) << root;
}

TEST(InStrRev, OneBasedLastPositionOrMinusOne)
{
    // The last slash sits at index 3, so the result is 4.
    EXPECT_EQ(InStrRev("a/b/c", '/'), 4);
    EXPECT_EQ(InStrRev("/", '/'), 1);
    EXPECT_EQ(InStrRev("abc", '/'), -1);
    EXPECT_EQ(InStrRev("", '/'), -1);
}
