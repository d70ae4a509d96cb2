#include "app/VimbrelM.h"
#include "sharing/PeersPanel.h"

#include "app/OptionsTab.h"
#include "app/OrganizeTab.h"
#include "app/SelectTab.h"
#include "app/Tabs.h"
#include "app/help/HelpWin.h"
#include "app/help/QuikStart.h"
#include "app/windows/GroupM.h"
#include "catalogue/DataFolderSafety.h"
#include "catalogue/organize/OrganizeActions.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/OptionsLists.h"
#include "catalogue/tables/OptionsTable.h"
#include "catalogue/tables/Paths.h"
#include "catalogue/tables/ShowOpeners.h"
#include "catalogue/tables/ShowTables.h"
#include "encryption/AESObj.h"
#include "encryption/CatalogueKey.h"
#include "encryption/EncryptedTableFiles.h"
#include "encryption/UserCatalogueKeyring.h"
#include "platform/dialogs/Guard.h"
#include "platform/os/Resources.h"
#include "platform/table/RowById.h"
#include "platform/ui/Drives.h"
#include "platform/ui/FirstPaint.h"
#include "presentation/SldShow.h"
#include "presentation/slideshow/ShowBuilder.h"
#include "sharing/MailPanel.h"
#include "sharing/ShareTab.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

TVimbrel1* Vimbrel1 = nullptr;

namespace {
Q_LOGGING_CATEGORY(lcMain, "qm.catalogue.main")
} // namespace

using platform::TClientDataSet;
using platform::ui::connectGuarded;
using platform::ui::guarded;

namespace {

// Runs the window's resize rule when a tile list gets its own size: the list of a tab not
// shown yet is laid out only when the tab is first shown, after the window's own resize.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QObject* parent, std::function<void()> onResize)
        : QObject(parent), onResize_(std::move(onResize))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            guarded(qobject_cast<QWidget*>(parent()), onResize_);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onResize_;
};

} // namespace

TVimbrel1::TVimbrel1(catalogue::Catalogue& catalogue, QWidget* parent)
    : Window(parent), catalogue(catalogue)
{
    setWindowTitle(QStringLiteral("Quillmere"));
    setObjectName(QStringLiteral("Vimbrel1"));
    buildFrame();
    connectFrameButtons();
    FormCreate();
}

TVimbrel1::~TVimbrel1() = default;

void TVimbrel1::waitForStartSweep()
{
    if (startSweep_.joinable())
        startSweep_.join();
}

void TVimbrel1::buildFrame()
{
    resize(1273, 756);
    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setTabPosition(QTabWidget::South);
    TabControl1->setDocumentMode(true);
    select_ = new catalogue::SelectTab(state, *this);
    TabItem1 = select_;
    // Built when first shown or asked for; until then an empty page holds each one's place.
    TabItem2 = emptyPage("TabItem2");
    TabItem3 = emptyPage("TabItem3");
    TabItem4 = emptyPage("TabItem4");
    TabItem5 = emptyPage("TabItem5");
    TabControl1->addTab(TabItem1, QStringLiteral("Select"));
    TabControl1->addTab(TabItem2, QStringLiteral("Organize"));
    TabControl1->addTab(TabItem3, QStringLiteral("Share"));
    TabControl1->addTab(TabItem4, QStringLiteral("Distribute"));
    TabControl1->addTab(TabItem5, QStringLiteral("Options"));
    setCentralWidget(TabControl1);
    connect(TabControl1, &QTabWidget::currentChanged, this,
            [this](int index) { guarded(this, [&] { buildTab(index); }); });
    resizeWatch_ = new ResizeWatch(this, [this] { FormResize(); });
    Select().TileList1->installEventFilter(resizeWatch_);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addWidget(Label1, 1);
    statusBar()->addPermanentWidget(Label2);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connectGuarded(Timer1, &QTimer::timeout, this, &TVimbrel1::Timer1Timer);
    Timer1->start();
}

