#include "app/Windows.h"

#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/Tabs.h"
#include "app/VimbrelM.h"
#include "app/help/HelpWin.h"
#include "app/help/QuikStart.h"
#include "app/windows/DspFile.h"
#include "app/windows/DspPhotos.h"
#include "app/windows/GroupM.h"
#include "app/windows/OrganizeM.h"
#include "app/windows/OrgnHead.h"
#include "app/windows/TextView.h"
#include "catalogue/help/HelpTopics.h"
#include "catalogue/tables/ShowOpeners.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/os/Resources.h"
#include "platform/ui/DeferredIcons.h"
#include "presentation/CameraWin.h"
#include "presentation/MediaPlay.h"
#include "presentation/PicPrmpt.h"
#include "presentation/PictEdit.h"
#include "presentation/PrntPrmpt.h"
#include "presentation/SldShow.h"
#include "sharing/EMailAddr.h"
#include "sharing/EMailSetup.h"
#include "sharing/MailPanel.h"
#include "sharing/PeersPanel.h"
#include "sharing/ShareTab.h"

#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Lines of a shipped text; a missing text leaves its window empty and is reported when the
// window is made, instead of failing it.
QStringList resourceLines(const QString& relative, QStringList* problems)
{
    QStringList lines;
    QString error;
    if (!catalogue::help::readTextLines(platform::os::resourcePath(relative), &lines, &error))
        *problems << error;
    return lines;
}

// Makes a window over a shipped text and tells the user of a text that was missing.
template <class Make> auto withShippedText(TVimbrel1& m, Make make)
{
    QStringList problems;
    auto window = make(&problems);
    if (!problems.isEmpty())
        platform::ui::dialogs().notice(&m, problems.join(QLatin1Char('\n')));
    return window;
}

std::unique_ptr<THelpWin1> makeHelpWindow(TVimbrel1& m, QStringList* problems)
{
    HelpOrigin origin;
    origin.activeTab = [&m] { return m.TabControl1->currentIndex(); };
    catalogue::HelpFlags& h = m.state.help;
    origin.flags = {&h.FRMEDITPRNT_FLG, &h.FRMPRNTPRNT_FLG, &h.FRMSLSHLP_FLG,
                    &h.FRMEMLSET_FLG,   &h.FRMEMLADDR_FLG,  &h.ABOUTWIN_FLG};
    origin.mainPos = [&m] { return m.pos(); };
    origin.helpWinCreated = &h.HELPWIN_FLG;
    return std::make_unique<THelpWin1>(
        origin, resourceLines(QStringLiteral("help/HelpText.txt"), problems));
}

SldShowLinks slideShowLinks(TVimbrel1& m)
{
    return {m.state,
            m,
            m.catalogue,
            [&m] { return m.AlbumNames(); },
            [&m] { return m.optionControls().CHKDSPICNS; },
            [&m](qint64 counter) { m.SetSlideShowCounter(counter); }};
}

PrintWindowLinks printWindowLinks(TVimbrel1& m)
{
    return {[&m] { return m.TabControl1->currentIndex(); }, [&m] { return m.AlbumNames(); },
            [&m] { return m.ClientDataSet1.FileName(); }, [&m] { return m.pos(); }};
}

// Opens the slide-show tables that are closed (the builder closes them when it closes) and
// tells the user what their openers found.
void openShowTables(TVimbrel1& m)
{
    const QStringList notes =
        m.catalogue.openShowTables(m.state.paths.ROOTPATH, m.state.options.ENCRPTDATA_FLG);
    if (!notes.isEmpty())
        platform::ui::dialogs().notice(&m, notes.join(QLatin1Char('\n')));
}

