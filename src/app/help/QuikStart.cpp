/*
 * Pages through an introduction by drawing the slice of Memo2 that belongs to the page number in
 * WkIndex. The Back and Next handlers first change the number and then call ShowPage, which only
 * draws. A showing returns to page 1, whatever page was open before.
 */
#include "app/help/QuikStart.h"

#include "app/help/TextPanel.h"
#include "catalogue/help/HelpTopics.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace catalogue::help;

platform::ui::OnDemand<TQuikStart1> QuikStart1;

// No page is drawn here; the panel stays empty until FormShow or SetIntroText calls ShowPage.
TQuikStart1::TQuikStart1(const QStringList& introText, QWidget* parent)
    : Window(parent, Qt::Window | Qt::WindowStaysOnTopHint), Memo2(introText)
{
    buildControls();
}

void TQuikStart1::buildControls()
{
    setObjectName(QStringLiteral("QuikStart1"));
    setWindowTitle(QStringLiteral("Getting Started"));
    resize(860, 680);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto makeButton = [this](const char* name, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), ToolBar1);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumSize(96, 30);
        return button;
    };
    PrevBtn = makeButton("PrevBtn", "Back");
    NextBtn = makeButton("NextBtn", "Next");
    CloseBtn = makeButton("CloseBtn", "Close");
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(10, 7, 10, 7);
    bar->addWidget(PrevBtn);
    bar->addWidget(NextBtn);
    bar->addStretch(1);
    bar->addWidget(CloseBtn);

    Memo1 = makeTextPanel(QStringLiteral("Memo1"), this);
    QFont font = Memo1->font();
    // The panel holds plain text, so this one font serves every page drawn later.
    font.setPointSize(16);
    Memo1->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Memo1, 1);

    using platform::ui::connectGuarded;
    connectGuarded(NextBtn, &QPushButton::clicked, this, &TQuikStart1::NextBtnClick);
    connectGuarded(PrevBtn, &QPushButton::clicked, this, &TQuikStart1::PrevBtnClick);
    connectGuarded(CloseBtn, &QPushButton::clicked, this, &TQuikStart1::CloseBtnClick);
}

void TQuikStart1::SetIntroText(const QStringList& lines)
{
    Memo2 = lines;
    ShowPage(WkIndex);
}

// Does not update WkIndex. A caller that turns the page must set it first, or SetIntroText would
// later redraw the old page.
void TQuikStart1::ShowPage(int page)
{
    showLines(Memo1, linesOf(Memo2, pageLines(page)));
}

void TQuikStart1::FormShow()
{
    WkIndex = 1;
    ShowPage(WkIndex);
}

void TQuikStart1::NextBtnClick()
{
    // No range check is made here: the limits are left to nextPage, and its result is shown as it
    // is.
    WkIndex = nextPage(WkIndex);
    ShowPage(WkIndex);
}

void TQuikStart1::PrevBtnClick()
{
    WkIndex = previousPage(WkIndex);
    ShowPage(WkIndex);
}

void TQuikStart1::CloseBtnClick()
{
    close();
}
