/*
 * Lays out the Share tab and creates its three panels. The constructor builds the tool bar, the
 * empty areas and the photo exchange grid first, because the panels receive the tab itself and
 * reach back into those widgets while they are being constructed. Each finished panel is then
 * placed in the layout of its area. The tab also passes on references to the shared state,
 * services and tables, which it does not own and which must outlive it.
 */
#include "sharing/ShareTab.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ToolButtons.h"
#include "platform/ui/Window.h"
#include "sharing/CloudPanel.h"
#include "sharing/MailPanel.h"
#include "sharing/PeersPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace sharing {

namespace {

// The layout is installed here so that the constructor can later add a panel through layout(),
// which would be null without it. Zero margins let the panel fill the area to its edges.
QWidget* area(QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    return w;
}

} // namespace

ShareTab::ShareTab(catalogue::SharedState& state, catalogue::MainServices& main,
                   platform::TClientDataSet& items, platform::TClientDataSet& headers,
                   QWidget* parent)
    : QWidget(parent), state_(state), main_(main), items_(items), headers_(headers)
{
    ToolBar3 = new QToolBar(this);
    CMBALBUMS =
        platform::ui::toolCombo(ToolBar3, "CMBALBUMS", "Add Photo Received to Photo Album", 160);
    // The tool tip is left empty here because PeersPanel sets it while building its controls.
    CMBSLS2 = platform::ui::toolCombo(ToolBar3, "CMBSLS2", QString(), 160);
    TSHelpBtn = platform::ui::toolButton(ToolBar3, "TSHelpBtn", "Help");
    Body = new QWidget(this);
    PeersArea = area(Body, "PeersArea");
    CloudArea = area(Body, "CloudArea");
    MailArea = area(Body, "MailArea");
    auto* grid = new QGridLayout(Body);
    grid->addWidget(buildExchangeArea(), 0, 0);
    grid->addWidget(PeersArea, 1, 0);
    grid->addWidget(CloudArea, 2, 0);
    // The mail area covers all three rows of the right column. Row 2 takes the spare height and
    // column 1 the spare width, so the exchange and peers areas keep close to their natural
    // height.
    grid->addWidget(MailArea, 0, 1, 3, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    auto* v = platform::ui::columnLayout(this);
    v->addWidget(ToolBar3);
    v->addWidget(Body, 1);

    // This must come after the tool bar is filled: the constructor of PeersPanel looks up the Help
    // button and inserts its own buttons before it.
    Peers = new PeersPanel(*this);
    PeersArea->layout()->addWidget(Peers);
    Cloud = new CloudPanel(*this);
    CloudArea->layout()->addWidget(Cloud);
    Mail = new MailPanel(*this);
    MailArea->layout()->addWidget(Mail);

    platform::ui::connectGuarded(TSHelpBtn, &QToolButton::clicked, this, &ShareTab::TSHelpBtnClick);
}

ShareTab::~ShareTab() = default;

QWidget* ShareTab::buildExchangeArea()
{
    auto* w = new QWidget(Body);
    auto* g = new QGridLayout(w);
    Label43 = new QLabel(QStringLiteral("Photo to Send"), w);
    Label43->setObjectName("Label43");
    Image13 = new platform::ui::ImageView(w);
    Image13->setObjectName("Image13");
    Edit13C = new QLineEdit(w);
    Edit13C->setObjectName("Edit13C");
    Label44 = new QLabel(QStringLiteral("Photo Received"), w);
    Label44->setObjectName("Label44");
    Image14 = new platform::ui::ImageView(w);
    Image14->setObjectName("Image14");
    Edit4 = new QLineEdit(w);
    Edit4->setObjectName("Edit4");
    // The minimum size keeps both picture places open while they hold no picture.
    for (auto* image : {Image13, Image14})
        image->setMinimumSize(200, 150);
    g->addWidget(Label43, 0, 0);
    g->addWidget(Image13, 1, 0);
    g->addWidget(Edit13C, 2, 0);
    g->addWidget(Label44, 0, 1);
    g->addWidget(Image14, 1, 1);
    g->addWidget(Edit4, 2, 1);
    exchangeGrid_ = g;
    return w;
}

// Needs the grid from buildExchangeArea, so a panel may call it from its own constructor. Rows 0
// to 2 hold label, picture and name box, which makes row 3 the first free one. The spacing of 5
// applies between all rows of the grid, not just above the added widgets.
void ShareTab::placeBelowNameBoxes(QWidget* left, QWidget* right)
{
    auto* g = exchangeGrid_;
    left->setParent(g->parentWidget());
    right->setParent(g->parentWidget());
    g->setVerticalSpacing(5);
    g->addWidget(left, 3, 0);
    g->addWidget(right, 3, 1);
}

void ShareTab::TSHelpBtnClick()
{
    main_.ShowHelp();
}

} // namespace sharing
