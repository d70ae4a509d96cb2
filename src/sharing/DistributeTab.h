#pragma once

// The Distribute tab: packages, batch copy and delete, HTML thumbnail pages.

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace platform {
class TClientDataSet;
}

namespace sharing {

class DistributeTab : public QWidget {
    Q_OBJECT
public:
    // items and headers are the main window's item and header tables.
    DistributeTab(catalogue::SharedState& state, catalogue::MainServices& main,
                  platform::TClientDataSet& items, platform::TClientDataSet& headers,
                  QWidget* parent = nullptr);
    void TDHelpBtnClick();
    QToolBar* ToolBar4;
    QToolButton* TDHelpBtn;
    QComboBox *CMBALBUMS3, *CMBSLS3;
    QLabel* Label7;
    QLineEdit *Edit22, *Edit23;
    QWidget* Body;

private:
    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& items_;
    platform::TClientDataSet& headers_;
};

} // namespace sharing
