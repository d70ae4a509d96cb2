/*
 * Pins down which strings count as a bare file name and what is said about the others. isBareName
 * gives the verdict, nameFault and bareNameFault give the reason as text, and bareNameOr puts the
 * caller's substitute in place of a refused name. nameFault is the looser check: it lets two dots
 * inside a name pass.
 */
#include "platform/os/BareName.h"

#include <gtest/gtest.h>

using platform::os::bareNameOr;
using platform::os::isBareName;
using platform::os::nameFault;

TEST(BareName, RefusesWhatCouldLeaveTheFolder)
{
    struct Case {
        QString name;
        bool bare;
    };
    // The limit is 255 bytes in UTF-8, not 255 characters. A backslash is refused although Linux
    // allows it in names. Blanks are a fault only when there is nothing else, and the no-break and
    // ideographic spaces count as blanks too.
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
        // Invisible format characters: "bidi-<U+202E>gnp.exe" shows as "bidi-exe.png".
        {QString("bidi-") + QChar(0x202E) + "gnp.exe", false},
        {QString("a") + QChar(0x200B) + ".jpg", false},
        {QString(QChar(0xFEFF)) + "a.jpg", false},
        {QString("a") + QChar(0x2066) + ".jpg", false},
        {QString("a") + QString::fromUcs4(U"\U000E0001") + ".jpg", false},
        {" ", false},
        {"   ", false},
        {QString(QChar(0x00A0)) + QChar(0x3000), false},
        {" photo one.jpg", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isBareName(c.name), c.bare) << c.name.toStdString();
}

TEST(BareName, TheFaultSaysWhy)
{
    EXPECT_TRUE(nameFault("a..b").isEmpty()) << "stays in its folder";
    EXPECT_TRUE(platform::os::bareNameFault("a..b").contains(".."));
    EXPECT_TRUE(nameFault(QString("x") + QChar(0x202E) + "y").contains("U+202E"));
    EXPECT_TRUE(nameFault("  ").contains("blanks"));
    EXPECT_TRUE(nameFault("a/b").contains("/"));
    // A name of this machine's own files may hold them; it still stays in its folder.
    EXPECT_TRUE(nameFault(QString("a") + QChar(0x200D) + "b", false).isEmpty());
    // Passing false admits the invisible character above, but an empty name and a slash are still
    // faults.
    EXPECT_FALSE(nameFault("", false).isEmpty());
    EXPECT_FALSE(nameFault("a/b", false).isEmpty());
}

TEST(BareName, FallbackOnlyForABadName)
{
    EXPECT_EQ(bareNameOr("a.jpg", "photo1"), "a.jpg");
    EXPECT_EQ(bareNameOr("../a.jpg", "photo1"), "photo1");
}
