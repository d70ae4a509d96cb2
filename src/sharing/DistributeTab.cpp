#include "sharing/DistributeTab.h"

#include "platform/ui/ToolButtons.h"
#include "platform/ui/Window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace sharing {

DistributeTab::DistributeTab(catalogue::SharedState& state, catalogue::MainServices& main,
                             platform::TClientDataSet& items, platform::TClientDataSet& headers,
                             QWidget* parent)
    : QWidget(parent), state_(state), main_(main), items_(items), headers_(headers)
{
    ToolBar4 = new QToolBar(this);
    CMBALBUMS3 = platform::ui::toolCombo(ToolBar4, "CMBALBUMS3", QString(), 160);
    CMBSLS3 = platform::ui::toolCombo(ToolBar4, "CMBSLS3", QString(), 160);
    TDHelpBtn = platform::ui::toolButton(ToolBar4, "TDHelpBtn", "Help");
    Label7 = new QLabel(this);
    Label7->setObjectName("Label7");
    Edit22 = new QLineEdit(this);
    Edit22->setObjectName("Edit22");
    Edit23 = new QLineEdit(this);
    Edit23->setObjectName("Edit23");
    Body = new QWidget(this);
    auto* v = platform::ui::columnLayout(this);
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

} // namespace sharing
