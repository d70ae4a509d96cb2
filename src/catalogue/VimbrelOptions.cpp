// The main window's options: the record read and written by position, window bounds, styles.

#include "catalogue/VimbrelM.h"

#include "catalogue/OptionsTab.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/OptionsLists.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

// Spin boxes give counters rounded half to even.
qint64 roundedCounter(double v)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4; whole values pass unchanged.
    return static_cast<qint64>(std::nearbyint(v));
}

} // namespace

// Fills the fields only: no style is applied and the window does not move. Values found by
// LoadOptions() replace these afterwards.
void TVimbrel1::SetDefaultStyleAndBounds()
{
    STYLE_NAME = QStringLiteral("Air.Style");
    WINLEFT = 100;
    WINTOP = 100;
    WINHEIGHT = 670;
    WINWIDTH = 1298;
}

// Gathers the record from two sources. Most values come from the window's fields, so a change made
// in a control counts only once it has been stored there. The To addresses, the quick start, icon
// and save dialog choices and the counters are read straight from the Options tab, which must
// therefore exist.
catalogue::OptionsRecord TVimbrel1::optionsFromState() const
{
    auto& o = *options_;
    catalogue::OptionsRecord r;
    r.styleName = STYLE_NAME;
    r.startFolder = STRTFLDRPATH;
    r.downloadFolder = DWNLDPICTPATH;
    r.transitionSeconds = TRANS_TIME;
    r.ipUserName = IPUSER_NAME;
    r.autoFillTo = AUTOFILLEM_FLG;
    r.fromEmail = FROM_EMAIL;
    for (int i = 0; i < 10; ++i)
        r.toEmail[i] = o.ToEdits[i]->text();
    r.noQuickStart = o.CHKQKSTOF->isChecked();
    r.displayIcons = o.CHKDSPICNS->isChecked();
    r.numEmails = NUMEMAIL_READ;
    // The colour's slot is its field position counted from FldrColor, which is slot 0. The mask
    // keeps the low 32 bits as a number that is not negative: -1 is stored as 4294967295.
    for (const catalogue::KindColourRow& row : catalogue::kindColourRows())
        r.colours[row.field - catalogue::opt::FldrColor] =
            kindColours().of(row.kind) & 0xFFFFFFFFLL;
    r.useImagePath = USEIMGPATH_FLG;
    r.encrypt = ENCRPTDATA_FLG;
    r.autoDisplayEdit = AUTODISPEDIT_FLG;
    r.saveDialogFromDisk = o.RDSAVEDLG1->isChecked();
    int i = 0;
    // The order sets the slots, from ALBCOUNT in 0 to SLSCOUNT in 4. applyLoadedOptions() lists
    // the boxes in the same order; changing one list alone would mix up the counters.
    for (QSpinBox* s : {o.ALBCOUNT, o.VIDCOUNT, o.MUSCOUNT, o.TXTCOUNT, o.SLSCOUNT})
        r.counters[i++] = s->value();
    r.lastUpdated = Now();
    r.winLeft = WINLEFT;
    r.winTop = WINTOP;
    r.winHeight = WINHEIGHT;
    r.winWidth = WINWIDTH;
    return r;
}

void TVimbrel1::SaveOptions()
{
    auto& t = ClientDataSet3;
    if (!t.Active())
        t.Open();
    // LoadOptions() sets the same index, so First() leads both methods to the same row. A row is
    // added only when the table is empty.
    t.SetIndexFieldNames(QStringLiteral("ID"));
    if (t.RecordCount() == 0) {
        t.Append();
    } else {
        t.First();
        t.Edit();
    }
    catalogue::writeOptionsRecord(t, optionsFromState());
    t.Post();
    t.SaveToFile();
}

// Unlike SaveOptions() this does not open the table, so the caller must have done so. An empty
// table leaves the state and the controls as they are.
void TVimbrel1::LoadOptions()
{
    auto& t = ClientDataSet3;
    t.SetIndexFieldNames(QStringLiteral("ID"));
    t.First();
    if (t.Eof())
        return;
    applyLoadedOptions(catalogue::readOptionsRecord(t));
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
        // The visible part must lie on one screen; parts on two screens are not added up. With a
        // screen 1920 wide, a window at x = 1900 shows 20 pixels there and is refused for that
        // screen.
        if (visible.width() >= 100 && visible.height() >= 50) {
            w->setGeometry(r);
            return;
        }
    }
}

} // namespace

