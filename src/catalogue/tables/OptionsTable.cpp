#include "catalogue/tables/OptionsTable.h"

namespace catalogue {

using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;

void defineOptionsTable(TClientDataSet& t)
{
    std::vector<platform::TFieldDef> d = {
        {"ID", FieldType::AutoInc, 0},           {"StyleName", FieldType::String, 25},
        {"StartFolder", FieldType::String, 200}, {"Dwnldfldrloc", FieldType::String, 200},
        {"TranEffSec", FieldType::Integer, 0},   {"IPUserName", FieldType::String, 50},
        {"AutoFillToEM", FieldType::Boolean, 0}, {"FrmEMailAddr", FieldType::String, 100},
    };
    for (int i = 1; i <= 10; ++i)
        d.push_back({QStringLiteral("ToEMailAddr%1").arg(i), FieldType::String, 100});
    const std::vector<platform::TFieldDef> rest = {
        {"availspothere", FieldType::Integer, 0},  {"WinLeft", FieldType::Integer, 0},
        {"WinTop", FieldType::Integer, 0},         {"WinHeight", FieldType::Integer, 0},
        {"WinWidth", FieldType::Integer, 0},       {"StrtTips", FieldType::Boolean, 0},
        {"DspIcons", FieldType::Boolean, 0},       {"NumEMails", FieldType::Integer, 0},
        {"FldrColor", FieldType::LargeInt, 0},     {"ImageColor", FieldType::LargeInt, 0},
        {"TextColor", FieldType::LargeInt, 0},     {"VideoColor", FieldType::LargeInt, 0},
        {"MusicColor", FieldType::LargeInt, 0},    {"SoundColor", FieldType::LargeInt, 0},
        {"DatabaseColor", FieldType::LargeInt, 0}, {"LdImgfrFldr", FieldType::Boolean, 0},
        {"EncrptData", FieldType::Boolean, 0},     {"DspEditonclk", FieldType::Boolean, 0},
        {"SavImgDisk", FieldType::Boolean, 0},     {"AlbmContr", FieldType::Integer, 0},
        {"VideoContr", FieldType::Integer, 0},     {"Muscontr", FieldType::Integer, 0},
        {"Textcontr", FieldType::Integer, 0},      {"SLSContr", FieldType::Integer, 0},
        {"LastUpDated", FieldType::DateTime, 0},
    };
    d.insert(d.end(), rest.begin(), rest.end());
    t.SetFieldDefs(std::move(d));
}

namespace {

void put(TField& f, const std::optional<QString>& v)
{
    v ? f.SetAsString(*v) : f.Clear();
}
void put(TField& f, const std::optional<int>& v)
{
    v ? f.SetAsInteger(*v) : f.Clear();
}
void put(TField& f, const std::optional<bool>& v)
{
    v ? f.SetAsBoolean(*v) : f.Clear();
}
void put(TField& f, const std::optional<qint64>& v)
{
    v ? f.SetAsLargeInt(*v) : f.Clear();
}

template <class T> std::optional<T> get(TField& f);
template <> std::optional<QString> get(TField& f)
{
    return f.IsNull() ? std::nullopt : std::optional<QString>(f.AsString());
}
template <> std::optional<int> get(TField& f)
{
    return f.IsNull() ? std::nullopt : std::optional<int>(f.AsInteger());
}
template <> std::optional<bool> get(TField& f)
{
    return f.IsNull() ? std::nullopt : std::optional<bool>(f.AsBoolean());
}
template <> std::optional<qint64> get(TField& f)
{
    return f.IsNull() ? std::nullopt : std::optional<qint64>(f.AsLargeInt());
}

} // namespace

void writeOptionsRecord(TClientDataSet& t, const OptionsRecord& r)
{
    put(t.Fields(opt::StyleName), r.styleName);
    put(t.Fields(opt::StartFolder), r.startFolder);
    put(t.Fields(opt::Dwnldfldrloc), r.downloadFolder);
    put(t.Fields(opt::TranEffSec), r.transitionSeconds);
    put(t.Fields(opt::IPUserName), r.ipUserName);
    put(t.Fields(opt::AutoFillToEM), r.autoFillTo);
    put(t.Fields(opt::FrmEMailAddr), r.fromEmail);
    for (int i = 0; i < 10; ++i)
        put(t.Fields(opt::ToEMailAddr1 + i), r.toEmail[i]);
    t.Fields(opt::availspothere).SetAsInteger(0);
    put(t.Fields(opt::StrtTips), r.noQuickStart);
    put(t.Fields(opt::DspIcons), r.displayIcons);
    put(t.Fields(opt::NumEMails), r.numEmails);
    for (int i = 0; i < 7; ++i)
        put(t.Fields(opt::FldrColor + i), r.colours[i]);
    put(t.Fields(opt::LdImgfrFldr), r.useImagePath);
    put(t.Fields(opt::EncrptData), r.encrypt);
    put(t.Fields(opt::DspEditonclk), r.autoDisplayEdit);
    put(t.Fields(opt::SavImgDisk), r.saveDialogFromDisk);
    for (int i = 0; i < 5; ++i)
        put(t.Fields(opt::AlbmContr + i), r.counters[i]);
    r.lastUpdated ? t.Fields(opt::LastUpDated).SetAsDateTime(*r.lastUpdated)
                  : t.Fields(opt::LastUpDated).Clear();
}

void writeBoundsAndCounters(TClientDataSet& t, const OptionsRecord& r)
{
    put(t.Fields(opt::WinLeft), r.winLeft);
    put(t.Fields(opt::WinTop), r.winTop);
    put(t.Fields(opt::WinHeight), r.winHeight);
    put(t.Fields(opt::WinWidth), r.winWidth);
    for (int i = 0; i < 5; ++i)
        put(t.Fields(opt::AlbmContr + i), r.counters[i]);
}

OptionsRecord readOptionsRecord(TClientDataSet& t)
{
    OptionsRecord r;
    r.styleName = get<QString>(t.Fields(opt::StyleName));
    r.startFolder = get<QString>(t.Fields(opt::StartFolder));
    r.downloadFolder = get<QString>(t.Fields(opt::Dwnldfldrloc));
    r.transitionSeconds = get<int>(t.Fields(opt::TranEffSec));
    r.ipUserName = get<QString>(t.Fields(opt::IPUserName));
    r.autoFillTo = get<bool>(t.Fields(opt::AutoFillToEM));
    r.fromEmail = get<QString>(t.Fields(opt::FrmEMailAddr));
    for (int i = 0; i < 10; ++i)
        r.toEmail[i] = get<QString>(t.Fields(opt::ToEMailAddr1 + i));
    r.winLeft = get<int>(t.Fields(opt::WinLeft));
    r.winTop = get<int>(t.Fields(opt::WinTop));
    r.winHeight = get<int>(t.Fields(opt::WinHeight));
    r.winWidth = get<int>(t.Fields(opt::WinWidth));
    r.noQuickStart = get<bool>(t.Fields(opt::StrtTips));
    r.displayIcons = get<bool>(t.Fields(opt::DspIcons));
    r.numEmails = get<int>(t.Fields(opt::NumEMails));
    for (int i = 0; i < 7; ++i)
        r.colours[i] = get<qint64>(t.Fields(opt::FldrColor + i));
    r.useImagePath = get<bool>(t.Fields(opt::LdImgfrFldr));
    r.encrypt = get<bool>(t.Fields(opt::EncrptData));
    r.autoDisplayEdit = get<bool>(t.Fields(opt::DspEditonclk));
    r.saveDialogFromDisk = get<bool>(t.Fields(opt::SavImgDisk));
    for (int i = 0; i < 5; ++i)
        r.counters[i] = get<int>(t.Fields(opt::AlbmContr + i));
    const TField& lu = t.Fields(opt::LastUpDated);
    if (!lu.IsNull())
        r.lastUpdated = lu.AsDateTime();
    return r;
}

} // namespace catalogue
