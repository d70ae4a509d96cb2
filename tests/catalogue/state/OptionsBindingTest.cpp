/*
 * Checks the table of bindings that ties each options field to a member of the shared state or of
 * the options controls, and the functions that read and write a record through it. The expected
 * pairs are kept here as a second list, and helpers visit the member variant to fill, read and
 * compare values by type. Two writers share the record: one stores the saved options, the other
 * the window bounds and counters, and both need the table in append or edit mode with a Post after
 * them. Reading leaves the target as it was where a field is null.
 */
#include "catalogue/state/OptionsBinding.h"
#include "catalogue/tables/OptionsLists.h"
#include "catalogue/tables/OptionsTable.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace catalogue;
using platform::FieldType;

namespace {

// Owns both targets of the bindings. The pointers that members yield point into this object, so it
// must outlive them, and two Values never give equal pointers.
struct Values {
    SharedState state;
    OptionControls controls;
    OptionValues ref() { return {state, controls}; }
};

// What each of the 43 fields holds, written out here on its own so that a binding that points
// at the wrong member fails. Fields without a member have none.
struct Row {
    int pos;
    // Empty for a field that no member holds; test it before calling, since calling an empty
    // std::function throws.
    std::function<OptionMember(Values&)> member;
};

// Builds a captureless lambda that yields the address of the member inside the Values it is given.
// The variant's alternative follows from the member's type, so a member of a type the variant
// lacks does not compile.
#define MEMBER(path) [](Values& v) -> OptionMember { return &v.path; }

const std::vector<Row>& expectedRows()
{
    // Listed in field order, because the tests use a row's index as its field position.
    static const std::vector<Row> rows = {
        {opt::ID, nullptr},
        {opt::StyleName, MEMBER(state.options.STYLE_NAME)},
        {opt::StartFolder, MEMBER(state.paths.STRTFLDRPATH)},
        {opt::Dwnldfldrloc, MEMBER(state.paths.DWNLDPICTPATH)},
        {opt::TranEffSec, MEMBER(state.options.TRANS_TIME)},
        {opt::IPUserName, MEMBER(state.options.IPUSER_NAME)},
        {opt::AutoFillToEM, MEMBER(state.mail.AUTOFILLEM_FLG)},
        {opt::FrmEMailAddr, MEMBER(state.mail.FROM_EMAIL)},
        {8, MEMBER(controls.ToEMail[0])},
        {9, MEMBER(controls.ToEMail[1])},
        {10, MEMBER(controls.ToEMail[2])},
        {11, MEMBER(controls.ToEMail[3])},
        {12, MEMBER(controls.ToEMail[4])},
        {13, MEMBER(controls.ToEMail[5])},
        {14, MEMBER(controls.ToEMail[6])},
        {15, MEMBER(controls.ToEMail[7])},
        {16, MEMBER(controls.ToEMail[8])},
        {17, MEMBER(controls.ToEMail[9])},
        {opt::availspothere, nullptr},
        {opt::WinLeft, MEMBER(state.bounds.WINLEFT)},
        {opt::WinTop, MEMBER(state.bounds.WINTOP)},
        {opt::WinHeight, MEMBER(state.bounds.WINHEIGHT)},
        {opt::WinWidth, MEMBER(state.bounds.WINWIDTH)},
        {opt::StrtTips, MEMBER(controls.CHKQKSTOF)},
        {opt::DspIcons, MEMBER(controls.CHKDSPICNS)},
        {opt::NumEMails, MEMBER(state.options.NUMEMAIL_READ)},
        {opt::FldrColor, MEMBER(state.colours.FOLDERTILE_CLR)},
        {opt::ImageColor, MEMBER(state.colours.IMAGEFILE_CLR)},
        {opt::TextColor, MEMBER(state.colours.TEXTFILE_CLR)},
        {opt::VideoColor, MEMBER(state.colours.VIDEOFILE_CLR)},
        {opt::MusicColor, MEMBER(state.colours.MUSICFILE_CLR)},
        {opt::SoundColor, MEMBER(state.colours.SOUNDFILE_CLR)},
        {opt::DatabaseColor, MEMBER(state.colours.DATABASEFILE_CLR)},
        {opt::LdImgfrFldr, MEMBER(state.options.USEIMGPATH_FLG)},
        {opt::EncrptData, MEMBER(state.options.ENCRPTDATA_FLG)},
        {opt::DspEditonclk, MEMBER(state.options.AUTODISPEDIT_FLG)},
        {opt::SavImgDisk, MEMBER(controls.RDSAVEDLG1)},
        {opt::AlbmContr, MEMBER(controls.ALBCOUNT)},
        {opt::VideoContr, MEMBER(controls.VIDCOUNT)},
        {opt::Muscontr, MEMBER(controls.MUSCOUNT)},
        {opt::Textcontr, MEMBER(controls.TXTCOUNT)},
        {opt::SLSContr, MEMBER(controls.SLSCOUNT)},
        {opt::LastUpDated, nullptr},
    };
    return rows;
}

#undef MEMBER

// A value of the member's type that differs per field and per round.
void setDistinct(const OptionMember& m, int pos, int round)
{
    // The position keeps fields apart and the round keeps the two files apart. Position 19 in
    // round 2 gives the int 2019, and colour field 26 in round 1 gives 0xFF01001A, which needs
    // more than a signed 32-bit value. A flag has only two values, so neighbours may match, but it
    // flips between rounds and each flag is therefore tried both ways.
    std::visit(
        [&](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, QString>)
                *p = QStringLiteral("text %1/%2").arg(pos).arg(round);
            else if constexpr (std::is_same_v<T, int>)
                *p = 1000 * round + pos;
            else if constexpr (std::is_same_v<T, qint64>)
                *p = 0xFF000000LL + 0x10000 * round + pos;
            else
                *p = (pos + round) % 2 == 0;
        },
        m);
}

