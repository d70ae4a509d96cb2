#pragma once

// Mail: receiving, viewing, composing and sending through the chosen account.

#include "platform/mail/MailMessage.h"
#include "sharing/mail/MailRules.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;
class QToolButton;

namespace platform {
class TClientDataSet;
}
namespace platform::mail {
class Pop3Session;
struct ServerSettings;
} // namespace platform::mail
namespace sharing::mail {
class AccountPasswords;
struct AlphaArrays;
} // namespace sharing::mail

namespace sharing {

class ShareTab;

// The attachment list's role that holds the part of the viewed message an entry stands for.
inline constexpr int kViewedPartRole = Qt::UserRole + 1;

class MailPanel : public QWidget {
    Q_OBJECT
public:
    explicit MailPanel(ShareTab& tab);
    ~MailPanel() override;

    // The main window's account table and passwords, and the ten To-address options; given
    // once at start, before the account table is opened.
    void attach(platform::TClientDataSet& accounts, mail::AccountPasswords& passwords,
                const mail::AlphaArrays& alpha, std::function<QStringList()> toAddressOptions);

    // --- tool bar ---
    QComboBox* CMBEMACCNT;
    QToolButton *MSetUpBtn, *MContactBtn;
    // --- the panel ---
    QWidget* Panel3;
    QPushButton *EMRecvBtn, *EMSendBtn, *EMReplyBtn, *EMFrwdBtn;
    QTableWidget* StringGrid4;
    QLineEdit *Edit19, *Edit18, *Edit16, *Edit17;
    QPlainTextEdit* Memo4;
    QListWidget* ListBox6;
    QPushButton *AttachBtn, *DellAttBtn, *SaveAttBtn, *ViewBtn, *DellMsgBtn;
    QLabel* Label4;
    QProgressBar* AniIndicator1;

    int FMsgCount = 0;

    // Account combo and windows.
    void SetEMAccounts();
    void SelectEMAccount();
    void CMBEMACCNTChange();
    void MSetUpBtnClick();
    void MContactBtnClick();
    // Receiving and viewing.
    void EMRecvBtnClick();
    void ReceivePOPMail();
    // The grid's rows: date, sender and subject of each listed message, in order.
    struct HeaderRow {
        QString date, from, subject;
    };
    void ListPOPMessages(const QList<HeaderRow>& rows);
    void StringGrid4SelChanged();
    void ViewBtnClick();
    void WriteMailText(const QString& path);
    void SaveAttBtnClick();
    void DellMsgBtnClick();
    void SetMailGridColor();
    // Composing and sending.
    void EMSendBtnClick();
    void EMReplyBtnClick();
    void EMFrwdBtnClick();
    void AttachBtnClick();
    void DellAttBtnClick();
    void FillEMAddresses();
    void SendSMTPMail();
    // Places the panel's controls for its size (also on the main window's resize).
    void LayoutMailPanel();
    // The attachment list's height after the message grid's height changed.
    void StringGrid4Resize();

    // Puts a file (a package's zip) into the attachment list and starts a new message, as the
    // Distribute tab's Send does.
    void startMessageWithAttachment(const QString& path);

    // Tests only: the authorities that sign the test servers' certificates (still checked).
    QString TestCaFile;
    bool busy() const { return busy_; }

signals:
    // A receive, show, delete or send finished (successfully or not).
    void mailIdle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPanel();
    void connectHandlers();
    // Runs work on a thread of its own with the buttons disabled, then done here; a failure is
    // shown, or given to onError when there is one.
    void runOff(std::function<void()> work, std::function<void()> done,
                std::function<void()> onError = {});
    void setBusy(bool on);
    platform::mail::ServerSettings popSettings() const;
    void showMessage(const platform::mail::ParsedMessage& m);
    void dropViewedAttachments();
    QStringList outgoingAttachments(const QString& folder) const;
    void setMode(const mail::ModeTexts& t);

    ShareTab& tab_;
    platform::TClientDataSet* accounts_ = nullptr;
    mail::AccountPasswords* passwords_ = nullptr;
    const mail::AlphaArrays* alpha_ = nullptr;
    std::function<QStringList()> toAddressOptions_;
    std::shared_ptr<platform::mail::Pop3Session> pop_;
    mail::ListedRange listed_;
    QMap<int, QByteArray> uids_;
    platform::mail::ParsedMessage viewed_;
    QString viewedText_; // the viewed message as the text box first showed it
    QString viewedHtml_; // its HTML, which View opens as a page
    bool busy_ = false;
    // The transfer running off the UI thread, if any; the panel stops and ends it when it goes.
    QPointer<QThread> thread_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    QList<QLabel*> boxLabels_; // beside Edit19, Edit18, Edit16, Edit17 and Memo4
    QLabel* attachLabel_ = nullptr;
};

} // namespace sharing
