/*
 * Moves the options between the record's fields and the members that hold them by walking one
 * table, kBindings. Each row pairs a field position with a function that returns a typed pointer
 * to the member, and write and read use that pointer's type to choose the field accessor. The Save
 * button's write takes rows marked Save or Both, the close-time write those marked Close or Both,
 * and loading takes every row.
 */
#include "catalogue/state/OptionsBinding.h"

#include "catalogue/tables/OptionsTable.h"

namespace catalogue {

using platform::TClientDataSet;
using platform::TField;

namespace {

// Keeps the low 32 bits of a 64-bit colour: -1 becomes 4294967295, while a value already in 0 to
// 4294967295 is unchanged.
constexpr qint64 kArgbBits = 0xFFFFFFFFLL;

// The index is a template argument because a binding holds a plain function pointer, which could
// not capture it.
template <int I> OptionMember toEMail(OptionValues v)
{
    return &v.controls.ToEMail[I];
}

// The lambda captures nothing, so it converts to the function pointer in OptionBinding. Although v
// is a copy, it holds references, so the returned address is that of the real member and stays
// valid after the call.
#define QM_MEMBER(path) [](OptionValues v) -> OptionMember { return &v.path; }

constexpr auto Save = OptionWrite::Save;
constexpr auto Close = OptionWrite::Close;
constexpr auto Both = OptionWrite::Both;

// The ten address rows count up from opt::ToEMailAddr1, so those fields must stay adjacent in the
// record.
const OptionBinding kBindings[] = {
    {opt::StyleName, QM_MEMBER(state.options.STYLE_NAME), Save, false},
    {opt::StartFolder, QM_MEMBER(state.paths.STRTFLDRPATH), Save, false},
    {opt::Dwnldfldrloc, QM_MEMBER(state.paths.DWNLDPICTPATH), Save, false},
    {opt::TranEffSec, QM_MEMBER(state.options.TRANS_TIME), Save, false},
    {opt::IPUserName, QM_MEMBER(state.options.IPUSER_NAME), Save, false},
    {opt::AutoFillToEM, QM_MEMBER(state.mail.AUTOFILLEM_FLG), Save, false},
    {opt::FrmEMailAddr, QM_MEMBER(state.mail.FROM_EMAIL), Save, true},
    {opt::ToEMailAddr1 + 0, &toEMail<0>, Save, true},
    {opt::ToEMailAddr1 + 1, &toEMail<1>, Save, true},
    {opt::ToEMailAddr1 + 2, &toEMail<2>, Save, true},
    {opt::ToEMailAddr1 + 3, &toEMail<3>, Save, true},
    {opt::ToEMailAddr1 + 4, &toEMail<4>, Save, true},
    {opt::ToEMailAddr1 + 5, &toEMail<5>, Save, true},
    {opt::ToEMailAddr1 + 6, &toEMail<6>, Save, true},
    {opt::ToEMailAddr1 + 7, &toEMail<7>, Save, true},
    {opt::ToEMailAddr1 + 8, &toEMail<8>, Save, true},
    {opt::ToEMailAddr1 + 9, &toEMail<9>, Save, true},
    {opt::WinLeft, QM_MEMBER(state.bounds.WINLEFT), Close, false},
    {opt::WinTop, QM_MEMBER(state.bounds.WINTOP), Close, false},
    {opt::WinHeight, QM_MEMBER(state.bounds.WINHEIGHT), Close, false},
    {opt::WinWidth, QM_MEMBER(state.bounds.WINWIDTH), Close, false},
    {opt::StrtTips, QM_MEMBER(controls.CHKQKSTOF), Save, false},
    {opt::DspIcons, QM_MEMBER(controls.CHKDSPICNS), Save, false},
    {opt::NumEMails, QM_MEMBER(state.options.NUMEMAIL_READ), Save, false},
    {opt::FldrColor, QM_MEMBER(state.colours.FOLDERTILE_CLR), Save, false},
    {opt::ImageColor, QM_MEMBER(state.colours.IMAGEFILE_CLR), Save, false},
    {opt::TextColor, QM_MEMBER(state.colours.TEXTFILE_CLR), Save, false},
    {opt::VideoColor, QM_MEMBER(state.colours.VIDEOFILE_CLR), Save, false},
    {opt::MusicColor, QM_MEMBER(state.colours.MUSICFILE_CLR), Save, false},
    {opt::SoundColor, QM_MEMBER(state.colours.SOUNDFILE_CLR), Save, false},
    {opt::DatabaseColor, QM_MEMBER(state.colours.DATABASEFILE_CLR), Save, false},
    {opt::LdImgfrFldr, QM_MEMBER(state.options.USEIMGPATH_FLG), Save, false},
    {opt::EncrptData, QM_MEMBER(state.options.ENCRPTDATA_FLG), Save, false},
    {opt::DspEditonclk, QM_MEMBER(state.options.AUTODISPEDIT_FLG), Save, false},
    {opt::SavImgDisk, QM_MEMBER(controls.RDSAVEDLG1), Save, false},
    {opt::AlbmContr, QM_MEMBER(controls.ALBCOUNT), Both, false},
    {opt::VideoContr, QM_MEMBER(controls.VIDCOUNT), Both, false},
    {opt::Muscontr, QM_MEMBER(controls.MUSCOUNT), Both, false},
    {opt::Textcontr, QM_MEMBER(controls.TXTCOUNT), Both, false},
    {opt::SLSContr, QM_MEMBER(controls.SLSCOUNT), Both, false},
};

#undef QM_MEMBER

void write(TField& f, const OptionMember& m)
{
    std::visit(
        [&f](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            // The branch is picked at compile time from the member's type. The final else serves
            // bool; another type added to OptionMember would also land there unless it gets its
            // own branch.
            if constexpr (std::is_same_v<T, QString>)
                f.SetAsString(*p);
            else if constexpr (std::is_same_v<T, int>)
                f.SetAsInteger(*p);
            else if constexpr (std::is_same_v<T, qint64>)
                f.SetAsLargeInt(*p & kArgbBits); // colours are stored non-negative
            else
                f.SetAsBoolean(*p);
        },
        m);
}

void read(const TField& f, const OptionMember& m, bool emptyKeeps)
{
    // Leaving before the visit keeps the member's earlier value, such as its default, when nothing
    // was ever stored.
    if (f.IsNull())
        return;
    std::visit(
        [&](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, QString>) {
                const QString text = f.AsString();
                // With emptyKeeps set, an empty stored address does not wipe the one already in
                // the member; without it, empty text is a value like any other and replaces the
                // old one.
                if (!(emptyKeeps && text.isEmpty()))
                    *p = text;
            } else if constexpr (std::is_same_v<T, int>) {
                *p = f.AsInteger();
            } else if constexpr (std::is_same_v<T, qint64>) {
                *p = f.AsLargeInt() & kArgbBits;
            } else {
                *p = f.AsBoolean();
            }
        },
        m);
}

void writeWhere(TClientDataSet& t, OptionValues v, OptionWrite which)
{
    // Rows marked Both pass for either caller, so the five counters are written on Save and again
    // at close. Fields of the rows passed over are not touched.
    for (const OptionBinding& b : kBindings)
        if (b.writtenBy == which || b.writtenBy == OptionWrite::Both)
            write(t.Fields(b.pos), b.member(v));
}

} // namespace

std::span<const OptionBinding> optionBindings()
{
    return kBindings;
}

void writeSavedOptions(TClientDataSet& t, OptionValues v, const QDateTime& now)
{
    writeWhere(t, v, OptionWrite::Save);
    // These two fields have no member behind them and so no row in kBindings; they are set by
    // hand.
    t.Fields(opt::availspothere).SetAsInteger(0);
    t.Fields(opt::LastUpDated).SetAsDateTime(now);
}

void writeBoundsAndCounters(TClientDataSet& t, OptionValues v)
{
    // LastUpDated and the Save-only options are left alone, so option edits that were not saved do
    // not reach the record through this write.
    writeWhere(t, v, OptionWrite::Close);
}

void readOptions(TClientDataSet& t, OptionValues v)
{
    for (const OptionBinding& b : kBindings)
        read(t.Fields(b.pos), b.member(v), b.emptyKeeps);
}

} // namespace catalogue
