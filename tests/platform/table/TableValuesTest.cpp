// Field values: every kind through a file and back, null against empty text, wrong kinds,
// read-only IDs, text cut at the field size, pictures.

#include "TableFixtures.h"

#include "support/TestSupport.h"

#include <QPoint>

#include <cmath>
#include <functional>

using namespace tabletest;
using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;

namespace {

// Stores values of each field kind and reads them back, partly in the same table and partly
// through a file opened by a second table object. fillFullRow() supplies one row with all fields
// set, which the round trip and the wrong-kind cases share. The tests fix the rules that callers
// depend on: null differs from empty text, a failed call changes nothing, IDs are given on post
// and not reused, and long text is cut between whole characters. The picture tests also look at
// the stored PNG bytes. The 123 milliseconds in this time would expose a store that keeps whole
// seconds.
const QDateTime kWhen(QDate(2024, 3, 5), QTime(14, 7, 9, 123));

// Appends and posts one row, setting each field but ID, which the post gives. The values are
// picked to show losses: a line break and a non-ASCII sign in the notes, a negative count, and
// 9000000000123, which is far beyond 32 bits.
void fillFullRow(TClientDataSet& t, const QImage& picture)
{
    t.Append();
    t.FieldByName("Name").SetAsString(QStringLiteral("Full"));
    t.FieldByName("Notes").SetAsString(QStringLiteral("line one\nline two ✓"));
    t.FieldByName("Picture").SetAsImage(picture);
    t.FieldByName("When").SetAsDateTime(kWhen);
    t.FieldByName("Count").SetAsInteger(-42);
    t.FieldByName("Big").SetAsLargeInt(9000000000123LL);
    t.FieldByName("Flag").SetAsBoolean(true);
    t.FieldByName("Ratio").SetAsFloat(0.1);
    t.Post();
}

} // namespace

TEST(TableValues, EveryKindSurvivesAFileRoundTripAndNullStaysApartFromEmpty)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("kinds.cds");
    const QImage picture = testImage(31, 17, 5);
    {
        // The writing table lives in its own block, so it is gone before another one opens the
        // file.
        TClientDataSet t;
        defineAllKinds(t);
        t.SetFileName(path);
        t.CreateDataSet();
        fillFullRow(t, picture);
        t.Append(); // empty texts, everything else null
        // In Qt, QString("") is empty but not null, unlike QString(). That difference decides
        // whether the field holds empty text or nothing.
        t.FieldByName("Name").SetAsString(QString(""));
        t.FieldByName("Notes").SetAsString(QString(""));
        t.Post();
        t.Append(); // nothing set at all
        t.Post();
        t.SaveToFile();
    }
    TClientDataSet t;
    defineAllKinds(t);
    t.SetFileName(path);
    t.Open();
    // Stops here on a wrong count, since the checks below step through exactly three rows.
    ASSERT_EQ(t.RecordCount(), 3);

    t.First();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "Full");
    EXPECT_EQ(t.FieldByName("Notes").AsString(), "line one\nline two ✓");
    // QImage treats two formats as unequal even when the pixels match, so the decoded picture is
    // first converted to the format it is compared in.
    EXPECT_EQ(t.FieldByName("Picture").AsImage().convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_TRUE(t.FieldByName("Picture").AsBytes().startsWith("\x89PNG"));
    EXPECT_EQ(t.FieldByName("When").AsDateTime(), kWhen);
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), -42);
    EXPECT_EQ(t.FieldByName("Big").AsLargeInt(), 9000000000123LL);
    EXPECT_TRUE(t.FieldByName("Flag").AsBoolean());
    // Compared exactly: 0.1 has no exact binary form, so a detour through shortened text could
    // give a neighbouring value.
    EXPECT_EQ(t.FieldByName("Ratio").AsFloat(), 0.1);
    EXPECT_EQ(t.FieldByName("Count").AsVariant(), QVariant(-42));

    t.Next();
    EXPECT_FALSE(t.FieldByName("Name").IsNull());
    EXPECT_FALSE(t.FieldByName("Notes").IsNull());
    EXPECT_EQ(t.FieldByName("Name").AsString(), "");
    EXPECT_EQ(t.FieldByName("Name").AsVariant(), QVariant(QString("")));

    t.Next();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
    for (const char* name : {"Name", "Notes", "Picture", "When", "Count", "Big", "Flag", "Ratio"}) {
        const TField& f = t.FieldByName(name);
        EXPECT_TRUE(f.IsNull()) << name;
        EXPECT_FALSE(f.AsVariant().isValid()) << name;
    }
    // Reading a null field does not raise: it gives empty text, 0, false, an invalid time or a
    // null picture. Such a value alone cannot tell null from a real one, which is why IsNull() is
    // checked first.
    EXPECT_EQ(t.FieldByName("Name").AsString(), "");
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 0);
    EXPECT_FALSE(t.FieldByName("Flag").AsBoolean());
    EXPECT_FALSE(t.FieldByName("When").AsDateTime().isValid());
    EXPECT_TRUE(t.FieldByName("Picture").AsImage().isNull());

    // The file itself keeps null apart from empty text.
    EXPECT_EQ(sqlite3Cli(path, "SELECT group_concat(typeof(Name), ',') FROM data"),
              "text,text,null");
}

