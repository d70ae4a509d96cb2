/*
 * Builds the panel with its Google and DropBox tabs, creates the two cloud services and connects
 * buttons, lists and services to the handlers. The widgets are made once, while the services are
 * made anew whenever setOutside supplies other surroundings. A sign-in starts in startSignIn,
 * shows its address in the Authorize window and ends in a token handler or in signInFailed. Failed
 * service calls become exceptions through check, and the handlers are connected with
 * connectGuarded. The widgets and the Authorize window must exist before buildServices and
 * connectHandlers run.
 */
#include "sharing/CloudPanel.h"

#include "platform/keychain/Keychain.h"
#include "platform/os/Error.h"
#include "platform/os/RandomSource.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolButtons.h"
#include "platform/ui/Window.h"
#include "sharing/AuthorizeWindow.h"
#include "sharing/ShareTab.h"
#include "sharing/cloud/CloudNames.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sharing {

using platform::ui::connectGuarded;

namespace {

QTreeWidget* cloudList(QWidget* parent, const char* name, const QString& first)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With at most one row selected, a handler can take the first selected item as the user's
    // choice.
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setHeaderLabels({first, QStringLiteral("Description")});
    l->setColumnWidth(0, 200);
    l->setColumnWidth(1, 250);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, bool enabled)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setEnabled(enabled);
    return b;
}

int randomUpTo999()
{
    quint32 r = 0;
    // Without random bytes the result is 0, which is also an ordinary result, so callers cannot
    // tell the two apart. Otherwise the remainder keeps it within 0 to 999: 4321 gives 321.
    if (!platform::os::randomBytes(&r, sizeof r))
        return 0;
    return static_cast<int>(r % 1000);
}

} // namespace

CloudPanel::CloudPanel(ShareTab& tab) : QWidget(&tab), tab_(tab)
{
    setObjectName(QStringLiteral("CloudPanel"));
    GrpCld = new QButtonGroup(this);
    GrpCld->setObjectName(QStringLiteral("GrpCld"));
    RDPHOTOCLD = new QRadioButton(QStringLiteral("Download Photo Only"), this);
    RDPHOTOCLD->setObjectName(QStringLiteral("RDPHOTOCLD"));
    RDPHOTOCLD->setToolTip(QStringLiteral("Download One Photo Selected"));
    RDPHOTOCLD->setChecked(true);
    RDALBUMCLD = new QRadioButton(QStringLiteral("Download Selected Album"), this);
    RDALBUMCLD->setObjectName(QStringLiteral("RDALBUMCLD"));
    RDALBUMCLD->setToolTip(QStringLiteral("Download entire Photo Album Selected"));
    // The group keeps the two buttons exclusive wherever they are placed; they do not stay in this
    // panel's own layout.
    GrpCld->addButton(RDPHOTOCLD);
    GrpCld->addButton(RDALBUMCLD);

    TabControl3 = new QTabWidget(this);
    TabControl3->setObjectName(QStringLiteral("TabControl3"));
    TabControl3->setStyleSheet(QStringLiteral("QTabBar::tab { height: 26px; }"));
    TabGoogle = buildGoogleTab();
    TabDropBox = buildDropBoxTab();
    TabControl3->addTab(TabGoogle, QStringLiteral("Google"));
    TabControl3->addTab(TabDropBox, QStringLiteral("DropBox"));

    // The download choice sits under the received photo's boxes, with the other exchange
    // controls.
    tab.placeBelowNameBoxes(RDPHOTOCLD, RDALBUMCLD);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(TabControl3, 1);

    // Needed before buildServices, which connects each service's address signal to this window.
    Authorize = new TAuthorizeWindow(this);
    buildServices();
    connectHandlers();
}

CloudPanel::~CloudPanel() = default;

