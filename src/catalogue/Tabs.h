#pragma once

// The Select, Organize, Share and Distribute tabs: each its own class owned by the main window.
// This file holds the controls that start-up and shutdown touch; the tabs' own behaviour lives
// beside them.

#include <QWidget>

#include "catalogue/state/MainServices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

class QVBoxLayout;

namespace catalogue {

// A tool bar button with caption and hint, named for its control.
QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& text,
                        const QString& hint = QString());
QComboBox* toolCombo(QToolBar* bar, const QString& name, const QString& hint, int width);
// A vertical layout without margins, for a tab's tool bar above its body.
QVBoxLayout* columnLayout(QWidget* w);

class OrganizeTab : public QWidget {
    Q_OBJECT
public:
    OrganizeTab(MainServices& main, QWidget* parent = nullptr);
    void TOHelpBtnClick();
    QToolBar* ToolBar2;
    QToolButton *TNewAlbBtn, *TOOpenBtn, *TODeleteBtn, *TOPrintBtn, *TOSendBtn, *TOGrpBtn,
        *TOSlideBtn, *TOSelectBtn, *TDeleteAlbBtn, *TOPropTBtn, *TOHelpBtn;
    QComboBox* CMBGROUP;
    QWidget* Body;

private:
    MainServices& main_;
};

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
