// The mail panel's rules: which messages a receive lists, the compose modes, the address and
// server helpers, the grid colours and the old password substitution.

#include "sharing/mail/MailRules.h"
#include "sharing/mail/PasswordSubstitution.h"

#include <gtest/gtest.h>

#include <set>

using namespace sharing::mail;

namespace {

// m is the number of messages there are and n the most to list. With 25 and 10 the range is 16 to
// 25; with fewer messages than the limit it starts at 1.
TEST(ListedRange, NewestNOldestFirst)
{
    struct Case {
        int m, n, first, count;
    };
    for (const Case& c : {Case{5, 10, 1, 5}, Case{25, 10, 16, 10}, Case{25, 0, 1, 0},
                          Case{0, 10, 1, 0}, Case{10, 10, 1, 10}, Case{1000, 1000, 1, 1000}}) {
        const ListedRange r = listedRange(c.m, c.n);
        EXPECT_EQ(r.first, c.first) << c.m << "/" << c.n;
        EXPECT_EQ(r.count, c.count) << c.m << "/" << c.n;
    }
    // Rows count from 0 and messages from 1, so row 9 of a range starting at 16 is message 25. A
    // row of -1 gives the first message of the range.
    EXPECT_EQ(messageOfRow(listedRange(5, 10), 0), 1);
    EXPECT_EQ(messageOfRow(listedRange(25, 10), 9), 25);
    EXPECT_EQ(messageOfRow(listedRange(25, 10), -1), 16);
}

TEST(MailGridColour, FollowsTheStyleTable)
{
    // The indexes sit at the edges of runs that share a colour: 4 and 7 agree, while 3 and 8
    // differ from them. An index far past the others, such as 40, gets the same colour as 25.
    const std::pair<int, quint32> rows[] = {
        {0, 0xFFFFFFFF},  {3, 0xFFFFFFFF},  {4, 0xFFA52A2A},  {7, 0xFFA52A2A},  {8, 0xFFFFA500},
        {9, 0xFF000000},  {11, 0xFF000000}, {12, 0xFF708090}, {13, 0xFF4169E1}, {14, 0xFFBC8F8F},
        {15, 0xFFFA8072}, {16, 0xFF8A2BE2}, {17, 0xFFF0FBFF}, {18, 0xFF000000}, {21, 0xFF000000},
        {22, 0xFFF0FBFF}, {23, 0xFF808080}, {24, 0xFF808080}, {25, 0xFFF0FBFF}, {40, 0xFFF0FBFF}};
    for (const auto& [index, colour] : rows)
        EXPECT_EQ(SetMailGridColor(index), colour) << index;
}

TEST(ComposeModes, NewSendAndBackToReceive)
{
    // The mode letter decides what the next press of the button does.
    EXPECT_EQ(sendStepOf("R"), SendStep::StartNew);
    EXPECT_EQ(sendStepOf("N"), SendStep::Send);
    EXPECT_EQ(sendStepOf("S"), SendStep::BackToReceive);
    struct Case {
        QString flag, mode, label;
    };
    // After a new message the mode is S, so the next step goes back to receiving. After a reply or
    // a forward it is already R, so the next step starts a new message.
    for (const Case& c :
         {Case{"", "S", " - New Message Sent - "}, Case{"R", "R", " - Reply Message Sent - "},
          Case{"F", "R", " - Forward Message Sent - "}}) {
        const ModeTexts t = afterSend(c.flag);
        EXPECT_EQ(t.mode, c.mode) << c.flag.toStdString();
        EXPECT_EQ(t.caption, "Send");
        EXPECT_EQ(t.label, c.label);
    }
    EXPECT_EQ(afterStartNew().label, " - Compose New - ");
    EXPECT_EQ(afterBackToReceive().caption, "New");
    EXPECT_EQ(afterBackToReceive().label, " - Receive Mode - ");
}

TEST(Addresses, AutoFillContactsSelectAndReplies)
{
    // Ten entries with gaps: empty ones and those of blanks alone are skipped, so no stray
    // semicolons appear.
    QStringList options(10);
    options[2] = "c@example.org";
    options[4] = "e@example.org";
    options[6] = "   ";
    EXPECT_EQ(autoFillTo(true, options), "c@example.org;e@example.org");
    EXPECT_EQ(autoFillTo(false, options), "");
    EXPECT_EQ(autoFillTo(true, QStringList(10)), "");

    EXPECT_EQ(appendAddress("", "z@example.org"), "z@example.org");
    EXPECT_EQ(appendAddress("a", "z@example.org"), "a;z@example.org");
    // Blanks count as text already there: they are neither trimmed nor followed by a semicolon.
    EXPECT_EQ(appendAddress("   ", "z@example.org"), "   z@example.org");

    // The first list wins when it has an address; the second is the fallback.
    EXPECT_EQ(replyAddress({"list@example.org"}, {"ana@example.org"}), "list@example.org");
    EXPECT_EQ(replyAddress({}, {"ana@example.org"}), "ana@example.org");
}

TEST(AccountWindowRules, ServerNamesPortsAndTheSslBox)
{
    // The first lower-case "pop" becomes "smtp", and the rest, such as the 3 in pop3, stays.
    // Without a match the result is empty, and an SMTP server already entered is kept.
    EXPECT_EQ(smtpFromPopServer("pop.example.org", ""), "smtp.example.org");
    EXPECT_EQ(smtpFromPopServer("mail.pop3.example.org", ""), "mail.smtp3.example.org");
    EXPECT_EQ(smtpFromPopServer("POP.example.org", ""), "");
    EXPECT_EQ(smtpFromPopServer("pop.example.org", "out.example.org"), "out.example.org");
    // Port 995 turns the box on and 110 turns it off, whatever it was; with 587 it keeps its
    // setting.
    EXPECT_TRUE(secureFromPort("995", false));
    EXPECT_FALSE(secureFromPort("110", true));
    EXPECT_TRUE(secureFromPort("587", true));
    EXPECT_FALSE(secureFromPort("587", false));
    EXPECT_EQ(portOr("995", 110), 995);
    EXPECT_EQ(portOr("abc", 110), 110);
    EXPECT_EQ(portOr("", 25), 25);
}

TEST(AccountWindowRules, TlsIsRequiredForASecureAccountOrATlsPort)
{
    struct Case {
        int pop, smtp;
        bool needed;
    };
    // Either POP port 995 or SMTP port 465 is enough. Port 587 alone is not, as the pair 110 and
    // 587 shows.
    for (const Case c : {Case{995, 587, true}, Case{995, 25, true}, Case{110, 465, true},
                         Case{110, 25, false}, Case{110, 587, false}, Case{143, 2525, false}})
        EXPECT_EQ(smtpNeedsTls(c.pop, c.smtp), c.needed) << c.pop << " " << c.smtp;
}

TEST(SavedAttachments, NumberedNames)
{
    // The number goes before the last dot. A dot at the very start does not count as the beginning
    // of an extension, so .profile gets its number at the end.
    EXPECT_EQ(numberedFileName("photo.jpg", 2), "photo (2).jpg");
    EXPECT_EQ(numberedFileName("a.tar.gz", 3), "a.tar (3).gz");
    EXPECT_EQ(numberedFileName("README", 2), "README (2)");
    EXPECT_EQ(numberedFileName(".profile", 2), ".profile (2)");
}

TEST(PasswordSubstitution, TablesAreAPermutationAndRoundTrip)
{
    AlphaArrays a;
    BldAlphaArrays(a);
    ASSERT_EQ(a.ALPHA_ARR.size(), 93);
    ASSERT_EQ(a.ALPHCNV_ARR.size(), 93);
    // Entry 0 is left out, so 92 entries are compared. They are compared as sets because the two
    // tables hold the same characters in a different order.
    EXPECT_EQ(std::set<QString>(a.ALPHA_ARR.begin() + 1, a.ALPHA_ARR.end()),
              std::set<QString>(a.ALPHCNV_ARR.begin() + 1, a.ALPHCNV_ARR.end()));
    struct Case {
        QString plain, back;
    };
    // Characters outside the table, here the tab and the accented letter, are dropped when
    // converting, so the text that comes back can be shorter than the original.
    for (const Case& c :
         {Case{"", ""}, Case{"Secret 123!", "Secret 123!"}, Case{"tab\there", "tabhere"},
          Case{QString::fromUtf8("\xc3\xa4"
                                 "x"),
               "x"}}) {
        const QString stored = ConvertPassword(a, c.plain);
        EXPECT_LE(stored.size(), c.plain.size());
        EXPECT_EQ(UnConvertPassword(a, stored), c.back) << c.plain.toStdString();
    }
    // A table that mapped each character to itself would pass the round trip too; this rules that
    // out.
    EXPECT_NE(ConvertPassword(a, "Secret"), "Secret");
    // A stored character outside the table is dropped.
    EXPECT_EQ(UnConvertPassword(a, ConvertPassword(a, "ab") + "|"), "ab");
}

} // namespace
