// Reading and writing mail messages with GMime: what the mail panel shows and what it sends.

#include "platform/mail/MailMessage.h"
#include "platform/mail/Addresses.h"
#include "platform/mail/MailError.h"

#include "support/TestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace platform::mail;

namespace {

// Plain text in Latin-1, an HTML alternative, then two files.
const QByteArray kAlternativeWithFiles =
    "From: =?UTF-8?B?w4VzYQ==?= <asa@example.org>\r\n"
    "To: ana@example.org, bo@example.org\r\n"
    "Cc: cy@example.org\r\n"
    "Reply-To: lists@example.org\r\n"
    "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=\r\n"
    "Date: Tue, 01 Dec 2026 10:20:30 +0100\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=iso-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "Sch=F6ne Gr=FC=DFe\r\n"
    "--inner\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p>Sch\xc3\xb6ne</p>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/octet-stream; name=\"first.bin\"\r\n"
    "Content-Disposition: attachment; filename=\"first.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAECAwQ=\r\n"
    "--outer\r\n"
    "Content-Type: image/png\r\n"
    "Content-Disposition: attachment; filename*=UTF-8''na%C3%AFve%20photo.png\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgo=\r\n"
    "--outer--\r\n";

// The tree is flattened in document order: the two alternatives inside the inner multipart come
// first, then the two files, giving four parts. The multipart containers themselves are not
// listed.
TEST(MailParse, ReadsAddressesWordsCharsetsAndPartsInOrder)
{
    const ParsedMessage m = parseMessage(kAlternativeWithFiles);
    // The encoded word is Latin-1, where FC and DF are the two non-ASCII letters, and it must come
    // out as Unicode. The literal is split before the final e because a hex escape takes in each
    // hex digit that follows it, and e is one.
    EXPECT_EQ(m.subject, QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                           "e"));
    EXPECT_TRUE(m.from.contains(QString::fromUtf8("\xc3\x85sa"))) << m.from.toStdString();
    EXPECT_EQ(m.fromAddresses, QStringList{"asa@example.org"});
    EXPECT_EQ(m.replyToAddresses, QStringList{"lists@example.org"});
    EXPECT_TRUE(m.to.contains("bo@example.org"));
    EXPECT_EQ(m.cc, "cy@example.org");
    // 10:20:30 at +0100 is 09:20:30 in UTC. Converting first keeps the result independent of the
    // zone of the machine running the test.
    EXPECT_EQ(m.date.toUTC(), QDateTime(QDate(2026, 12, 1), QTime(9, 20, 30), Qt::UTC));
    // This asserts rather than expects, because the lines below index up to part 3.
    ASSERT_EQ(m.parts.size(), 4);
    EXPECT_EQ(m.parts[0].kind, MailPart::Text);
    EXPECT_EQ(m.parts[0].text.trimmed(), QString::fromUtf8("Sch\xc3\xb6ne Gr\xc3\xbc\xc3\x9f"
                                                           "e"));
    EXPECT_EQ(m.parts[1].subtype, "html");
    EXPECT_EQ(m.parts[2].fileName, "first.bin");
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(m.parts[2].data, QByteArray("\x00\x01\x02\x03\x04", 5));
    EXPECT_EQ(m.parts[3].fileName, QString::fromUtf8("na\xc3\xafve photo.png"));
    EXPECT_EQ(m.parts[3].data, QByteArray("\x89PNG\r\n\x1a\n"));
}

// A refused name is not repaired: the part gets a neutral name and nameReplaced tells the caller.
// Cases cover slashes written plainly and percent-encoded, a control character, a backslash, an
// overlong name and no name; an ordinary name with a space must pass unchanged.
TEST(MailParse, AFileNameThatCouldLeaveTheFolderIsReplaced)
{
    struct Case {
        QByteArray disposition;
        bool replaced;
    };
    // 304 bytes in all, past the 255 that the check below allows for a file name.
    const QByteArray longName = QByteArray(300, 'a') + ".txt";
    const Case cases[] = {
        {"attachment; filename=\"../x\"", true},
        {"attachment; filename=\"/etc/passwd\"", true},
        {"attachment; filename*=UTF-8''..%2Fx", true},
        {"attachment; filename*=UTF-8''a%2Fb", true},
        {"attachment; filename=\"" + longName + "\"", true},
        {"attachment; filename*=UTF-8''bell%07.txt", true},
        {"attachment; filename=\"back\\\\slash\"", true},
        {"attachment", true},
        {"attachment; filename=\"report 2026.pdf\"", false},
    };
    for (const Case& c : cases) {
        // The case's header goes on the second of two parts, so the file under test is parts[1]
        // and the short text before it is parts[0].
        const QByteArray raw = "From: a@example.org\r\nMIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                               "--b\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
                               "--b\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Disposition: " +
                               c.disposition + "\r\n\r\nxyz\r\n--b--\r\n";
        const ParsedMessage m = parseMessage(raw);
        ASSERT_EQ(m.parts.size(), 2) << c.disposition.constData();
        const MailPart& f = m.parts[1];
        EXPECT_EQ(f.nameReplaced, c.replaced) << c.disposition.constData();
        // This and the next two checks run for accepted names as well, so they hold whatever
        // nameReplaced says.
        EXPECT_FALSE(f.fileName.contains('/')) << c.disposition.constData();
        EXPECT_FALSE(f.fileName.contains("..")) << c.disposition.constData();
        EXPECT_LE(f.fileName.toUtf8().size(), 255);
        if (c.replaced) {
            EXPECT_EQ(f.fileName, "attachment-1.bin");
        }
    }
}

