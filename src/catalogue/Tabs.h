#pragma once

// The Select, Organize, Share and Distribute tabs: each its own class owned by the main window.
// This file holds the controls that start-up and shutdown touch; the tabs' own behaviour lives
// beside them.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

class QVBoxLayout;
class TVimbrel1;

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
    OrganizeTab(TVimbrel1& main, QWidget* parent = nullptr);
    QToolBar* ToolBar2;
    QToolButton *TNewAlbBtn, *TOOpenBtn, *TODeleteBtn, *TOPrintBtn, *TOSendBtn, *TOGrpBtn,
        *TOSlideBtn, *TOSelectBtn, *TDeleteAlbBtn, *TOPropTBtn, *TOHelpBtn;
    QComboBox* CMBGROUP;
    QWidget* Body;

private:
    TVimbrel1& m;
};

class ShareTab : public QWidget {
    Q_OBJECT
public:
    ShareTab(TVimbrel1& main, QWidget* parent = nullptr);
    QToolBar* ToolBar3;
    QToolButton* TSHelpBtn;
    QComboBox *CMBALBUMS, *CMBSLS2;
    QWidget* Body;

private:
    TVimbrel1& m;
};

class DistributeTab : public QWidget {
    Q_OBJECT
public:
    DistributeTab(TVimbrel1& main, QWidget* parent = nullptr);
    QToolBar* ToolBar4;
    QToolButton* TDHelpBtn;
    QComboBox *CMBALBUMS3, *CMBSLS3;
    QLabel* Label7;
    QLineEdit *Edit22, *Edit23;
    QWidget* Body;

private:
    TVimbrel1& m;
};

} // namespace catalogue