QWidget* CloudPanel::buildGoogleTab()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("TabGoogle"));
    GConnectBtn = button(w, "GConnectBtn", QStringLiteral("Connect"), true);
    // Upload and download stay disabled until googleConnected enables them.
    GUploadBtn = button(w, "GUploadBtn", QStringLiteral("Upload"), false);
    GDownloadBtn = button(w, "GDownloadBtn", QStringLiteral("Download"), false);
    ListVewAlbs = cloudList(w, "ListVewAlbs", QStringLiteral("Title"));
    ListVewPhots = cloudList(w, "ListVewPhots", QStringLiteral("FileName"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {GConnectBtn, GUploadBtn, GDownloadBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* v = new QVBoxLayout(w);
    v->addLayout(buttons);
    v->addWidget(ListVewAlbs, 1);
    v->addWidget(ListVewPhots, 1);
    // The tab page is a plain widget, so its resize events are picked up in eventFilter, which
    // passes them to TabGoogleResize.
    w->installEventFilter(this);
    return w;
}

QWidget* CloudPanel::buildDropBoxTab()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("TabDropBox"));
    DBToolBar = new QToolBar(w);
    DBConnectBtn = platform::ui::toolButton(DBToolBar, "DBConnectBtn", QStringLiteral("Connect"));
    DBUploadBtn = platform::ui::toolButton(DBToolBar, "DBUploadBtn", QStringLiteral("Upload"));
    DBDownloadBtn =
        platform::ui::toolButton(DBToolBar, "DBDownloadBtn", QStringLiteral("Download"));
    DBCrtFolderBtn =
        platform::ui::toolButton(DBToolBar, "DBCrtFolderBtn", QStringLiteral("Folder"));
    // These three wait for dropboxConnected23; only the connect button works before that.
    for (QToolButton* b : {DBUploadBtn, DBDownloadBtn, DBCrtFolderBtn})
        b->setEnabled(false);

    TreeView5 = new QTreeWidget(w);
    TreeView5->setObjectName(QStringLiteral("TreeView5"));
    TreeView5->setHeaderHidden(true);
    TreeView5->setAlternatingRowColors(true);

    Details = new QGroupBox(QStringLiteral("Details"), w);
    Details->setObjectName(QStringLiteral("Details"));
    auto* g = new QGridLayout(Details);
    // Each row carries the address of the member that will hold its label, so one loop can both
    // create the label and store it. The object names are given afterwards, once the members are
    // set.
    const std::pair<QString, QLabel**> rows[] = {{QStringLiteral("Name:"), &FileName},
                                                 {QStringLiteral("Created:"), &Created},
                                                 {QStringLiteral("Size:"), &Size}};
    int row = 0;
    // The value labels are plain text because they show names from the cloud: a file called
    // "<b>x</b>" must appear as written and not as bold type.
    for (const auto& [caption, label] : rows) {
        g->addWidget(new QLabel(caption, Details), row, 0);
        *label = new QLabel(Details);
        (*label)->setTextFormat(Qt::PlainText);
        g->addWidget(*label, row++, 1);
    }
    FileName->setObjectName(QStringLiteral("FileName"));
    Created->setObjectName(QStringLiteral("Created"));
    Size->setObjectName(QStringLiteral("Size"));
    CloudImage1 = new platform::ui::ImageView(Details);
    CloudImage1->setObjectName(QStringLiteral("CloudImage1"));
    CloudImage1->setFixedSize(50, 50);
    // After the loop row is 3, so the picture goes below the three text rows and spans both
    // columns.
    g->addWidget(CloudImage1, row, 0, 1, 2);
    g->setColumnStretch(1, 1);

    ProgressBar1 = new QProgressBar(w);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The handlers set done * 100 / total, so the range has to be in percent.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    ProgressLabel = new QLabel(w);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setTextFormat(Qt::PlainText);

    auto* side = new QVBoxLayout;
    side->addWidget(Details);
    side->addWidget(ProgressBar1);
    side->addWidget(ProgressLabel);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(TreeView5, 1);
    body->addLayout(side);
    auto* v = new QVBoxLayout(w);
    v->addWidget(DBToolBar);
    v->addLayout(body, 1);
    return w;
}

