/*
 * Checks that thumbName builds a file name from a date and time without separators, and numbers it
 * when that name is taken. The tests change the default QLocale, which the whole process shares,
 * so each saves it first and restores it last.
 */
#include "presentation/camera/ThumbName.h"

#include <QLocale>

#include <gtest/gtest.h>

using presentation::thumbName;

TEST(ThumbName, StampWithoutSeparatorsAndDistinctInOneSecond)
{
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9));
    // 3/5/26 and 14:07:09 lose their separators and become 3526140709.
    EXPECT_EQ(thumbName(when), "CAM3526140709.jpg");
    // Numbering starts at 2 and takes the next number when that is used too.
    EXPECT_EQ(thumbName(when, {"CAM3526140709.jpg"}), "CAM3526140709-2.jpg");
    EXPECT_EQ(thumbName(when, {"CAM3526140709.jpg", "CAM3526140709-2.jpg"}), "CAM3526140709-3.jpg");
    EXPECT_EQ(thumbName(when.addSecs(1), {"CAM3526140709.jpg"}), "CAM3526140710.jpg");
    QLocale::setDefault(old);
}

TEST(ThumbName, NoSeparatorSurvivesInAnyLocale)
{
    const QLocale old;
    const QDateTime when(QDate(2026, 12, 31), QTime(23, 59, 58));
    for (const auto& l :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::Japanese, QLocale::Japan), QLocale::c()}) {
        QLocale::setDefault(l);
        const QString name = thumbName(when);
        EXPECT_TRUE(name.startsWith("CAM") && name.endsWith("235958.jpg")) << name.toStdString();
        EXPECT_FALSE(name.contains('/') || name.contains(':') || name.contains(' '))
            << name.toStdString();
    }
    QLocale::setDefault(old);
}