// The editor's links to windows made after it: the save-dialog option and the slide table,
// opened through its opener when the slide-show window has closed it.
std::unique_ptr<TPictEdit1> makeEditor(TVimbrel1& m)
{
    auto editor = std::make_unique<TPictEdit1>(m.state, m, m.ClientDataSet1);
    editor->SaveDialogForDiskOnly = [&m] { return m.optionControls().RDSAVEDLG1; };
    editor->SlideShowName = [] { return SldShow1 ? SldShow1->FRMSLS : QString(); };
    editor->SlideTable = [&m]() -> platform::TClientDataSet* {
        platform::TClientDataSet& slides = m.catalogue.Slides;
        if (!slides.Active()) {
            const QStringList notes = catalogue::openSlideTable(
                slides, catalogue::showFilePath(m.state.paths.ROOTPATH, catalogue::kSlideFile),
                m.EncryptedFiles(), m.state.options.ENCRPTDATA_FLG);
            if (!notes.isEmpty())
                platform::ui::dialogs().notice(PictEdit1, notes.join(QLatin1Char('\n')));
        }
        return &slides;
    };
    return editor;
}

// The Distribute tab's links: the three slide-show tables, opened through their openers when
// closed, the photo-icons option, and Send, which starts a new message with the package's zip
// attached.
void linkDistributeTab(TVimbrel1& m, sharing::DistributeTab& d)
{
    d.PhotoIconsOption = [&m] { return m.optionControls().CHKDSPICNS; };
    d.SlideShowTables = [&m]() -> std::array<platform::TClientDataSet*, 3> {
        openShowTables(m);
        return {&m.catalogue.ShowHeaders, &m.catalogue.Slides, &m.catalogue.Sounds};
    };
    QObject::connect(
        &d, &sharing::DistributeTab::SendPackageRequested, &m, [&m](const QString& zip) {
            platform::ui::guarded(&m, [&] { m.Share().Mail->startMessageWithAttachment(zip); });
        });
}

// The peers panel's links: the copy tables, the slide-show tables (through their openers) and
// the other tabs' Send buttons.
void attachPeers(TVimbrel1& m, sharing::ShareTab& share)
{
    sharing::PeersLinks links;
    links.copies = &m.copies;
    links.slides = &m.catalogue.Slides;
    links.sounds = &m.catalogue.Sounds;
    links.showHeaders = &m.catalogue.ShowHeaders;
    links.openShowTables = [&m] { openShowTables(m); };
    links.closeShowTables = [&m] {
        m.catalogue.Slides.Close();
        m.catalogue.Sounds.Close();
        m.catalogue.ShowHeaders.Close();
    };
    links.reopenShowTablesIfShown = [open = links.openShowTables] {
        if (SldShow1 && SldShow1->isVisible())
            open();
    };
    links.setSelectSendEnabled = [&m](bool on) { m.Select().TSendBtn->setEnabled(on); };
    links.showShareTab = [&m] {
        m.show(); // a first showing picks its own tab: the Share tab comes after it
        m.ShowShareTab();
    };
    links.selectedItemPath = [&m] {
        const catalogue::OrganizeTab* o = m.OrganizeIfBuilt();
        const auto* tile = o ? o->TileList2->selectedTile() : nullptr;
        return tile ? tile->DataString : QString();
    };
    share.Peers->attach(std::move(links));
}

} // namespace

// The main window is made at once; every other window when first used, through the maker
// registered here, so the first window shows without waiting for the others. Their state and
// tables live in the catalogue and the main window, so a window made late sees the same data.
AppWindows::AppWindows()
{
    platform::ui::deferStyleIcons();
    auto main = std::make_unique<TVimbrel1>(catalogue_);
    TVimbrel1& m = *main;
    windows_.emplace_back(std::move(main));
    if (m.StartFailed())
        return; // the program ends; no other window is needed
    registerMakers(m);
    // The Distribute tab is wired when it is built, on first showing or first use.
    m.onDistributeBuilt = [&m](sharing::DistributeTab& d) { linkDistributeTab(m, d); };
    if (sharing::DistributeTab* d = m.DistributeIfBuilt())
        linkDistributeTab(m, *d);
    m.onShareBuilt = [&m](sharing::ShareTab& s) { attachPeers(m, s); };
    if (sharing::ShareTab* s = m.ShareIfBuilt())
        attachPeers(m, *s);
    // The group list is read now (the Organize tab shows it when built); the Group window waits
    // until it is shown.
    platform::ui::guarded(&m, [&m] {
        m.ShowGroupNames(openGroups(m.state, m.catalogue.Groups, QDateTime::currentDateTime()));
    });
}