// Replaces the settings source, input box, random source, secret store and opener together. Both
// services are rebuilt, so a sign-in in progress is cancelled and the old service objects are
// gone; pointers to them must not be kept.
void CloudPanel::setOutside(Outside outside)
{
    outside_ = std::move(outside);
    buildServices();
}

void CloudPanel::buildServices()
{
    // Only functions left unset are filled in, so a caller can replace one and keep the usual
    // behaviour of the rest. After these three blocks all of them can be called without a test.
    if (!outside_.settings)
        outside_.settings = [] {
            return platform::cloud::loadCloudSettings(platform::cloud::cloudSettingsPath());
        };
    if (!outside_.inputBox)
        outside_.inputBox = [this](const QString& caption, const QString& prompt,
                                   const QString& initial) -> std::optional<QString> {
            bool ok = false;
            const QString text =
                QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, initial, &ok);
            // An empty optional means the user cancelled, which is different from confirming an
            // empty text.
            return ok ? std::optional<QString>(text) : std::nullopt;
        };
    if (!outside_.random)
        outside_.random = randomUpTo999;
    platform::keychain::SecretStore* secrets = outside_.secrets;
    // A store from outside is used but not owned, so it has to outlive the services. The panel's
    // own store is made on first need and kept over later rebuilds.
    if (!secrets) {
        if (!ownSecrets_)
            ownSecrets_ = std::make_unique<platform::keychain::DeferredSecretStore>();
        secrets = ownSecrets_.get();
    }
    // A sign-in still waiting on the old service is ended before that service is replaced. On the
    // first call, from the constructor, both pointers are null.
    if (google_)
        google_->cancelAuth();
    if (dropbox_)
        dropbox_->cancelAuth();
    const platform::cloud::CloudSettings settings = outside_.settings();
    // The assignment destroys the previous service, and its signal connections go with it. That is
    // why the service signals are connected in this method and not in connectHandlers, which runs
    // once.
    google_ = std::make_unique<platform::cloud::GooglePhotos>(settings, *secrets);
    dropbox_ = std::make_unique<platform::cloud::Dropbox>(settings, *secrets);
    // The services have different types, so both are cast to their common base to share the wiring
    // below.
    for (platform::cloud::OAuthService* s :
         {static_cast<platform::cloud::OAuthService*>(google_.get()),
          static_cast<platform::cloud::OAuthService*>(dropbox_.get())}) {
        // With no opener given, the service keeps the one it has.
        if (outside_.opener)
            s->setOpener(outside_.opener);
        connect(s, &platform::cloud::OAuthService::authorizeAddress, Authorize,
                &TAuthorizeWindow::showFor);
        // signInFailed throws to report its reason, so it is connected through connectGuarded; an
        // exception must not travel through Qt's signal delivery.
        connectGuarded(s, &platform::cloud::OAuthService::signInFailed, this,
                       &CloudPanel::signInFailed);
    }
    // Each service has its own token handler because the steps after a sign-in differ: Google
    // saves its tokens before listing, DropBox afterwards.
    connectGuarded(google_.get(), &platform::cloud::OAuthService::ReceivedAccessToken, this,
                   &CloudPanel::TMSFMXCloudGooglePhotos1ReceivedAccessToken);
    connectGuarded(dropbox_.get(), &platform::cloud::OAuthService::ReceivedAccessToken, this,
                   &CloudPanel::TMSFMXCloudDropBox1ReceivedAccessToken);
}