QWidget* TVimbrel1::emptyPage(const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

void TVimbrel1::buildTab(int index)
{
    if (TabControl1->widget(index) == TabItem2)
        Organize();
    else if (TabControl1->widget(index) == TabItem3)
        Share();
    else if (TabControl1->widget(index) == TabItem4)
        Distribute();
    else if (TabControl1->widget(index) == TabItem5)
        Options();
}

namespace {

// A tab built late goes into the page that stood for it, shown if that page is.
void placeInPage(QWidget* page, QWidget* tab)
{
    page->layout()->addWidget(tab);
    if (page->isVisible())
        tab->show();
}

} // namespace

catalogue::OrganizeTab& TVimbrel1::Organize()
{
    if (!organize_) {
        organize_ = new catalogue::OrganizeTab(state, *this, ClientDataSet1, ClientDataSet2);
        placeInPage(TabItem2, organize_);
        attachOrganize(*organize_);
    }
    return *organize_;
}

void TVimbrel1::attachOrganize(catalogue::OrganizeTab& o)
{
    o.TileList2->installEventFilter(resizeWatch_);
    connectGuarded(o.TOSelectBtn, &QToolButton::clicked, this, &TVimbrel1::TOSelectBtnClick);
    connect(o.TOSendBtn, &QToolButton::clicked, this, [this] {
        sharing::PeersPanel* peers = Share().Peers;
        guarded(peers, [peers] { peers->TOSendBtnClick(); });
    });
    if (groupNames_)
        showGroupNames(o.CMBGROUP, *std::exchange(groupNames_, std::nullopt));
    // The list the tab would show had it been built at start: the open list's items, or the lists.
    if (state.tabs.DETAIL_FLG)
        o.BldTileList2D();
    else
        albumNames_ = o.BldTileList2H();
    o.FormResize();
}

void TVimbrel1::ShowGroupNames(const catalogue::organize::GroupNames& names)
{
    if (organize_)
        showGroupNames(organize_->CMBGROUP, names);
    else
        groupNames_ = names;
}

catalogue::OptionsTab& TVimbrel1::Options()
{
    if (!options_) {
        options_ = new catalogue::OptionsTab(state, *this);
        placeInPage(TabItem5, options_);
        attachOptions(*options_);
    }
    return *options_;
}

sharing::ShareTab& TVimbrel1::Share()
{
    if (!share_) {
        share_ = new sharing::ShareTab(state, *this, ClientDataSet1, ClientDataSet2);
        placeInPage(TabItem3, share_);
        attachShare(*share_);
        if (onShareBuilt)
            onShareBuilt(*share_);
    }
    return *share_;
}

QStringList TVimbrel1::AlbumNames() const
{
    if (!share_)
        return albumNames_;
    QStringList names;
    for (int i = 0; i < share_->CMBALBUMS->count(); ++i)
        names << share_->CMBALBUMS->itemText(i);
    return names;
}

// What the start gives the Share tab, from state kept outside it.
void TVimbrel1::attachShare(sharing::ShareTab& tab)
{
    tab.CMBALBUMS->addItems(albumNames_);
    tab.CMBSLS2->addItems(showNames_);
    if (MailPasswords)
        attachMail(*tab.Mail);
    tab.Mail->LayoutMailPanel();
}

sharing::DistributeTab& TVimbrel1::Distribute()
{
    if (!distribute_) {
        distribute_ =
            new sharing::DistributeTab(state, *this, ClientDataSet1, ClientDataSet2, copies);
        placeInPage(TabItem4, distribute_);
        attachDistribute(*distribute_);
        if (onDistributeBuilt)
            onDistributeBuilt(*distribute_);
    }
    return *distribute_;
}

// What the start gives the Distribute tab, from state kept outside it.
void TVimbrel1::attachDistribute(sharing::DistributeTab& tab)
{
    tab.Edit22->setText(state.html.HPHEIGHT);
    tab.Edit23->setText(state.html.HPWIDTH);
    tab.Label7->setText(QStringLiteral(" - Copy Mode - "));
    tab.CMBALBUMS3->addItems(albumNames_);
    tab.CMBSLS3->addItems(showNames_);
    guarded(this, [&tab] { tab.LoadSendPackages(); });
    guarded(this, [&tab] { tab.LoadImportPackages(); });
}

void TVimbrel1::BldTileList1(const QString& folder)
{
    Select().BldTileList1(folder);
}

void TVimbrel1::AddSelectTile(const QString& path, const QString& caption, const QString& iconPath,
                              bool withBadge)
{
    Select().AddSelectTile(path, caption, iconPath, withBadge);
}

bool TVimbrel1::FileMatchesFilter(const QString& path, int filterIndex) const
{
    return select_->FileMatchesFilter(path, filterIndex);
}

void TVimbrel1::ShowTreeFolder(const QString& folder)
{
    Select().ShowTreeFolder(folder);
}

void TVimbrel1::SetStatus(const QString& text)
{
    Label1->setText(text);
}
QString TVimbrel1::Status() const
{
    return Label1->text();
}

void TVimbrel1::ShowHelp()
{
    if (auto* w = HelpWin1.ensure())
        w->ShowHelp();
}

void TVimbrel1::ShowOrganizeTab()
{
    TabControl1->setCurrentWidget(TabItem2);
}

void TVimbrel1::ShowShareTab()
{
    TabControl1->setCurrentWidget(TabItem3);
}

void TVimbrel1::CloseMain()
{
    close();
}

QString TVimbrel1::FlopDate(const QDateTime& when) const
{
    return catalogue::FlopDate(when);
}
int TVimbrel1::InStrRev(const QString& text, QChar c) const
{
    return catalogue::InStrRev(text, c);
}

void TVimbrel1::fillDriveList()
{
    auto* drives = Select().CMBDRVS;
    drives->clear();
    drives->addItems(platform::ui::driveRoots()); // the folder tree's drives
    if (drives->count() > 0) {
        state.paths.WKDRV = drives->itemText(0);
        drives->setCurrentIndex(0);
    }
}

// Each step is either one the program cannot run without (its failure ends the program before
// anything is written) or one whose failure is reported while the rest of the start goes on.
void TVimbrel1::FormCreate()
{
    // 1-3: platform flag, data folder, the paths built from it, the other start values.
    state.options.MAC_FLG = true;
    // Fatal: another copy of the program holds the data folder.
    const QString refusal =
        catalogue::claimDataFolder(dataFolderLock_, QDir::currentPath(), &startSweep_);
    if (!refusal.isEmpty()) {
        refused_ = true;
        failStart(refusal);
        return;
    }
    Select().ExploreBtn->setEnabled(false);
    Select().ExploreBtn->setVisible(false);
    catalogue::setStartPaths(state.paths, QDir::currentPath(),
                             platform::os::resourcePath(QStringLiteral("styles")),
                             platform::os::resourcePath(QStringLiteral("icons")));

    // 4: fatal. Later windows keep their files in these folders, and the trees their icons.
    try {
        catalogue::createWorkingFolders(state.paths);
        catalogue::placeDataIcons(state.paths);
    } catch (const platform::Error& e) {
        failStart(QString::fromUtf8(e.what()));
        return;
    }
    // 5: the kind colour rows come with the Options tab when it is built.
    // 6 (the mail password tables join here with the mail accounts)
    SetDefaultStyleAndBounds();
    BldAlphaArrays();
    // 7-9: each step reports its own failure, so a damaged file does not stop the others.
    guarded(this, [this] { fillDriveList(); });
    guarded(this, [this] { OpenOptionsFile(); });
    guarded(this, [this] { OpenMediaDFile(); });
    guarded(this, [this] { OpenMediaHFile(); });
    guarded(this, [this] { OpenEMailCfgFile(); });
    guarded(this, [this] { OpenEMailAddrFile(); });
    state.paths.SETFOLDER = state.paths.STRTFLDRPATH;
    FillFileKinds();
    guarded(this, [this] { BldTileList1(state.paths.SETFOLDER); });
    // 10: the directory tree sizes its own columns.
    // 11: the package lists come with the Distribute tab when it is built.
    Select().NextBtn->setEnabled(false);
    Select().PriorBtn->setEnabled(false);
}

void TVimbrel1::failStart(const QString& reason)
{
    startFailed_ = true;
    platform::ui::dialogs().notice(
        this, QStringLiteral("Quillmere cannot start and will close.\n") + reason);
}

void TVimbrel1::connectFrameButtons()
{
    connectGuarded(Select().CornerButton3, &QToolButton::clicked, this,
                   &TVimbrel1::CornerButton3Click);
    // The peers panel is the Share tab's: a click builds it when it is not yet built.
    connect(Select().TSendBtn, &QToolButton::clicked, this, [this] {
        sharing::PeersPanel* peers = Share().Peers;
        guarded(peers, [peers] { peers->TSendBtnClick(); });
    });
    // Features that are not built yet keep their buttons, greyed out.
    for (QToolButton* b : {Select().TCameraBtn})
        b->setEnabled(false);
}

void TVimbrel1::FormShow()
{
    if (shownOnce_ || startFailed_)
        return;
    shownOnce_ = true;
    Select().Body->setCurrentWidget(Select().TileList1);
    ShowTreeFolder(state.paths.FILE_DELIM);
    state.mail.WKUSER = QString::number(QRandomGenerator::global()->bounded(150));
    if (share_)
        share_->CMBSLS2->clear();
    if (distribute_)
        distribute_->CMBSLS3->clear();
    showNames_.clear();
    guarded(this, [this] { fillShowLists(); });
    if (!state.options.QKSTRTNO_FLG)
        // Made and shown over this window once it is on the screen, not before it.
        platform::ui::afterFirstPaint(this,
                                      [this] { guarded(this, [this] { showGettingStarted(); }); });
    TabControl1->setCurrentWidget(TabItem1);
}

void TVimbrel1::showGettingStarted()
{
    if (closed_ || !QuikStart1.ensure())
        return;
    QRect r = QuikStart1->frameGeometry();
    r.moveCenter(frameGeometry().center());
    QuikStart1->move(r.topLeft());
    QuikStart1->show();
}

// The slide-show names in CMBSLS2 and CMBSLS3, from the catalogue's header table; opened for
// this only, it is closed again, and open in the builder, its filter and row stay.
void TVimbrel1::fillShowLists()
{
    platform::TClientDataSet& headers = catalogue.ShowHeaders;
    const bool wasOpen = headers.Active();
    if (!wasOpen)
        catalogue::openShowHeaderTable(
            headers,
            catalogue::showFilePath(state.paths.ROOTPATH, QLatin1String(catalogue::kShowHeaderFile),
                                    state.paths.FILE_DELIM2));
    QStringList names;
    {
        platform::KeptView kept(headers, QStringLiteral("ID"));
        names = presentation::slideshow::showNames(headers);
    }
    if (!wasOpen)
        headers.Close();
    showNames_ = names;
    if (share_)
        share_->CMBSLS2->addItems(names);
    if (distribute_)
        distribute_->CMBSLS3->addItems(names);
}

void TVimbrel1::CornerButton3Click()
{
    if (auto* w = SldShow1.ensure())
        w->show();
}

void TVimbrel1::Timer1Timer()
{
    const QDateTime now = Now();
    const QLocale loc;
    Label2->setText(
        loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
        loc.toString(now.time(),
                     loc.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed()));
}

// ---------------------------------------------------------------- tables

void TVimbrel1::openMediaTable(TClientDataSet& t, const QString& name, const QString& index)
{
    if (t.Active())
        t.Close();
    const QString path = state.paths.ROOTPATH + state.paths.FILE_DELIM + name;
    t.SetFileName(path);
    EncryptedFiles().prepareForOpen(path, state.options.ENCRPTDATA_FLG, t.FieldDefs());
    for (const QString& notice : EncryptedFiles().takeNotices())
        platform::ui::dialogs().notice(this, notice);
    if (QFileInfo::exists(path))
        t.Open();
    else
        t.CreateDataSet();
    t.SetIndexFieldNames(index);
}

void TVimbrel1::OpenMediaDFile()
{
    if (ClientDataSet1.FieldDefs().empty())
        catalogue::defineMediaItemTable(ClientDataSet1);
    ClientDataSet1.SetFiltered(true);
    openMediaTable(ClientDataSet1, catalogue::kMediaDFile, catalogue::kMediaDIndex);
}

QComboBox* TVimbrel1::GroupCombo()
{
    return Organize().CMBGROUP;
}

void TVimbrel1::OpenMediaHFile()
{
    if (ClientDataSet2.FieldDefs().empty())
        catalogue::defineMediaHeaderTable(ClientDataSet2);
    openMediaTable(ClientDataSet2, catalogue::kMediaHFile, catalogue::kMediaHIndex);
    if (ClientDataSet2.RecordCount() >= 1)
        BldTileList2H();
}

void TVimbrel1::OpenOptionsFile()
{
    if (ClientDataSet3.FieldDefs().empty())
        catalogue::defineOptionsTable(ClientDataSet3);
    const QString path = state.paths.ROOTPATH + state.paths.FILE_DELIM + catalogue::kOptionsFile;
    ClientDataSet3.SetFileName(path);
    if (QFileInfo::exists(path)) {
        ClientDataSet3.Open();
        LoadOptions();
    } else {
        ClientDataSet3.CreateDataSet();
        SaveOptions();
        LoadOptions(); // shows the defaults in the controls and applies the style
    }
    ClientDataSet3.SetIndexFieldNames(QStringLiteral("ID"));
}

// ---------------------------------------------------------------- close

// Never refuses; runs once, however often the window is asked to close.
bool TVimbrel1::FormCloseQuery()
{
    if (closed_ || startFailed_)
        return true;
    // The getting-started window stays above every other: it goes first, or it would hide the
    // exit's messages and the program would wait on them with no main window left.
    if (QuikStart1)
        QuikStart1->close();
    const QRect g = geometry();
    state.bounds.WINLEFT = g.left();
    state.bounds.WINTOP = g.top();
    state.bounds.WINHEIGHT = g.height();
    state.bounds.WINWIDTH = g.width();
    if (QFileInfo::exists(state.paths.ROOTPATH + state.paths.FILE_DELIM +
                          catalogue::kOptionsFile)) {
        try {
            SaveWindowBounds();
        } catch (const std::exception& e) {
            // Bounds are a convenience; closing goes on.
            qCWarning(lcMain) << "Window bounds not saved:" << e.what();
        }
    }
    if (state.options.ENCRPTDATA_FLG)
        guarded(this, [this] { encryptAtExit(); }); // closes the tables first
    else
        guarded(this, [this] { ClientDataSet1.Close(); });
    return true;
}

void TVimbrel1::encryptAtExit()
{
    SetStatus(QStringLiteral("Encrypting Files - Please Wait. DO NOT Cancel."));
    // Painted at once; no event round, so nothing the user does acts on half-closed tables.
    Label1->repaint();

    // The header and item windows' own tables write their last changes before the main
    // tables close and the files are encrypted.
    for (const QString& failure : catalogue.closeWindowTables())
        qCWarning(lcMain) << "A window's own table was not written:" << failure;
    const std::vector<TClientDataSet*> tables{&ClientDataSet1, &ClientDataSet2, &catalogue.Slides,
                                              &catalogue.Sounds};
    const auto result = catalogue::closeAndEncrypt(EncryptedFiles(), tables);
    if (!result.leftPlain.isEmpty())
        platform::ui::dialogs().notice(this,
                                       QStringLiteral("These files were left unencrypted:\n") +
                                           result.leftPlain.join(QLatin1Char('\n')));
}

void TVimbrel1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    if (ClientDataSet1.Active())
        ClientDataSet1.Close();
    if (ClientDataSet2.Active())
        ClientDataSet2.Close();
    if (ClientDataSet3.Active())
        ClientDataSet3.Close();
    emit Closed();
}