template <class W, class Make>
void AppWindows::onDemand(platform::ui::OnDemand<W>& window, Make make)
{
    window.setMaker([this, make = std::move(make)] { windows_.emplace_back(make()); });
    clearMakers_.emplace_back([&window] { window.clearMaker(); });
}

void AppWindows::registerMakers(TVimbrel1& m)
{
    onDemand(PictEdit1, [&m] {
        auto editor = makeEditor(m);
        editor->SendToShare = [&m](const QImage& picture, const QString& path) {
            m.Share().Peers->SetPhotoToSend(picture, path);
        };
        return editor;
    });
    onDemand(TextView1, [] { return std::make_unique<TTextView1>(); });
    onDemand(MediaPlay1, [&m] {
        return std::make_unique<TMediaPlay1>(m.state, m, m.ClientDataSet1, m.ClientDataSet2);
    });
    onDemand(Organize1, [&m] { return std::make_unique<TOrganize1>(m.state, m, m.catalogue); });
    onDemand(OrgnHead1, [&m] { return std::make_unique<TOrgnHead1>(m.state, m, m.catalogue); });
    // The editor's own dialog: the editor is made first.
    onDemand(PictPrmt1, [] { return std::make_unique<TPictPrmt1>(*PictEdit1); });
    onDemand(Group1, [&m] {
        return std::make_unique<TGroup1>(
            m.state, m.catalogue,
            [&m](const catalogue::organize::GroupNames& g) { m.ShowGroupNames(g); });
    });
    onDemand(DspPhotos1, [&m] { return std::make_unique<TDspPhotos1>(m); });
    onDemand(DspFile1, [&m] { return std::make_unique<TDspFile1>(m); });
    onDemand(PrntPrmpt1, [&m] {
        return std::make_unique<TPrntPrmpt1>(m.state, m, m.catalogue, printWindowLinks(m));
    });
    onDemand(SldShow1, [&m] { return std::make_unique<TSldShow1>(slideShowLinks(m)); });
    onDemand(EMailAddr1, [&m] {
        return std::make_unique<TEMailAddr1>(
            m.state, m, m.ClientDataSet5, [&m] { return m.Share().Mail->Edit18->text(); },
            [&m](const QString& to) { m.Share().Mail->Edit18->setText(to); });
    });
    onDemand(EMailSet1, [&m] {
        return std::make_unique<TEMailSet1>(m.state, m, m.ClientDataSet4, *m.MailPasswords, m.Alpha,
                                            [&m] { m.Share().Mail->SetEMAccounts(); });
    });
    onDemand(HelpWin1, [&m] {
        return withShippedText(m,
                               [&m](QStringList* problems) { return makeHelpWindow(m, problems); });
    });
    onDemand(QuikStart1, [&m] {
        return withShippedText(m, [](QStringList* problems) {
            return std::make_unique<TQuikStart1>(
                resourceLines(QStringLiteral("help/QuickStart.txt"), problems));
        });
    });
    onDemand(CameraWin1, [&m] {
        return std::make_unique<TCameraWin1>(m.state, m, [&m] { m.Select().TSelectBtnClick(); });
    });
}

bool AppWindows::startFailed() const
{
    return static_cast<TVimbrel1*>(mainWindow())->StartFailed();
}

// Closing the main window ends the program, and only that: another window still open (the help,
// the getting-started window) does not keep it running, nor does closing one of them end it.
void AppWindows::showMain(QApplication& app)
{
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(Vimbrel1, &TVimbrel1::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    mainWindow()->show();
}

AppWindows::~AppWindows()
{
    // No window is made while the others are released.
    for (const auto& clear : clearMakers_)
        clear();
    while (!windows_.empty())
        windows_.pop_back();
}
