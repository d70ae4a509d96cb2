#pragma once

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace platform {
class TClientDataSet;
}
namespace platform::ui {
class BindScope;
class BindGrid;
} // namespace platform::ui

class TEMailAddr1;
extern platform::ui::OnDemand<TEMailAddr1> EMailAddr1;

// Window "EMail Contacts", created once at start: the address book; Select adds the chosen
// address to the To box of the message being written.
class TEMailAddr1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    // toBox reads and writes the mail panel's To box.
    TEMailAddr1(catalogue::SharedState& state, catalogue::MainServices& main,
                platform::TClientDataSet& contacts, std::function<QString()> toBox,
                std::function<void(const QString&)> setToBox, QWidget* parent = nullptr);

    QLineEdit *Edit1, *Edit2;
    platform::ui::BindGrid* Grid1;
    QPushButton *SelectBtn, *AddBtn, *SaveBtn, *DelBtn, *CancelBtn, *HelpBtn;

    void FormShow() override;
    void AddBtnClick();
    void SaveBtnClick();
    void DelBtnClick();
    void SelectBtnClick();
    void CancelBtnClick();
    void HelpBtnClick();

private:
    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& contacts_;
    std::function<QString()> toBox_;
    std::function<void(const QString&)> setToBox_;
    platform::ui::BindScope* scope_ = nullptr;
    platform::ui::Instance<TEMailAddr1> instance_{EMailAddr1, this};
};