TEST(TableValues, WrongKindsRaiseNamingTheFieldAndChangeNothing)
{
    TClientDataSet t;
    defineAllKinds(t);
    t.CreateDataSet();
    fillFullRow(t, testImage(4, 4, 1));
    // The row is in edit state during all the cases, so a refusal comes from the value or the kind
    // of field and not from a missing Edit().
    t.Edit();
    t.FieldByName("Name").SetAsString("abc");

    struct Case {
        const char* field;
        std::function<void(TField&)> act;
        QString fragment;
    };
    // Covers reads as well as writes. Numbers must fit without loss: 2.5 has a fraction, and
    // 3000000000 is above the 32-bit limit of 2147483647. Some kinds do not convert at all, so
    // even 1 is refused for a Boolean field.
    const std::vector<Case> cases = {
        {"Name", [](TField& f) { (void)f.AsInteger(); }, "\"abc\" is not an integer"},
        {"Name", [](TField& f) { (void)f.AsFloat(); }, "\"abc\" is not a number"},
        {"Name", [](TField& f) { (void)f.AsDateTime(); }, "\"abc\" is not a date-time"},
        {"Count", [](TField& f) { f.SetAsString("x"); }, "\"x\" is not an integer"},
        {"Count", [](TField& f) { f.SetAsFloat(2.5); }, "2.5 is not a whole number"},
        {"Count", [](TField& f) { f.SetAsLargeInt(3000000000LL); }, "does not fit a 32-bit"},
        {"Count", [](TField& f) { f.SetAsBoolean(true); }, "field of type Integer"},
        {"Count", [](TField& f) { (void)f.AsDateTime(); }, "field of type Integer"},
        {"Ratio", [](TField& f) { f.SetAsString("1,5x"); }, "is not a number"},
        {"Ratio", [](TField& f) { f.SetAsFloat(std::nan("")); }, "not a number"},
        {"Flag", [](TField& f) { f.SetAsString("maybe"); }, "is not True or False"},
        {"Flag", [](TField& f) { f.SetAsInteger(1); }, "field of type Boolean"},
        {"When", [](TField& f) { f.SetAsString("the fifth of March"); }, "is not a date-time"},
        {"When", [](TField& f) { f.SetAsInteger(5); }, "field of type DateTime"},
        {"Picture", [](TField& f) { f.SetAsString("x"); }, "cannot store text in"},
        {"Picture", [](TField& f) { (void)f.AsString(); }, "cannot read text from"},
        {"Picture", [](TField& f) { f.SetAsBytes("GIF89a..."); }, "not a PNG picture"},
        {"Name", [](TField& f) { f.SetAsImage(testImage(2, 2, 0)); }, "cannot store a picture"},
        {"Name", [](TField& f) { (void)f.AsBytes(); }, "read picture bytes"},
        {"Name", [](TField& f) { f.SetAsVariant(QPoint(1, 2)); }, "cannot store a value of type"},
        {"ID", [](TField& f) { f.SetAsInteger(7); }, "read-only"},
        {"ID", [](TField& f) { f.Clear(); }, "read-only"},
    };
    for (const Case& c : cases) {
        TField& f = t.FieldByName(c.field);
        // AsVariant() works for each kind of field listed here, so one comparison serves all the
        // cases.
        const QVariant before = f.AsVariant();
        expectTableError([&] { c.act(f); }, {c.field, c.fragment});
        EXPECT_EQ(f.AsVariant(), before) << c.field << " changed by a failed call";
    }
    // The row can still be posted after the refused calls, with the count that fillFullRow() gave
    // it.
    t.Post();
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), -42);
}

