// The main window's options: the record read and written by position, window bounds, styles.

#include "app/VimbrelM.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"

#include "app/OptionsTab.h"
#include "catalogue/state/OptionsBinding.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/OptionsLists.h"
#include "catalogue/tables/OptionsTable.h"
#include "platform/dialogs/Guard.h"
#include "sharing/mail/MailRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

void TVimbrel1::SetDefaultStyleAndBounds()
{
    state.options.STYLE_NAME = QStringLiteral("Air.Style");
    state.bounds = {100, 100, 670, 1298};
}

void TVimbrel1::SaveOptions()
{
    auto& t = ClientDataSet3;
    if (!t.Active())
        t.Open();
    t.SetIndexFieldNames(QStringLiteral("ID"));
    if (t.RecordCount() == 0) {
        t.Append();
    } else {
        t.First();
        t.Edit();
    }
    catalogue::OptionControls controls = optionControls();
    catalogue::writeSavedOptions(t, {state, controls}, Now());
    t.Post();
    t.SaveToFile();
}

namespace {

// Places the window at the stored bounds when they lie on a screen; otherwise it keeps its
// place, so a bound saved on a monitor that is gone does not hide the window.
void placeOnScreen(QWidget* w, const QRect& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect visible = s->availableGeometry().intersected(r);
        if (visible.width() >= 100 && visible.height() >= 50) {
            w->setGeometry(r);
            return;
        }
    }
}

} // namespace

void TVimbrel1::LoadOptions()
{
    auto& t = ClientDataSet3;
    t.SetIndexFieldNames(QStringLiteral("ID"));
    t.First();
    if (t.Eof())
        return;
    catalogue::OptionControls controls = optionControls();
    catalogue::readOptions(t, {state, controls});

    auto& o = state.options;
    const int idx = catalogue::styleNames().indexOf(o.STYLE_NAME);
    if (idx >= 0)
        o.STYLE_INDEX = idx;
    const catalogue::WindowBounds& b = state.bounds;
    placeOnScreen(this, QRect(b.WINLEFT, b.WINTOP, b.WINWIDTH, b.WINHEIGHT));
    o.QKSTRTNO_FLG = controls.CHKQKSTOF;
    // The spin boxes hold the counters within their ranges; the counters follow them.
    controls = catalogue::heldByControls(controls);
    if (options_)
        options_->showControlValues(controls);
    else
        optionControls_ = controls;
    auto& c = state.counters;
    c.PHOTOALMB_CTR = controls.ALBCOUNT;
    c.SLIDESHOW_CTR = controls.SLSCOUNT;
    c.VIDEOLIST_CTR = controls.VIDCOUNT;
    c.MUSICLIST_CTR = controls.MUSCOUNT;
    c.TEXTLIST_CTR = controls.TXTCOUNT;
    showLoadedOptions();
    state.paths.SETFOLDER = state.paths.STRTFLDRPATH;
    // 14: a new message's address boxes from the options.
    if (state.mail.AUTOFILLEM_FLG) {
        if (share_)
            share_->Mail->FillEMAddresses();
        else
            pendingMailAddresses_ = {sharing::mail::autoFillTo(true, optionToAddresses()),
                                     state.mail.FROM_EMAIL};
    }
}

void TVimbrel1::showLoadedOptions()
{
    state.options.NUMEMAIL_READ =
        std::clamp(state.options.NUMEMAIL_READ, catalogue::kMailsReadMin, catalogue::kMailsReadMax);
    ApplyStyle(state.options.STYLE_INDEX);
    if (options_)
        showOptionsState(*options_);
}

// The options held in the state, shown in the tab's controls.
void TVimbrel1::showOptionsState(catalogue::OptionsTab& o)
{
    o.SpinBox4->setValue(state.options.NUMEMAIL_READ);
    o.ListBox1->setCurrentRow(state.options.STYLE_INDEX);
    o.Edit1->setText(state.paths.STRTFLDRPATH);
    o.Edit2->setText(state.paths.DWNLDPICTPATH);
    o.SpinBox3->setValue(state.options.TRANS_TIME);
    o.Edit21->setText(state.options.IPUSER_NAME);
    o.Edit5->setText(state.mail.FROM_EMAIL);
    o.CHKENCRPT->setChecked(state.options.ENCRPTDATA_FLG);
    o.CHKAUTOEDIT->setChecked(state.options.AUTODISPEDIT_FLG);
    o.CHKUSEIMGPATH->setChecked(state.options.USEIMGPATH_FLG);
    o.CHKTOEMAIL->setChecked(state.mail.AUTOFILLEM_FLG);
}

