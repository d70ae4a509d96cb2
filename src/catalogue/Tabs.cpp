/*
 * Builds the Share and Distribute tabs from the same parts: a tool bar on top and a Body widget
 * that is left empty here for others to fill. The widgets hang below the tab through Qt's parent
 * links and are deleted with it. Each help button ends in ShowHelp() of the services object, which
 * the tabs keep by reference, so it must outlive them.
 */
#include "catalogue/Tabs.h"

#include "platform/ui/Window.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace catalogue {

QComboBox* toolCombo(QToolBar* bar, const QString& name, const QString& hint, int width)
{
    auto* c = new QComboBox(bar);
    c->setObjectName(name);
    c->setToolTip(hint);
    c->setMinimumWidth(width);
    bar->addWidget(c);
    return c;
}

QVBoxLayout* columnLayout(QWidget* w)
{
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    return v;
}

ShareTab::ShareTab(MainServices& main, QWidget* parent) : QWidget(parent), main_(main)
{
    ToolBar3 = new QToolBar(this);
    CMBALBUMS = toolCombo(ToolBar3, "CMBALBUMS", "Add Photo Received to Photo Album", 160);
    CMBSLS2 = toolCombo(ToolBar3, "CMBSLS2", QString(), 160);
    TSHelpBtn = toolButton(ToolBar3, "TSHelpBtn", "Help");
    Body = new QWidget(this);
    auto* v = columnLayout(this);
    v->addWidget(ToolBar3);
    // Stretch 1 hands the spare height to Body, while the tool bar keeps its own height.
    v->addWidget(Body, 1);
    platform::ui::connectGuarded(TSHelpBtn, &QToolButton::clicked, this, &ShareTab::TSHelpBtnClick);
}

void ShareTab::TSHelpBtnClick()
{
    main_.ShowHelp();
}

DistributeTab::DistributeTab(MainServices& main, QWidget* parent) : QWidget(parent), main_(main)
{
    ToolBar4 = new QToolBar(this);
    CMBALBUMS3 = toolCombo(ToolBar4, "CMBALBUMS3", QString(), 160);
    CMBSLS3 = toolCombo(ToolBar4, "CMBSLS3", QString(), 160);
    TDHelpBtn = toolButton(ToolBar4, "TDHelpBtn", "Help");
    Label7 = new QLabel(this);
    Label7->setObjectName("Label7");
    // Edit22 and Edit23 are children of the tab but never enter the layout; left visible, they
    // would lie over its top left corner.
    Edit22 = new QLineEdit(this);
    Edit22->setObjectName("Edit22");
    Edit23 = new QLineEdit(this);
    Edit23->setObjectName("Edit23");
    Body = new QWidget(this);
    auto* v = columnLayout(this);
    v->addWidget(ToolBar4);
    v->addWidget(Label7);
    v->addWidget(Body, 1);
    // The HTML thumbnail size boxes belong to the page options; hidden until that page exists.
    Edit22->hide();
    Edit23->hide();
    platform::ui::connectGuarded(TDHelpBtn, &QToolButton::clicked, this,
                                 &DistributeTab::TDHelpBtnClick);
}

void DistributeTab::TDHelpBtnClick()
{
    main_.ShowHelp();
}

} // namespace catalogue
