#pragma once

// The Share tab: the local-network tool bar, the photo to send and the received photo, the
// peers, cloud and mail panels. Each panel is a class of its own that fills its area.

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"

#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace platform {
class TClientDataSet;
}
namespace platform::ui {
class ImageView;
}

namespace sharing {

class PeersPanel;
class CloudPanel;
class MailPanel;

class ShareTab : public QWidget {
    Q_OBJECT
public:
    // items and headers are the main window's item and header tables.
    ShareTab(catalogue::SharedState& state, catalogue::MainServices& main,
             platform::TClientDataSet& items, platform::TClientDataSet& headers,
             QWidget* parent = nullptr);
    ~ShareTab() override;

    void TSHelpBtnClick();

    QToolBar* ToolBar3;
    QToolButton* TSHelpBtn;
    QComboBox *CMBALBUMS, *CMBSLS2;
    QWidget* Body;

    // The photo to send and its name box; the received photo and its name box.
    QLabel* Label43;
    platform::ui::ImageView* Image13;
    QLineEdit* Edit13C;
    QLabel* Label44;
    platform::ui::ImageView* Image14;
    QLineEdit* Edit4;

    // The areas the panels fill, and the panels.
    QWidget *PeersArea, *CloudArea, *MailArea;
    PeersPanel* Peers = nullptr;
    CloudPanel* Cloud = nullptr;
    MailPanel* Mail = nullptr;

    catalogue::SharedState& state() { return state_; }
    catalogue::MainServices& main() { return main_; }
    platform::TClientDataSet& items() { return items_; }
    platform::TClientDataSet& headers() { return headers_; }

    // Puts left 5 below Edit13C and right 5 below Edit4.
    void placeBelowNameBoxes(QWidget* left, QWidget* right);

private:
    QWidget* buildExchangeArea();

    QGridLayout* exchangeGrid_ = nullptr;

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& items_;
    platform::TClientDataSet& headers_;
};

} // namespace sharing