void TVimbrel1::BldTileList2H()
{
    albumNames_ =
        organize_ ? organize_->BldTileList2H() : catalogue::OrganizeTab::albumNames(ClientDataSet2);
    for (QComboBox* c :
         {share_ ? share_->CMBALBUMS : nullptr, distribute_ ? distribute_->CMBALBUMS3 : nullptr}) {
        if (!c)
            continue;
        c->clear();
        c->addItems(albumNames_);
    }
}

void TVimbrel1::BldTileList2D()
{
    // A tab not built yet shows the open list's items when it is.
    if (organize_)
        organize_->BldTileList2D();
}

void TVimbrel1::resizeEvent(QResizeEvent* event)
{
    Window::resizeEvent(event);
    FormResize();
}

void TVimbrel1::FormResize()
{
    using namespace catalogue::organize;
    platform::ui::TileList* tiles1 = Select().TileList1;
    if (const auto c = tileList1Columns(tiles1->width()))
        tiles1->setColumns(*c);
    if (const auto r = tileListRows(tiles1->height()))
        tiles1->setRows(*r);
    if (Label1)
        Label1->setMaximumWidth(qMax(0, width() - 100));
    if (organize_)
        organize_->FormResize();
    if (share_ && share_->Mail)
        share_->Mail->LayoutMailPanel();
}