QVariant valueOf(const OptionMember& m)
{
    // Wraps the value, not the pointer, so members of two different Values objects can be
    // compared.
    return std::visit([](auto* p) { return QVariant::fromValue(*p); }, m);
}

QVariant storedValue(platform::TClientDataSet& t, int pos, const OptionMember& m)
{
    auto& f = t.Fields(pos);
    // A null field gives an invalid QVariant, so it is not mistaken for a stored 0, false or empty
    // text.
    if (f.IsNull())
        return {};
    // The pointer serves only to pick the accessor that fits the member's type; its value is not
    // read.
    return std::visit(
        [&f](auto* p) -> QVariant {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, QString>)
                return f.AsString();
            else if constexpr (std::is_same_v<T, int>)
                return f.AsInteger();
            else if constexpr (std::is_same_v<T, qint64>)
                return QVariant::fromValue(f.AsLargeInt());
            else
                return f.AsBoolean();
        },
        m);
}

FieldType fieldTypeFor(const OptionMember& m)
{
    // The last branch takes whatever is neither text nor number, which is bool here. A new
    // alternative in the variant would fall into it unnoticed, here and in the two helpers above.
    return std::visit(
        [](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, QString>)
                return FieldType::String;
            else if constexpr (std::is_same_v<T, int>)
                return FieldType::Integer;
            else if constexpr (std::is_same_v<T, qint64>)
                return FieldType::LargeInt;
            else
                return FieldType::Boolean;
        },
        m);
}

void createTable(platform::TClientDataSet& t, const QString& path = {})
{
    defineOptionsTable(t);
    // Without a path the table gets no file name, which is enough for tests that never close and
    // reopen it.
    if (!path.isEmpty())
        t.SetFileName(path);
    t.CreateDataSet();
}

} // namespace

