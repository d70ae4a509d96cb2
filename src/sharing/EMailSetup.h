#pragma once

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/ui/Window.h"
#include "sharing/mail/AccountPasswords.h"
#include "sharing/mail/PasswordSubstitution.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace platform {
class TClientDataSet;
}
namespace platform::ui {
class BindScope;
}

class TEMailSet1;
extern platform::ui::OnDemand<TEMailSet1> EMailSet1;

// Window "EMail Setup", created once at start: adds, edits, saves, deletes and browses the mail
// accounts of the main window's account table.
class TEMailSet1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    // accountsChanged refills the Share tab's account combo.
    TEMailSet1(catalogue::SharedState& state, catalogue::MainServices& main,
               platform::TClientDataSet& accounts, sharing::mail::AccountPasswords& passwords,
               const sharing::mail::AlphaArrays& alpha, std::function<void()> accountsChanged,
               QWidget* parent = nullptr);
    ~TEMailSet1() override;

    QTabWidget* TabControl1;
    QWidget *TabItem1, *TabItem2;
    QLineEdit *Email, *AccountName, *POPServer, *POPPort, *POPAccount, *POPPassword;
    QLineEdit *SMTPServer, *SMTPPort, *SMTPAccount, *SMTPPassword;
    QComboBox* cboAuthType;
    QCheckBox* CHKSECURE;
    QLabel *Label12, *Label13;
    QPushButton *EMailBtn, *GoBtn, *PasswordBtn, *PasswordBtn2;
    QPushButton *AddBtn, *EditBtn, *SaveBtn, *DeleteBtn, *NextBtn, *PriorBtn, *OKBtn, *CancelBtn,
        *HelpBtn;

    void FormCreate();
    void FormShow() override;
    void AddBtnClick();
    void EditBtnClick();
    void SaveBtnClick();
    void DeleteBtnClick();
    void NextBtnClick();
    void PriorBtnClick();
    void OKBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();
    void EMailBtnClick();
    void PasswordBtnClick();
    void PasswordBtn2Click();
    void POPServerExit();
    void POPPasswordExit();
    void CHKSECUREChange();
    // A typed address is followed by the account boxes that are empty or held the address
    // before, as the "EMail" button fills them; what they hold otherwise is the user's.
    void EmailChange();
    void Label12Click();
    void Label12DblClick();
    void Label13Click();
    void GoBtnClick();

    // The address of the page listing the servers of common mail providers (a setting).
    static QString serverListPage();

private:
    void SetSecureFromPort();
    bool AccountComplete();
    void OpenServerList();
    void showRecordPasswords();
    void showPasswordsOfCurrentRecord();
    // The password boxes belong to one account: the table's current record when they were
    // filled. Another window moving the cursor (the Share tab's account list) makes them stale.
    void noteTableChanged();
    // Fills the password boxes anew when they are stale; true when it did.
    bool followCurrentRecord();
    void setShownAccount(const QString& name);
    QString currentAccountName();
    QWidget* buildPopTab();
    QWidget* buildSmtpTab();

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& accounts_;
    sharing::mail::AccountPasswords& passwords_;
    const sharing::mail::AlphaArrays& alpha_;
    std::function<void()> accountsChanged_;
    platform::ui::BindScope* scope_ = nullptr;
    QString editingName_; // the name of the account the password boxes belong to
    bool stale_ = false;  // the cursor is on another account than the password boxes'
    bool followQueued_ = false;
    QString emailBefore_;            // the address box's text before its last change
    QElapsedTimer serverListOpened_; // a double click opens the page once
    platform::ui::Instance<TEMailSet1> instance_{EMailSet1, this};
};