// Works in two passes: values present in the record go into the fields first, then the fields are
// shown in the controls. A value the record lacks keeps its current setting.
void TVimbrel1::applyLoadedOptions(const catalogue::OptionsRecord& r)
{
    auto& o = *options_;
    if (r.styleName) {
        STYLE_NAME = *r.styleName;
        // An unknown name gives -1 and leaves STYLE_INDEX alone, so ApplyStyle() below works with
        // the earlier index.
        const int idx = catalogue::styleNames().indexOf(STYLE_NAME);
        if (idx >= 0)
            STYLE_INDEX = idx;
    }
    if (r.startFolder)
        STRTFLDRPATH = *r.startFolder;
    if (r.downloadFolder)
        DWNLDPICTPATH = *r.downloadFolder;
    if (r.transitionSeconds)
        TRANS_TIME = *r.transitionSeconds;
    if (r.ipUserName)
        IPUSER_NAME = *r.ipUserName;
    if (r.autoFillTo) {
        o.CHKTOEMAIL->setChecked(*r.autoFillTo);
        AUTOFILLEM_FLG = *r.autoFillTo;
    }
    // An empty address counts as absent, here and in the To list below, and does not clear what is
    // already there.
    if (r.fromEmail && !r.fromEmail->isEmpty()) {
        o.Edit5->setText(*r.fromEmail);
        FROM_EMAIL = *r.fromEmail;
    }
    for (int i = 0; i < 10; ++i)
        if (r.toEmail[i] && !r.toEmail[i]->isEmpty())
            o.ToEdits[i]->setText(*r.toEmail[i]);
    if (r.winLeft)
        WINLEFT = *r.winLeft;
    if (r.winTop)
        WINTOP = *r.winTop;
    if (r.winHeight)
        WINHEIGHT = *r.winHeight;
    if (r.winWidth)
        WINWIDTH = *r.winWidth;
    // Runs after all four bounds are settled, so one missing from the record is filled in from the
    // current value.
    placeOnScreen(this, QRect(WINLEFT, WINTOP, WINWIDTH, WINHEIGHT));
    if (r.noQuickStart)
        o.CHKQKSTOF->setChecked(*r.noQuickStart);
    QKSTRTNO_FLG = o.CHKQKSTOF->isChecked();
    if (r.displayIcons)
        o.CHKDSPICNS->setChecked(*r.displayIcons);
    if (r.numEmails)
        NUMEMAIL_READ = *r.numEmails;
    // The test asks whether the slot holds a value, not whether it is nonzero: a stored colour 0
    // is applied.
    for (const catalogue::KindColourRow& row : catalogue::kindColourRows())
        if (const auto& c = r.colours[row.field - catalogue::opt::FldrColor])
            kindColours().of(row.kind) = *c & 0xFFFFFFFFLL;
    if (r.useImagePath)
        USEIMGPATH_FLG = *r.useImagePath;
    if (r.encrypt)
        ENCRPTDATA_FLG = *r.encrypt;
    if (r.autoDisplayEdit)
        AUTODISPEDIT_FLG = *r.autoDisplayEdit;
    if (r.saveDialogFromDisk)
        (*r.saveDialogFromDisk ? o.RDSAVEDLG1 : o.RDSAVEDLG2)->setChecked(true);
    QSpinBox* counters[] = {o.ALBCOUNT, o.VIDCOUNT, o.MUSCOUNT, o.TXTCOUNT, o.SLSCOUNT};
    for (int i = 0; i < 5; ++i)
        if (r.counters[i])
            counters[i]->setValue(*r.counters[i]);
    // Read back from the boxes, not from the record, because setValue() limits a number to the
    // box's range. If a box allowed at most 99, a stored 150 would become 99 in the field too.
    PHOTOALMB_CTR = roundedCounter(o.ALBCOUNT->value());
    SLIDESHOW_CTR = roundedCounter(o.SLSCOUNT->value());
    VIDEOLIST_CTR = roundedCounter(o.VIDCOUNT->value());
    MUSICLIST_CTR = roundedCounter(o.MUSCOUNT->value());
    TEXTLIST_CTR = roundedCounter(o.TXTCOUNT->value());

    o.SpinBox4->setValue(NUMEMAIL_READ);
    ApplyStyle(STYLE_INDEX);
    o.ListBox1->setCurrentRow(STYLE_INDEX);
    o.Edit1->setText(STRTFLDRPATH);
    o.Edit2->setText(DWNLDPICTPATH);
    o.SpinBox3->setValue(TRANS_TIME);
    o.Edit21->setText(IPUSER_NAME);
    o.CHKENCRPT->setChecked(ENCRPTDATA_FLG);
    o.CHKAUTOEDIT->setChecked(AUTODISPEDIT_FLG);
    o.CHKUSEIMGPATH->setChecked(USEIMGPATH_FLG);
    o.CHKTOEMAIL->setChecked(AUTOFILLEM_FLG);
    SETFOLDER = STRTFLDRPATH;
}

// Writes the WIN fields, not the window's actual geometry, so they must be brought up to date
// before the call. It stops at Post() and does not call SaveToFile() itself.
void TVimbrel1::SaveWindowBounds()
{
    auto& t = ClientDataSet3;
    const QString path = ROOTPATH + FILE_DELIM + catalogue::kOptionsFile;
    t.SetFileName(path);
    // A newly created table has no row to edit, so this call leaves it open and empty without
    // storing bounds.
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
    // optionsFromState() collects the complete record, so the Options tab must still exist at this
    // point.
    catalogue::writeBoundsAndCounters(t, optionsFromState());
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

// An index out of range or a file that cannot be read keeps the present style. STYLE_INDEX and
// STYLE_NAME are not touched; the caller looks after them.
void TVimbrel1::ApplyStyle(int index)
{
    const QStringList& names = catalogue::styleNames();
    if (index < 0 || index >= names.size())
        return;
    // Nothing is put between folder and name, so STYLE_PATH has to end with a slash: "/x/styles/"
    // and "Air" give "/x/styles/Air.Style".
    QFile f(STYLE_PATH + names[index] + QStringLiteral(".Style"));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    // Style sheets name their pictures as "styles:images/...".
    QDir::setSearchPaths(QStringLiteral("styles"), {STYLE_PATH});
    // Comes after the search path, through which the sheet's pictures are found. The new sheet
    // replaces the whole previous one.
    qApp->setStyleSheet(QString::fromUtf8(f.readAll()));
}