TEST(OptionsBinding, EachFieldIsBoundToItsOwnMemberOfTheMatchingType)
{
    const auto& rows = expectedRows();
    // Stops here if the lists differ in length, since the loop below indexes the field definitions
    // by row.
    ASSERT_EQ(rows.size(), size_t(opt::Count));
    platform::TClientDataSet t;
    defineOptionsTable(t);
    // emplace refuses a position it already holds, so its second result exposes a field bound
    // twice.
    std::map<int, const OptionBinding*> bound;
    for (const OptionBinding& b : optionBindings())
        EXPECT_TRUE(bound.emplace(b.pos, &b).second) << "bound twice: " << b.pos;

    Values v;
    for (size_t pos = 0; pos < rows.size(); ++pos) {
        const Row& row = rows[pos];
        ASSERT_EQ(row.pos, int(pos));
        const auto it = bound.find(row.pos);
        if (!row.member) {
            EXPECT_EQ(it, bound.end()) << "field without a member is bound: " << pos;
            continue;
        }
        ASSERT_NE(it, bound.end()) << "not bound: " << pos;
        // Both sides take the address within the same v. Comparing the variants checks the type
        // held and the address, so two members with equal values are still told apart.
        const OptionMember m = it->second->member(v.ref());
        EXPECT_EQ(m, row.member(v)) << "bound to another member: " << pos;
        EXPECT_EQ(fieldTypeFor(m), t.FieldDefs()[pos].DataType) << pos;
    }
}

// The colour list's rows say which field stores which kind's colour; the record must read and
// write that field through the same kind's colour, or a colour chosen in one row would come
// back in another after a restart.
TEST(OptionsBinding, EachColourRowsFieldHoldsThatKindsColour)
{
    Values v;
    for (const KindColourRow& row : kindColourRows()) {
        SCOPED_TRACE(row.text.toStdString());
        const OptionBinding* found = nullptr;
        for (const OptionBinding& b : optionBindings())
            if (b.pos == row.field)
                found = &b;
        // Fatal on purpose: the checks below dereference found.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->member(v.ref()), OptionMember(&v.state.colours.of(row.kind)));
        // Colours belong to the options save; the write at close must leave them alone.
        EXPECT_EQ(found->writtenBy, OptionWrite::Save);
    }
}

TEST(OptionsBinding, RoundTripOverAllFortyThreeFields)
{
    qmtest::DataFolder dir;
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    // One round would try each flag with a single value only; the second turns them all over.
    for (int round : {1, 2}) {
        SCOPED_TRACE(round);
        const QString path = dir.file(QStringLiteral("Options%1.cds").arg(round));
        Values saved;
        for (const Row& row : expectedRows())
            if (row.member)
                setDistinct(row.member(saved), row.pos, round);
        {
            platform::TClientDataSet t;
            createTable(t, path);
            t.Append();
            // Both writers fill the same appended record before the single Post. Either one alone
            // would leave some of the bound fields null.
            writeSavedOptions(t, saved.ref(), now);
            writeBoundsAndCounters(t, saved.ref());
            t.Post();
            t.SaveToFile();
            t.Close();
        }
        // A new table object and a fresh Values make sure that what is compared came from the
        // file, not from memory.
        platform::TClientDataSet t;
        defineOptionsTable(t);
        t.SetFileName(path);
        t.Open();
        t.First();
        Values loaded;
        readOptions(t, loaded.ref());
        for (const Row& row : expectedRows()) {
            SCOPED_TRACE(row.pos);
            // The three fields without a member are handled first, because the default branch
            // calls row.member, which is empty for them.
            switch (row.pos) {
            case opt::ID:
                EXPECT_FALSE(t.Fields(row.pos).IsNull());
                break;
            case opt::availspothere:
                EXPECT_EQ(t.Fields(row.pos).AsInteger(), 0);
                break;
            case opt::LastUpDated:
                EXPECT_EQ(t.Fields(row.pos).AsDateTime(), now);
                break;
            default:
                // The record is checked before the loaded values, so a failure shows whether
                // writing or reading went wrong.
                EXPECT_EQ(storedValue(t, row.pos, row.member(saved)), valueOf(row.member(saved)));
                EXPECT_EQ(valueOf(row.member(loaded)), valueOf(row.member(saved)));
            }
        }
    }
}

