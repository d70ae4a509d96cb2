/*
 * Finds other computers on the local network, pairs with them and lists what they offer, while
 * keeping the send buttons in line with how far that has got. A mode change or the find button
 * leads to RestartDiscovery, which needs a password-bearing manager from ensureManager. From there
 * the manager's signals drive the rest: managers found are paired, then the end of profile
 * discovery rebuilds and connects the peer list. Each stage reports a step to apply, which derives
 * the new button states from the previous ones and the mode. The combo box and listed_ are cleared
 * and filled together, so a position means the same peer in both.
 */
#include "sharing/PeersPanel.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/keychain/Keychain.h"
#include "platform/ui/Window.h"
#include "sharing/ShareTab.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

namespace sharing {

using platform::tether::ManagerInfo;
using platform::tether::TetherSettings;
using platform::ui::connectGuarded;

namespace {

// Storing and looking up the password share this one set. Changing a value here would leave an
// already stored password unfound, and the user would be asked for it again.
const platform::keychain::Attributes& passwordAttributes()
{
    static const platform::keychain::Attributes attributes{{"application", "quillmere"},
                                                           {"key", "network-pairing"}};
    return attributes;
}

// The program's network settings; each can be given in the environment.
TetherSettings settingsFromEnvironment()
{
    TetherSettings s;
    bool ok = false;
    // An unset variable converts to a failed number, so the default stays. The upper bound matters
    // because the cast to quint16 would wrap: 65536 would become 0.
    if (const uint port = qEnvironmentVariable("QM_TETHER_PORT").toUInt(&ok); ok && port < 65536)
        s.discoveryPort = quint16(port);
    if (const QHostAddress group(qEnvironmentVariable("QM_TETHER_GROUP")); !group.isNull())
        s.group = group;
    if (const int ms = qEnvironmentVariable("QM_TETHER_TIMEOUT_MS").toInt(&ok); ok && ms > 0)
        s.discoveryTimeoutMs = ms;
    if (qEnvironmentVariable("QM_TETHER_MULTICAST") == QLatin1String("0"))
        s.multicast = false;
    if (const QHostAddress listen(qEnvironmentVariable("QM_TETHER_LISTEN")); !listen.isNull())
        s.listenAddress = listen;
    // The shift turns the given number into bytes in units of 1048576, so 3 becomes 3145728. Zero,
    // negative and non-numeric values leave the default in place.
    if (const qint64 mb = qEnvironmentVariable("QM_TETHER_MAX_TRANSFER_MB").toLongLong(&ok);
        ok && mb > 0)
        s.maxResourceBytes = mb << 20;
    for (const QString& t :
         qEnvironmentVariable("QM_TETHER_TARGETS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Splitting at the last colon keeps the colons of an IPv6 address in the address part.
        // With no colon the position is -1, and with an empty address it is 0; the colon > 0 test
        // below drops both. A bad entry is skipped without affecting the others in the list.
        const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
        const uint port = t.mid(colon + 1).toUInt(&ok);
        const QHostAddress address(t.left(colon));
        if (colon > 0 && ok && port < 65536 && !address.isNull())
            s.targets << platform::tether::Target{address, quint16(port)};
    }
    return s;
}

// A tool bar holds its widgets through actions, so the Help button has to be found by asking for
// each action's widget. Successive calls keep their order: the first widget ends up leftmost and
// Help stays last. If Help is not on the bar, the widget goes at the end.
QWidget* insertBeforeHelp(ShareTab& tab, QWidget* w)
{
    for (QAction* a : tab.ToolBar3->actions())
        if (tab.ToolBar3->widgetForAction(a) == tab.TSHelpBtn) {
            tab.ToolBar3->insertWidget(a, w);
            return w;
        }
    tab.ToolBar3->addWidget(w);
    return w;
}

} // namespace

PeersPanel::PeersPanel(ShareTab& tab) : QWidget(&tab), tab_(tab)
{
    setObjectName(QStringLiteral("PeersPanel"));
    Settings = settingsFromEnvironment();
    Now = [] { return QDateTime::currentDateTime(); };
    // The controls must exist before the connections and the first apply below, which all use
    // their pointers.
    buildControls();
    connectGuarded(RDALL, &QRadioButton::toggled, this, &PeersPanel::RDALLChange);
    connectGuarded(RDVIMBREL, &QRadioButton::toggled, this, &PeersPanel::RDVIMBRELChange);
    connectGuarded(ConnectBtn, &QPushButton::clicked, this, &PeersPanel::ConnectBtnClick);
    connectGuarded(SetPasswordBtn, &QPushButton::clicked, this, &PeersPanel::SetPasswordBtnClick);
    connectGuarded(TSSendBtn, &QPushButton::clicked, this, &PeersPanel::TSSendBtnClick);
    connectGuarded(TSOpenBtn, &QPushButton::clicked, this, &PeersPanel::TSOpenBtnClick);
    connectGuarded(CAddAlbBtn, &QToolButton::clicked, this, &PeersPanel::CAddAlbBtnClick);
    connectGuarded(CAddSlsBtn, &QToolButton::clicked, this, &PeersPanel::CAddSlsBtnClick);
    apply(peers::Step::NoManagers); // shows the start states
}

PeersPanel::~PeersPanel() = default;

void PeersPanel::attach(PeersLinks links)
{
    links_ = std::move(links);
    // The constructor's apply ran before any link was set, so the Select tab's button has not yet
    // been told its state. Applying the step again passes it on.
    apply(peers::Step::NoManagers);
}

void PeersPanel::buildControls()
{
    RDALL = new QRadioButton(QStringLiteral("Send Photos to other Apps on LAN"), this);
    RDALL->setObjectName("RDALL");
    RDALL->setToolTip("Send Individual Photos to other Corvane apps on the LAN");
    RDVIMBREL = new QRadioButton(
        QStringLiteral("Send Photo Albums or Slide Shows to Quillmere on LAN"), this);
    RDVIMBREL->setObjectName("RDVIMBREL");
    RDVIMBREL->setToolTip(
        "Send Photo Albums or Slide Shows to other Quillmeres running on the LAN");
    {
        const QSignalBlocker quiet(RDALL); // the design-time check raises no mode change
        RDALL->setChecked(true);
    }
    // These two buttons start without a parent; inserting them into the tool bar gives them one,
    // which then deletes them.
    CAddAlbBtn = new QToolButton;
    CAddAlbBtn->setObjectName("CAddAlbBtn");
    CAddAlbBtn->setText("Send Album");
    CAddAlbBtn->setToolTip("Send Selected Photo Album to another User on the LAN.");
    CAddSlsBtn = new QToolButton;
    CAddSlsBtn->setObjectName("CAddSlsBtn");
    CAddSlsBtn->setText("Send Show");
    CAddSlsBtn->setToolTip("Send Selected Slide Show to another User on the LAN.");
    tab_.CMBSLS2->setToolTip("Send Slide Show Selected to User pon LAN.");
    insertBeforeHelp(tab_, CAddAlbBtn);
    insertBeforeHelp(tab_, CAddSlsBtn);

    Label5 = new QLabel("Connect to Mobile Device or LAN for Photo or Album Transfer", this);
    Label5->setObjectName("Label5");
    ConnectBtn = new QPushButton("Find Connect", this);
    ConnectBtn->setObjectName("ConnectBtn");
    ConnectBtn->setToolTip(
        "Look for other users on the Network running Scrivlet, Brevant, Glimmora, or Glimmora Pro");
    CMBUSERS = new QComboBox(this);
    CMBUSERS->setObjectName("CMBUSERS");
    CMBUSERS->setToolTip("List of Users on LAN to share Photos and Photo Albums");
    CMBUSERS->setMinimumWidth(200);
    TSSendBtn = new QPushButton("Send Photo", this);
    TSSendBtn->setObjectName("TSSendBtn");
    TSSendBtn->setToolTip("Send Photos, Lists, and Files");
    TSOpenBtn = new QPushButton("Open", this);
    TSOpenBtn->setObjectName("TSOpenBtn");
    TSOpenBtn->setToolTip("Select File to Send");
    PairingPasswordEdit = new QLineEdit(this);
    PairingPasswordEdit->setObjectName("PairingPasswordEdit");
    PairingPasswordEdit->setEchoMode(QLineEdit::Password);
    PairingPasswordEdit->setPlaceholderText("Network password (the same on every computer)");
    SetPasswordBtn = new QPushButton("Set Password", this);
    SetPasswordBtn->setObjectName("SetPasswordBtn");
    auto* g = new QGridLayout(this);
    g->addWidget(Label5, 0, 0, 1, 4);
    g->addWidget(RDALL, 1, 0, 1, 4);
    g->addWidget(RDVIMBREL, 2, 0, 1, 4);
    g->addWidget(ConnectBtn, 3, 0);
    g->addWidget(CMBUSERS, 3, 1);
    g->addWidget(TSSendBtn, 3, 2);
    g->addWidget(TSOpenBtn, 3, 3);
    g->addWidget(PairingPasswordEdit, 4, 0, 1, 3);
    g->addWidget(SetPasswordBtn, 4, 3);
    g->setColumnStretch(1, 1);
}

// All enabling of the send buttons goes through here. The result depends on the earlier states as
// well as the step, so the order of calls counts, and mode_ must be set before the call. The link
// is tested because it is empty until attach, and calling an empty std::function throws.
void PeersPanel::apply(peers::Step step)
{
    buttons_ = peers::after(buttons_, step, mode_);
    TSSendBtn->setEnabled(buttons_.sendPhoto);
    CAddAlbBtn->setEnabled(buttons_.sendAlbum);
    CAddSlsBtn->setEnabled(buttons_.sendShow);
    if (links_.setSelectSendEnabled)
        links_.setSelectSendEnabled(buttons_.selectSend);
}

void PeersPanel::RDALLChange()
{
    // Switching modes toggles both radio buttons, one on and one off. Acting only on the one now
    // checked makes a switch run chooseMode once.
    if (RDALL->isChecked())
        chooseMode(peers::Mode::Photos);
}

void PeersPanel::RDVIMBRELChange()
{
    if (RDVIMBREL->isChecked())
        chooseMode(peers::Mode::Albums);
}

void PeersPanel::chooseMode(peers::Mode mode)
{
    mode_ = mode;
    auto& mail = tab_.state().mail;
    mail.TETHAPPOROF_TXT = peers::kindText(mode);
    // Before the first discovery there is no manager to tell; ensureManager sets the same text
    // once it has made one.
    if (TethMangr1)
        TethMangr1->SetProfileText(peers::profileText(mode, mail.WKUSER));
    // RestartDiscovery applies a step of its own, so the two modes end on different steps: photos
    // on the restart, albums on ChooseAlbums. The albums step is applied even if discovery could
    // not begin for lack of a password.
    if (mode == peers::Mode::Photos) {
        apply(peers::Step::ChoosePhotos);
        RestartDiscovery();
    } else {
        RestartDiscovery();
        apply(peers::Step::ChooseAlbums);
    }
}

void PeersPanel::ConnectBtnClick()
{
    RestartDiscovery();
}

void PeersPanel::SetPasswordBtnClick()
{
    const QString password = PairingPasswordEdit->text();
    // The box is emptied before the length check, so the typed password leaves the screen even
    // when it is refused. Seven characters are refused, eight accepted.
    PairingPasswordEdit->clear();
    if (password.size() < 8) {
        platform::ui::dialogs().notice(
            this, "The network password needs at least 8 characters, the same on every computer.");
        return;
    }
    // A store set from outside is used as it is and stays owned by its setter. Otherwise one is
    // made on first use, owned by ownSecrets_, with Secrets as the plain pointer both password
    // methods work through.
    if (!Secrets) {
        ownSecrets_ = std::make_unique<platform::keychain::DeferredSecretStore>();
        Secrets = ownSecrets_.get();
    }
    Secrets->store("Quillmere network password", passwordAttributes(), password.toUtf8());
    // With no manager yet, storing is enough: ensureManager reads the password back when it needs
    // one.
    if (TethMangr1)
        TethMangr1->SetPairingPassword(password);
}

// Returns an empty string when nothing is stored. The bytes are read as UTF-8 because
// SetPasswordBtnClick writes them that way.
QString PeersPanel::TethMangr1RequestManagerPassword()
{
    if (!Secrets) {
        ownSecrets_ = std::make_unique<platform::keychain::DeferredSecretStore>();
        Secrets = ownSecrets_.get();
    }
    const auto stored = Secrets->lookup(passwordAttributes());
    return stored ? QString::fromUtf8(*stored) : QString();
}

// Returns true only when a manager exists and holds a pairing password. The manager is made once
// and kept even when the answer is false, so the next call only has to try the password again.
// Settings is handed over at creation, so later changes to it do not reach the manager.
bool PeersPanel::ensureManager()
{
    auto& st = tab_.state();
    if (!TethMangr1) {
        if (Settings.identityFolder.isEmpty())
            Settings.identityFolder = st.paths.ROOTPATH + QStringLiteral("/Network");
        // The suffix is joined without a separator: a folder given as /data/tran yields
        // /data/tran.received, beside it rather than inside. A folder already set in Settings is
        // kept.
        if (Settings.spoolFolder.isEmpty())
            Settings.spoolFolder = st.paths.SAVETOTRAN_FOLDER + QStringLiteral(".received");
        auto m = std::make_unique<platform::tether::TetherManager>(Settings);
        m->Text = QString::fromLatin1(peers::kManagerText);
        m->Start();
        using M = platform::tether::TetherManager;
        connectGuarded(m.get(), &M::EndManagersDiscovery, this,
                       &PeersPanel::TethMangr1EndManagersDiscovery);
        connectGuarded(m.get(), &M::EndProfilesDiscovery, this,
                       &PeersPanel::TethMangr1EndProfilesDiscovery);
        connectGuarded(m.get(), &M::RemoteManagerShutdown, this,
                       &PeersPanel::TethMangr1RemoteManagerShutdown);
        connectGuarded(m.get(), &M::ResourceReceived, this,
                       &PeersPanel::TetheringAppProfile1ResourceReceived);
        connectGuarded(m.get(), &M::PairingFailed, this, &PeersPanel::TethMangr1PairingFailed);
        // The member is filled last, so if an exception interrupts the setup it stays null and the
        // next call begins afresh.
        TethMangr1 = std::move(m);
    }
    // Refreshed on every call, since the mode or the user name may have changed since the manager
    // was made.
    TethMangr1->SetProfileText(peers::profileText(mode_, st.mail.WKUSER));
    if (!TethMangr1->HasPairingPassword())
        TethMangr1->SetPairingPassword(TethMangr1RequestManagerPassword());
    if (!TethMangr1->HasPairingPassword()) {
        platform::ui::dialogs().notice(
            this, "Enter the network password first (at least 8 characters, the same on every "
                  "computer), then press Set Password.");
        return false;
    }
    return true;
}

void PeersPanel::RestartDiscovery()
{
    // The old peers go first, so a missing password leaves an empty list rather than a stale one.
    CMBUSERS->clear();
    listed_.clear();
    apply(peers::Step::RestartDiscovery);
    if (!ensureManager())
        return;
    // The loop walks its own copy of the list, so unpairing does not disturb the iteration. Old
    // pairings are all dropped before the new search, whose results arrive through the
    // EndManagersDiscovery slot.
    const QList<ManagerInfo> paired = TethMangr1->PairedManagers();
    for (auto it = paired.rbegin(); it != paired.rend(); ++it)
        TethMangr1->UnPairManager(it->id);
    TethMangr1->DiscoverManagers();
}

void PeersPanel::TethMangr1EndManagersDiscovery(const QList<ManagerInfo>& managers)
{
    for (const ManagerInfo& m : managers)
        if (peers::pairable(m.text))
            TethMangr1->PairManager(m);
    // This depends on managers being found at all, not on one being pairable: two unsuitable
    // managers still produce the step, though neither is paired.
    if (!managers.isEmpty())
        apply(peers::Step::ManagersFound);
}

void PeersPanel::TethMangr1EndProfilesDiscovery()
{
    ListPeers();
}

void PeersPanel::TethMangr1RemoteManagerShutdown()
{
    // The whole list is rebuilt from the profiles still known, rather than one entry being
    // removed, so the remaining peers are connected again and the selection returns to the first.
    ListPeers();
}

void PeersPanel::TethMangr1PairingFailed(const QString&, const QString& reason,
                                         const QString& addressText)
{
    const QHostAddress address(addressText);
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4); // "::ffff:a.b.c.d" shown as a.b.c.d
    const QString who = address.isNull() ? QStringLiteral("another computer")
                        : v4             ? QHostAddress(ip4).toString()
                                         : address.toString();
    // Both values go in through one arg call, which replaces in a single pass. In chained calls,
    // an IPv6 scope such as %2 inside the address would be taken for the second placeholder.
    tab_.main().SetStatus(QStringLiteral("Pairing with %1 failed: %2.").arg(who, reason));
}

// Starts from the state with no peers and applies PeersListed only if at least one profile suits
// the current mode, so every early return leaves the buttons as NoPeersListed set them.
void PeersPanel::ListPeers()
{
    CMBUSERS->clear();
    listed_.clear();
    apply(peers::Step::NoPeersListed);
    if (!TethMangr1)
        return;
    const auto profiles = TethMangr1->RemoteProfiles();
    QStringList texts;
    for (const auto& p : profiles)
        texts << p.text;
    // The rule returns positions in texts. They are valid for profiles too, because texts was
    // filled from it in the same order without skipping any.
    for (int i : peers::listedProfiles(texts, peers::kindText(mode_))) {
        listed_ << profiles[i];
        CMBUSERS->addItem(profiles[i].text);
    }
    if (listed_.isEmpty())
        return;
    CMBUSERS->setCurrentIndex(0);
    bool connected = false;
    for (const auto& p : std::as_const(listed_))
        connected = TethMangr1->Connect(p);
    tab_.state().mail.WKCONNECTED_FLG = connected;
    apply(peers::Step::PeersListed);
}

} // namespace sharing
