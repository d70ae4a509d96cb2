#pragma once

// The Share and Distribute tabs, and the tool bar helpers every tab uses. The Select, Organize
// and Options tabs have files of their own.

#include <QWidget>

#include "platform/ui/ToolButtons.h"

#include "catalogue/state/MainServices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

class QVBoxLayout;

namespace catalogue {

// A tool bar button with caption and hint, named for its control.
using platform::ui::toolButton;
QComboBox* toolCombo(QToolBar* bar, const QString& name, const QString& hint, int width);
// A vertical layout without margins, for a tab's tool bar above its body.
QVBoxLayout* columnLayout(QWidget* w);

class ShareTab : public QWidget {
    Q_OBJECT
public:
    ShareTab(MainServices& main, QWidget* parent = nullptr);
    void TSHelpBtnClick();
    QToolBar* ToolBar3;
    QToolButton* TSHelpBtn;
    QComboBox *CMBALBUMS, *CMBSLS2;
    QWidget* Body;

private:
    MainServices& main_;
};

class DistributeTab : public QWidget {
    Q_OBJECT
public:
    DistributeTab(MainServices& main, QWidget* parent = nullptr);
    void TDHelpBtnClick();
    QToolBar* ToolBar4;
    QToolButton* TDHelpBtn;
    QComboBox *CMBALBUMS3, *CMBSLS3;
    QLabel* Label7;
    QLineEdit *Edit22, *Edit23;
    QWidget* Body;

private:
    MainServices& main_;
};

} // namespace catalogue