TEST(OptionsBinding, SaveLeavesBoundsNullAndStoresColoursNonNegative)
{
    Values v;
    // 0xFF696969 is 4285098345. Held in a signed 32-bit number it would be negative, hence the
    // LargeInt field.
    v.state.colours.FOLDERTILE_CLR = 0xFF696969;
    v.state.colours.IMAGEFILE_CLR = -1; // all bits set: stored as the 32 ARGB bits
    // An empty path must be stored as empty text, not as null, since reading skips nulls and would
    // keep an old folder.
    v.state.paths.DWNLDPICTPATH = "";
    // Set so that the null check below proves the save skips bounds, rather than that there were
    // none to write.
    v.state.bounds = {5, 6, 7, 8};
    platform::TClientDataSet t;
    createTable(t);
    t.Append();
    writeSavedOptions(t, v.ref(), QDateTime::currentDateTime());
    t.Post();
    EXPECT_EQ(t.Fields(opt::FldrColor).AsLargeInt(), 4285098345LL);
    EXPECT_EQ(t.Fields(opt::ImageColor).AsLargeInt(), 0xFFFFFFFFLL);
    EXPECT_FALSE(t.Fields(opt::Dwnldfldrloc).IsNull());
    for (int pos = opt::WinLeft; pos <= opt::WinWidth; ++pos)
        EXPECT_TRUE(t.Fields(pos).IsNull()) << pos;

    // Null bounds leave the defaults a start set before loading.
    Values loaded;
    loaded.state.bounds = {100, 100, 670, 1298};
    readOptions(t, loaded.ref());
    EXPECT_EQ(loaded.state.bounds.WINLEFT, 100);
    EXPECT_EQ(loaded.state.bounds.WINWIDTH, 1298);
    // The -1 does not come back as -1: it returns as the 32 bits that were stored.
    EXPECT_EQ(loaded.state.colours.IMAGEFILE_CLR, 0xFFFFFFFFLL);
}

TEST(OptionsBinding, CloseWriteTouchesOnlyBoundsAndCounters)
{
    Values v;
    v.state.options.STYLE_NAME = "Blue";
    platform::TClientDataSet t;
    createTable(t);
    t.Append();
    writeSavedOptions(t, v.ref(), QDateTime::currentDateTime());
    t.Post();

    Values closing;
    closing.state.options.STYLE_NAME = "Dark"; // not written at close
    // The negative left edge checks that the sign survives storing and reading.
    closing.state.bounds = {-20, 40, 670, 1298};
    closing.controls.ALBCOUNT = 7;
    closing.controls.SLSCOUNT = 11;
    // The record is already posted, so it is reopened for editing; an Append would start a second
    // one.
    t.Edit();
    writeBoundsAndCounters(t, closing.ref());
    t.Post();
    Values r;
    readOptions(t, r.ref());
    EXPECT_EQ(r.state.bounds.WINLEFT, -20);
    EXPECT_EQ(r.state.bounds.WINWIDTH, 1298);
    EXPECT_EQ(r.controls.ALBCOUNT, 7);
    EXPECT_EQ(r.controls.SLSCOUNT, 11);
    EXPECT_EQ(r.state.options.STYLE_NAME, "Blue");
}

TEST(OptionsBinding, EmptyAddressesAndNullFieldsKeepWhatTheTargetHeld)
{
    platform::TClientDataSet t;
    createTable(t);
    // Only three fields are set, all to empty text, so the number of mails to read stays null.
    t.Append();
    t.Fields(opt::FrmEMailAddr).SetAsString("");
    // Two past the first address is position 10, which is bound to ToEMail[2].
    t.Fields(opt::ToEMailAddr1 + 2).SetAsString("");
    t.Fields(opt::StartFolder).SetAsString(""); // not an address: an empty folder is taken
    t.Post();
    Values v;
    v.state.mail.FROM_EMAIL = "kept@example.org";
    v.controls.ToEMail[2] = "kept@example.org";
    v.state.paths.STRTFLDRPATH = "/data";
    v.state.options.NUMEMAIL_READ = 25; // its field is null
    readOptions(t, v.ref());
    EXPECT_EQ(v.state.mail.FROM_EMAIL, "kept@example.org");
    EXPECT_EQ(v.controls.ToEMail[2], "kept@example.org");
    EXPECT_EQ(v.state.paths.STRTFLDRPATH, "");
    EXPECT_EQ(v.state.options.NUMEMAIL_READ, 25);
}