TEST(TableValues, AcceptedConversionsBetweenKinds)
{
    TClientDataSet t;
    defineAllKinds(t);
    t.CreateDataSet();
    t.Append();
    // Spaces around a number are ignored, and it reads back as "42" without them.
    t.FieldByName("Count").SetAsString(" 42 ");
    t.FieldByName("Name").SetAsInteger(7);
    // Accepted in lower case but read back as "True", so the text returned is not always the text
    // given.
    t.FieldByName("Flag").SetAsString("true");
    t.FieldByName("When").SetAsString("2024-03-05 14:07:09");
    t.FieldByName("Ratio").SetAsInteger(3);
    t.FieldByName("Big").SetAsVariant(QVariant(qlonglong(-5)));
    t.Post();
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 42);
    EXPECT_EQ(t.FieldByName("Count").AsString(), "42");
    EXPECT_EQ(t.FieldByName("Name").AsString(), "7");
    EXPECT_EQ(t.FieldByName("Name").AsInteger(), 7);
    EXPECT_EQ(t.FieldByName("Flag").AsString(), "True");
    EXPECT_EQ(t.FieldByName("When").AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(t.FieldByName("Ratio").AsFloat(), 3.0);
    EXPECT_EQ(t.FieldByName("Big").AsLargeInt(), -5);

    t.Edit();
    t.FieldByName("Count").SetAsString(""); // empty text clears a number
    // An invalid QVariant sets the field to null, matching what AsVariant() returns for a null
    // field.
    t.FieldByName("Name").SetAsVariant(QVariant());
    t.Post();
    EXPECT_TRUE(t.FieldByName("Count").IsNull());
    EXPECT_TRUE(t.FieldByName("Name").IsNull());
}

TEST(TableValues, FieldsByNameAndPositionAndUnknownNames)
{
    qmtest::DataFolder dir;
    TClientDataSet t;
    defineAllKinds(t);
    t.SetFileName(dir.file("named.cds"));
    t.CreateDataSet();
    // Nine fields take positions 0 to 8, so the position 9 used below is the first one out of
    // range.
    EXPECT_EQ(t.FieldCount(), 9);
    EXPECT_EQ(t.Fields(3).FieldName(), "Picture");
    // Compares addresses: both ways of asking must lead to the same field object, not to an equal
    // copy.
    EXPECT_EQ(&t.Fields(1), &t.FieldByName("name")); // names ignore case
    // FindField() answers an unknown name with a null pointer, while FieldByName() raises.
    EXPECT_EQ(t.FindField("Nope"), nullptr);
    expectTableError([&] { t.FieldByName("Nope"); }, {"'Nope'", dir.file("named.cds")});
    expectTableError([&] { t.Fields(9); }, {"position 9"});
    // The table is open but no row is being edited, so the write is refused.
    expectTableError([&] { t.FieldByName("Name").SetAsString("x"); }, {"call Edit or Append"});
}