// Called once, from the constructor. The widgets live as long as the panel, so a second call would
// make every handler run twice per click.
void CloudPanel::connectHandlers()
{
    connectGuarded(GConnectBtn, &QPushButton::clicked, this, &CloudPanel::GConnectBtnClick);
    connectGuarded(DBConnectBtn, &QToolButton::clicked, this, &CloudPanel::DBConnectBtnClick);
    connectGuarded(TabControl3, &QTabWidget::currentChanged, this, &CloudPanel::TabControl3Change);
    // The two Google lists react to a changed selection, so the keyboard works too, and code that
    // refills them has to block their signals. The DropBox tree reacts to clicks only.
    connectGuarded(ListVewAlbs, &QTreeWidget::itemSelectionChanged, this,
                   &CloudPanel::ListVewAlbsClick);
    connectGuarded(ListVewPhots, &QTreeWidget::itemSelectionChanged, this,
                   &CloudPanel::ListVewPhotsClick);
    connectGuarded(GUploadBtn, &QPushButton::clicked, this, &CloudPanel::GUploadBtnClick);
    connectGuarded(GDownloadBtn, &QPushButton::clicked, this, &CloudPanel::GDownloadBtnClick);
    connectGuarded(TreeView5, &QTreeWidget::itemClicked, this, &CloudPanel::TreeView5Click);
    connectGuarded(DBUploadBtn, &QToolButton::clicked, this, &CloudPanel::DBUploadBtnClick);
    connectGuarded(DBDownloadBtn, &QToolButton::clicked, this, &CloudPanel::DBDownloadBtnClick);
    connectGuarded(DBCrtFolderBtn, &QToolButton::clicked, this, &CloudPanel::DBCrtFolderBtnClick);
    // Closing the sign-in window ends the sign-in and frees its port.
    connect(Authorize, &QDialog::rejected, this, [this] {
        // The window does not record which service opened it, so both are cancelled. The members
        // are read when the signal arrives, which makes this work on the current services even
        // after a rebuild.
        google_->cancelAuth();
        dropbox_->cancelAuth();
    });
}

// Turns a false result into an exception carrying the service's last error. Use it straight after
// the call it judges, before another call on the same service; code after it can rely on success.
void CloudPanel::check(bool ok, const platform::cloud::OAuthService& service)
{
    if (!ok)
        throw platform::Error(service.lastError().toStdString());
}

void CloudPanel::startSignIn(platform::cloud::OAuthService& service)
{
    // The outcome is not returned here; it arrives through the signals connected in buildServices.
    service.DoAuth();
}

void CloudPanel::signInFailed(const QString& reason)
{
    // The window is closed before the throw, since nothing after the throw would run. Accepted
    // keeps it from emitting rejected and cancelling again.
    Authorize->done(QDialog::Accepted);
    throw platform::Error(reason.toStdString());
}

void CloudPanel::TabControl3Change()
{
    // Downloading a whole album exists for Google only. The button is disabled but not unchecked,
    // so the choice is still there on return to the Google tab.
    RDALBUMCLD->setEnabled(TabControl3->currentWidget() != TabDropBox);
}

void CloudPanel::TabGoogleResize()
{
    // The lists stay 10 pixels narrower than the tab control: 400 gives 390. The max stops a
    // control narrower than that from giving a negative width.
    const int width = std::max(0, TabControl3->width() - 10);
    ListVewAlbs->setMaximumWidth(width);
    ListVewPhots->setMaximumWidth(width);
}

bool CloudPanel::eventFilter(QObject* watched, QEvent* event)
{
    // TabGoogle is compared first because only its resizes matter here. The work goes through
    // guarded, as this is a virtual event call and not a guarded connection.
    if (watched == TabGoogle && event->type() == QEvent::Resize)
        platform::ui::guarded(this, [this] { TabGoogleResize(); });
    // The event is passed on and not swallowed, so the page still lays itself out.
    return QWidget::eventFilter(watched, event);
}

void CloudPanel::showEvent(QShowEvent* event)
{
    // Done at every showing, so a style chosen while the panel was hidden is picked up when it
    // comes back.
    applyListColours();
    QWidget::showEvent(event);
}

void CloudPanel::applyListColours()
{
    const bool dark = cloud::isDarkStyle(tab_.state().options.STYLE_NAME);
    // For a light style the sheet is empty, which also removes the colour left by an earlier dark
    // one.
    const QString sheet = dark ? QStringLiteral("QTreeWidget { color: #00ffff; }") : QString();
    ListVewAlbs->setStyleSheet(sheet);
    ListVewPhots->setStyleSheet(sheet);
}

} // namespace sharing
