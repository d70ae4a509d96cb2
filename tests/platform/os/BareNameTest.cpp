#include "platform/os/BareName.h"

#include <gtest/gtest.h>

using platform::os::bareNameOr;
using platform::os::isBareName;

TEST(BareName, RefusesWhatCouldLeaveTheFolder)
{
    struct Case {
        QString name;
        bool bare;
    };
    const Case cases[] = {
        {"photo.jpg", true},
        {"My Photo (2).JPEG", true},
        {QString::fromUtf8("été.png"), true},
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {"a..b", false},
        {QString("a") + QChar(0x0A) + "b", false},
        {QString("a") + QChar(0x7F), false},
        {QString(255, 'x'), true},
        {QString(256, 'x'), false},
        {QString(128, QChar(0x00E9)), false}, // 256 bytes in UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBareName(c.name), c.bare) << c.name.toStdString();
}

TEST(BareName, FallbackOnlyForABadName)
{
    EXPECT_EQ(bareNameOr("a.jpg", "photo1"), "a.jpg");
    EXPECT_EQ(bareNameOr("../a.jpg", "photo1"), "photo1");
}