TEST(TableValues, AutoIncIdsAreGivenOnPostAndNeverReusedAfterDeletingTheLast)
{
    qmtest::DataFolder dir;
    const QString path = dir.file("ids.cds");
    {
        TClientDataSet t;
        defineHeaders(t);
        t.SetFileName(path);
        t.CreateDataSet();
        t.Append();
        // The ID stays null while the row is being entered; Post() gives it.
        EXPECT_TRUE(t.FieldByName("ID").IsNull());
        t.Post();
        EXPECT_EQ(t.FieldByName("ID").AsInteger(), 1);
        addHeader(t, "P", "b");
        addHeader(t, "P", "c");
        t.Last();
        ASSERT_EQ(t.FieldByName("ID").AsInteger(), 3);
        // Removes ID 3 before the save, so the highest ID among the saved rows is 2. The file
        // therefore has to remember the last number given.
        t.Delete();
        t.SaveToFile();
    }
    // First pass: the last row has ID 2 and stays, and the new row gets 4. Second pass: row 4 is
    // deleted and the new one gets 5. Counting on from the highest ID present would give 3 both
    // times.
    for (int expected : {4, 5}) {
        TClientDataSet t;
        defineHeaders(t);
        t.SetFileName(path);
        t.Open();
        t.Last();
        if (t.FieldByName("ID").AsInteger() >= 4)
            t.Delete(); // the newest row goes again, its ID must not come back
        addHeader(t, "P", "again");
        EXPECT_EQ(t.FieldByName("ID").AsInteger(), expected);
        t.Close();
    }
}

TEST(TableValues, TextIsCutAtTheFieldSizeOnACharacterBoundary)
{
    struct Case {
        QString in;
        QString out;
    };
    const QString emoji = QStringLiteral("\U0001F600"); // two UTF-16 units
    // The size of Name is ten UTF-16 units. "abcdefghi" and the emoji make 9 + 2 = 11, so a plain
    // cut would keep half the pair. "abcdefgh" and the emoji make exactly ten. In the accent case
    // e is the tenth unit and its accent the eleventh, so both go.
    const std::vector<Case> cases = {
        {"abcdefghijkl", "abcdefghij"},
        {"abcdefghi" + emoji, "abcdefghi"},             // the pair would be split: dropped
        {"abcdefgh" + emoji + "x", "abcdefgh" + emoji}, // the pair fits exactly
        {"abcdefghie\u0301x", "abcdefghi"},             // e + combining accent stay together
        {"short", "short"},
    };
    qmtest::DataFolder dir;
    const QString path = dir.file("cut.cds");
    {
        TClientDataSet t;
        defineAllKinds(t);
        t.SetFileName(path);
        t.CreateDataSet();
        for (const Case& c : cases) {
            t.Append();
            t.FieldByName("Name").SetAsString(c.in);
            // The cut happens when the value is set, so the caller sees the shortened text before
            // the row is posted.
            EXPECT_EQ(t.FieldByName("Name").AsString(), c.out) << c.in.toStdString();
            t.Post();
        }
    }
    TClientDataSet t;
    defineAllKinds(t);
    t.SetFileName(path);
    t.Open();
    t.First();
    for (const Case& c : cases) {
        const QString stored = t.FieldByName("Name").AsString();
        EXPECT_EQ(stored, c.out);
        // A high surrogate at the end would be the first half of a split pair.
        EXPECT_FALSE(!stored.isEmpty() && stored.back().isHighSurrogate());
        t.Next();
    }
}

TEST(TableValues, PicturesAreCopiedByValueAndDamagedOnesRaiseWhenRead)
{
    TClientDataSet a, b;
    defineAllKinds(a);
    defineAllKinds(b);
    a.CreateDataSet();
    b.CreateDataSet();
    const QImage first = testImage(8, 8, 1);
    a.Append();
    a.FieldByName("Picture").SetAsImage(first);
    a.Post();
    b.Append();
    b.FieldByName("Picture").Assign(a.FieldByName("Picture"));
    b.FieldByName("Name").Assign(a.FieldByName("Name")); // null stays null
    b.Post();
    a.Edit();
    // Replaces the source picture after the copy; the other table must still hold the first one.
    a.FieldByName("Picture").SetAsImage(testImage(8, 8, 2));
    a.Post();
    EXPECT_EQ(b.FieldByName("Picture").AsImage().convertToFormat(QImage::Format_ARGB32), first);
    EXPECT_TRUE(b.FieldByName("Name").IsNull());

    a.Edit();
    // The eight bytes of the PNG signature are enough for SetAsBytes() to accept the value, and
    // the rest cannot be decoded. The fault therefore shows when the picture is read, not when it
    // is stored. The length is passed so that exactly the signature is taken.
    a.FieldByName("Picture").SetAsBytes(QByteArray("\x89PNG\r\n\x1a\n", 8) + "not really");
    a.Post();
    expectTableError([&] { (void)a.FieldByName("Picture").AsImage(); },
                     {"'Picture'", "cannot be decoded"});
}

