#pragma once

// Peers on the local network: the two modes, discovery and pairing, the peer list, sending a
// photo, an album or a show, and what arrives from a paired peer.

#include "platform/tether/Tether.h"
#include "sharing/peers/PeerRules.h"

#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace platform {
class TClientDataSet;
}
namespace platform::keychain {
class SecretStore;
}
namespace catalogue::copies {
struct CopyTables;
}

namespace sharing {

class ShareTab;

// What the panel reaches outside the Share tab, given once the windows exist.
struct PeersLinks {
    catalogue::copies::CopyTables* copies = nullptr;
    // The slide-show builder's tables: opened on their files, closed, and reopened when the
    // builder is shown (so it never works on closed tables).
    platform::TClientDataSet* slides = nullptr;
    platform::TClientDataSet* sounds = nullptr;
    platform::TClientDataSet* showHeaders = nullptr;
    std::function<void()> openShowTables;
    std::function<void()> closeShowTables;
    std::function<void()> reopenShowTablesIfShown;
    // The Select tab's "Send" and the Share tab becoming the current tab.
    std::function<void(bool)> setSelectSendEnabled;
    std::function<void()> showShareTab;
    // The selected item tile of the Organize tab: its data string, or empty.
    std::function<QString()> selectedItemPath;
};

class PeersPanel : public QWidget {
    Q_OBJECT
public:
    explicit PeersPanel(ShareTab& tab);
    ~PeersPanel() override;

    void attach(PeersLinks links);
    // Where and how long to look; read from the environment by default, tests set their own
    // before the first discovery.
    platform::tether::TetherSettings Settings;
    // The pairing password's store; the user's Secret Service unless a test sets another.
    platform::keychain::SecretStore* Secrets = nullptr;
    std::function<QDateTime()> Now;

    QRadioButton *RDALL, *RDVIMBREL;
    QToolButton *CAddAlbBtn, *CAddSlsBtn;
    QLabel* Label5;
    QPushButton *ConnectBtn, *TSSendBtn, *TSOpenBtn, *SetPasswordBtn;
    QComboBox* CMBUSERS;
    QLineEdit* PairingPasswordEdit;
    std::unique_ptr<platform::tether::TetherManager> TethMangr1;

    void RDALLChange();
    void RDVIMBRELChange();
    void ConnectBtnClick();
    void SetPasswordBtnClick();
    void RestartDiscovery();
    QString TethMangr1RequestManagerPassword();
    void TethMangr1EndManagersDiscovery(const QList<platform::tether::ManagerInfo>& managers);
    void TethMangr1EndProfilesDiscovery();
    void TethMangr1RemoteManagerShutdown();
    // Tells the user, in the status line, which computer refused to pair and why.
    void TethMangr1PairingFailed(const QString& managerId, const QString& reason,
                                 const QString& address);
    void ListPeers();
    void TSSendBtnClick();
    bool SendPhotoToPeer();
    void TetheringAppProfile1ResourceReceived(const QString& name, const QString& filePath);
    void TSOpenBtnClick();
    void TSendBtnClick();
    void TOSendBtnClick();
    void CAddAlbBtnClick();
    void CAddSlsBtnClick();
    bool SendTransferFile(const QString& path, const QString& name);

    peers::Mode mode() const { return mode_; }
    const peers::SendButtons& buttons() const { return buttons_; }
    // Fills the photo to send (the editor's Send uses it too).
    void SetPhotoToSend(const QImage& picture, const QString& name);

private:
    void buildControls();
    void apply(peers::Step step);
    void chooseMode(peers::Mode mode);
    bool ensureManager();
    bool connectChosen();
    bool sendChecks(QComboBox* combo);
    void handleReceived(const QString& name, const QString& filePath);
    void mergeReceived(const QString& rest, QChar kind);

    ShareTab& tab_;
    PeersLinks links_;
    peers::Mode mode_ = peers::Mode::Photos;
    peers::SendButtons buttons_;
    QList<platform::tether::ProfileInfo> listed_;
    std::deque<std::pair<QString, QString>> inbox_;
    bool handling_ = false;
    std::unique_ptr<platform::keychain::SecretStore> ownSecrets_;
};

} // namespace sharing