TEST(MailParse, APlainMessageIsItsBody)
{
    // Without a multipart structure the text goes to plainBody and the part list stays empty, so
    // callers must look in both. The CRLF line ends arrive as bare newlines.
    const ParsedMessage m =
        parseMessage("From: a@example.org\r\nSubject: plain\r\n\r\nline 1\r\nline 2\r\n");
    EXPECT_EQ(m.plainBody, "line 1\nline 2\n");
    EXPECT_TRUE(m.parts.isEmpty());
}

TEST(MailBuild, WritesDateIdUtf8AndBase64FilesThatReadBackTheSame)
{
    qmtest::DataFolder dir;
    QByteArray bytes;
    // 7 shares no factor with 256, so each run of 256 bytes holds every byte value once. Zeros,
    // carriage returns and newlines are thus in the file, and any treatment of it as text would
    // change it.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7));
    const QString file = dir.write(QString::fromUtf8("d\xc3\xa9j\xc3\xa0 vu.bin"), bytes);
    OutgoingMessage out;
    out.from = "ana@example.org";
    out.replyTo = "ana@example.org";
    out.to = {"bo@example.org", "cy@example.org"};
    out.cc = {"di@example.org"};
    out.subject = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                    "e \xe2\x82\xac");
    out.body = QString::fromUtf8("Bonjour \xc3\xa0 tous\nligne 2");
    out.attachments = {file};
    const QString path = dir.file("out.eml");
    buildMessageFile(out, path);

    const QByteArray raw = qmtest::readAll(path);
    // Date may be the first header, where no line break stands before it.
    EXPECT_TRUE(raw.contains("\r\nDate: ") || raw.startsWith("Date: "));
    EXPECT_TRUE(raw.contains("Message-Id: <") || raw.contains("Message-ID: <"));
    EXPECT_TRUE(raw.contains("Content-Transfer-Encoding: base64"));
    // A uuencoded block opens with "begin" and a file mode such as 644.
    EXPECT_FALSE(raw.contains("begin 6")) << "no uuencoded parts";
    // Lines end in CRLF only, as SMTP wants them.
    EXPECT_EQ(raw.count('\n'), raw.count("\r\n"));
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as less than 128.
    for (char c : raw)
        ASSERT_LT(uchar(c), 128) << "headers and parts are 7-bit";

    const ParsedMessage back = parseMessage(raw);
    EXPECT_EQ(back.subject, out.subject);
    EXPECT_EQ(back.to, "bo@example.org, cy@example.org");
    ASSERT_EQ(back.parts.size(), 2);
    // Compared without trimming: the round trip may neither add a final line end nor leave
    // carriage returns in the two-line body.
    EXPECT_EQ(back.parts[0].text, out.body);
    EXPECT_EQ(back.parts[1].fileName, QString::fromUtf8("d\xc3\xa9j\xc3\xa0 vu.bin"));
    EXPECT_EQ(back.parts[1].data, bytes);
}

TEST(MailBuild, LineBreaksInHeadersAreRefusedAndNothingIsWritten)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("out.eml");
    // All cases passed to this helper use the same path, which nothing has written before, so a
    // file found there comes from a refused message.
    const auto bad = [&](OutgoingMessage m) {
        EXPECT_THROW(buildMessageFile(m, path), MailError);
        EXPECT_FALSE(QFile::exists(path));
    };
    OutgoingMessage ok{"a@example.org", {}, {"b@example.org"}, {}, "s", "body", {}, {}};
    OutgoingMessage m = ok;
    // Written as it stands, the line break would end the Subject header and turn the rest into a
    // Bcc header of its own.
    m.subject = "hello\r\nBcc: x@example.org";
    bad(m);
    m = ok;
    m.to = {"b@example.org\nRCPT TO:<x@example.org>"};
    bad(m);
    m = ok;
    // The null character is appended separately because a string literal converted to QString
    // would end at it.
    m.from = QString("a@example.org") + QChar(0);
    bad(m);
    m = ok;
    m.attachments = {dir.file("missing.bin")};
    // A missing attachment is called directly and not through the helper: only the error is
    // checked here, not the output path.
    EXPECT_THROW(buildMessageFile(m, path), MailError);
}

TEST(Addresses, SemicolonListsGiveMailboxes)
{
    EXPECT_EQ(parseAddressList("To", "ana@example.org;Bo <bo@example.org> ; ;cy@example.org"),
              (QStringList{"ana@example.org", "bo@example.org", "cy@example.org"}));
    // A blank field is an empty list, not an error, so a caller that needs a recipient has to
    // check for one itself.
    EXPECT_EQ(parseAddressList("To", "  "), QStringList{});
    for (const QString& bad : {QString("not an address"), QString("a@example.org\r\nRCPT TO:<b@x>"),
                               QString("a@example.org") + QChar(0)})
        EXPECT_THROW(parseAddressList("To", bad), MailError) << bad.toStdString();
}

} // namespace