TEST(TableValues, APictureIsStoredAsAnInterlacedPngThatGivesBackEveryPixel)
{
    QImage noise(1023, 5, QImage::Format_RGB32);
    // A small generator with a fixed start gives the same noise on each run. The multiplication
    // wraps at 32 bits, and the shift by 8 drops the low bits, which repeat soonest in this type
    // of generator.
    quint32 x = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int i = 0; i < noise.width(); ++i) {
            x = x * 1103515245u + 12345u;
            noise.setPixel(i, y, x >> 8);
        }
    // Sixteen-bit channel values with varied low bytes, so a reduction to 8 bits would show. The
    // largest, 8 * 7001 = 56008, still fits in 16 bits.
    QImage deep(7, 9, QImage::Format_RGBA64);
    for (int y = 0; y < deep.height(); ++y)
        for (int i = 0; i < deep.width(); ++i)
            deep.setPixelColor(i, y,
                               QColor::fromRgba64(quint16(i * 9001 + 3), quint16(y * 7001),
                                                  quint16(i * y * 301 + 1), 0xffff));
    struct Case {
        const char* what;
        QImage image;
        int depth;       // bits a channel in the PNG
        int colour;      // PNG colour type: 2 RGB, 6 RGBA
        bool interlaced; // 16 bits a channel are left to Qt's writer, not interlaced
    };
    // The sizes matter for interlacing: PNG spreads the pixels over seven passes, and in a 1 x 1
    // picture six of them are empty. Grey is expected as RGB, and the palette picture as RGBA.
    const std::vector<Case> cases = {
        {"alpha, 31 x 17", testImage(31, 17, 5), 8, 6, true},
        {"alpha, 1 x 1", testImage(1, 1, 2), 8, 6, true},
        {"premultiplied, 7 x 9",
         testImage(7, 9, 4).convertToFormat(QImage::Format_ARGB32_Premultiplied), 8, 6, true},
        {"no alpha, 1023 x 5", noise, 8, 2, true},
        {"grey, 7 x 9", testImage(7, 9, 1).convertToFormat(QImage::Format_Grayscale8), 8, 2, true},
        {"palette, 9 x 7", testImage(9, 7, 3).convertToFormat(QImage::Format_Indexed8), 8, 6, true},
        {"16 bits a channel", deep, 16, 6, false},
    };
    for (const Case& c : cases) {
        TClientDataSet t;
        defineAllKinds(t);
        t.CreateDataSet();
        t.Append();
        t.FieldByName("Picture").SetAsImage(c.image);
        t.Post();
        const QByteArray png = t.FieldByName("Picture").AsBytes();
        // A PNG begins with 8 signature bytes, then 4 for a length, 4 for a chunk type and 13 for
        // the header data, 29 in all. Width and height end at byte 23, so byte 24 is the depth, 25
        // the colour type and 28 the interlace method.
        ASSERT_GT(png.size(), 29) << c.what;
        EXPECT_EQ(int(uchar(png[24])), c.depth) << c.what;
        EXPECT_EQ(int(uchar(png[25])), c.colour) << c.what;
        EXPECT_EQ(png[28] == 1, c.interlaced) << c.what;
        const QImage back = t.FieldByName("Picture").AsImage();
        // Both pictures are converted to one format before comparing. The 16-bit case needs a
        // 16-bit format, as an 8-bit one would hide lost precision.
        const QImage::Format expected = c.depth == 16               ? QImage::Format_RGBA64
                                        : c.image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB32;
        EXPECT_EQ(back.convertToFormat(expected), c.image.convertToFormat(expected)) << c.what;
    }
}
