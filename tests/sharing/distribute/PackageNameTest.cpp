/*
 * Checks that the date and time text, which must include the seconds, turns into a package name
 * with its separators and last character removed.
 */
#include "sharing/distribute/PackageName.h"

#include <gtest/gtest.h>

using sharing::distribute::packageName;

TEST(PackageName, KeepsAllButSeparatorsAndTheLastCharacter)
{
    struct Case {
        const char* text;
        const char* name;
    };
    // The first text strips to 12152026103045PM and loses the M. Dots stay, and the narrow
    // no-break space before AM goes like a plain one.
    for (const Case c : {Case{"12/15/2026 10:30:45 PM", "PKG12152026103045P"},
                         Case{"15.12.2026 22:30:45", "PKG15.12.202622304"},
                         Case{"12/15/26 10:30:45\u202fAM", "PKG121526103045A"}, Case{"", "PKG"},
                         Case{"x", "PKG"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(packageName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name));
    }
}

TEST(PackageName, DateTimeTextHasSecondsAndNoZone)
{
    const QString text =
        sharing::distribute::packageDateTimeText(QDateTime(QDate(2026, 12, 15), QTime(22, 30, 45)));
    // 45 can come from nothing but the seconds in this date and time.
    EXPECT_TRUE(text.contains("45")) << text.toStdString();
    EXPECT_FALSE(text.contains("UTC")) << text.toStdString();
}