void TVimbrel1::ShowListCounters()
{
    const catalogue::Counters& c = state.counters;
    if (!options_) {
        const auto held = [](qint64 n) {
            return int(
                std::clamp<qint64>(n, catalogue::kListCounterMin, catalogue::kListCounterMax));
        };
        optionControls_.ALBCOUNT = held(c.PHOTOALMB_CTR);
        optionControls_.VIDCOUNT = held(c.VIDEOLIST_CTR);
        optionControls_.MUSCOUNT = held(c.MUSICLIST_CTR);
        optionControls_.TXTCOUNT = held(c.TEXTLIST_CTR);
        return;
    }
    auto& o = *options_;
    // Only shown: a spin box's own range must not move the counter it shows.
    const std::pair<QSpinBox*, qint64> shown[] = {{o.ALBCOUNT, c.PHOTOALMB_CTR},
                                                  {o.VIDCOUNT, c.VIDEOLIST_CTR},
                                                  {o.MUSCOUNT, c.MUSICLIST_CTR},
                                                  {o.TXTCOUNT, c.TEXTLIST_CTR}};
    for (const auto& [spin, value] : shown) {
        const QSignalBlocker quiet(spin);
        spin->setValue(int(std::min<qint64>(value, spin->maximum())));
    }
}

void TVimbrel1::SaveWindowBounds()
{
    auto& t = ClientDataSet3;
    const QString path = state.paths.ROOTPATH + state.paths.FILE_DELIM + catalogue::kOptionsFile;
    t.SetFileName(path);
    if (!QFileInfo::exists(path)) {
        t.CreateDataSet();
        t.Close();
        t.Open();
        return;
    }
    if (!t.Active() || t.RecordCount() == 0)
        return;
    t.First();
    t.Edit();
    catalogue::OptionControls controls = optionControls();
    catalogue::writeBoundsAndCounters(t, {state, controls});
    t.Post();
}

void TVimbrel1::ShowKindColour(int index)
{
    Options().ShowKindColour(index);
}

void TVimbrel1::StoreKindColour(int index)
{
    Options().StoreKindColour(index);
}

void TVimbrel1::ApplyStyle(int index)
{
    const QStringList& names = catalogue::styleNames();
    if (index < 0 || index >= names.size())
        return;
    const QString& stylePath = state.paths.STYLE_PATH;
    QFile f(stylePath + names[index] + QStringLiteral(".Style"));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    // Style sheets name their pictures as "styles:images/...".
    QDir::setSearchPaths(QStringLiteral("styles"), {stylePath});
    // Setting even the same sheet again restyles every widget of every window.
    const QString sheet = QString::fromUtf8(f.readAll());
    if (sheet != qApp->styleSheet())
        qApp->setStyleSheet(sheet);
}

catalogue::OptionControls TVimbrel1::optionControls() const
{
    return options_ ? options_->controlValues() : optionControls_;
}

void TVimbrel1::SetSlideShowCounter(qint64 counter)
{
    if (options_) {
        options_->SLSCOUNT->setValue(int(counter)); // its handler sets the counter
        return;
    }
    optionControls_.SLSCOUNT =
        int(std::clamp<qint64>(counter, catalogue::kShowCounterMin, catalogue::kShowCounterMax));
    state.counters.SLIDESHOW_CTR = optionControls_.SLSCOUNT;
}

// What the start gives the Options tab when it is built: its kind colour rows, the backup
// button's handler, and the values loaded meanwhile. The state holds them already, so the
// controls' own handlers are kept quiet while they are shown.
void TVimbrel1::attachOptions(catalogue::OptionsTab& o)
{
    o.ListBox3->clear();
    o.ListBox3->addItems(catalogue::kindColourRowTexts());
    platform::ui::connectGuarded(o.ObkRstBtn, &QPushButton::clicked, this,
                                 &TVimbrel1::ObkRstBtnClick);
    {
        const QSignalBlocker q1(o.Edit1), q2(o.Edit2), q3(o.CHKUSEIMGPATH), q4(o.CHKENCRPT),
            q5(o.CHKAUTOEDIT), q6(o.CHKTOEMAIL), q7(o.SpinBox4), q8(o.ALBCOUNT), q9(o.SLSCOUNT);
        o.showControlValues(optionControls_);
        showOptionsState(o);
    }
    ShowListCounters();
}
