/*
 * Shows one help topic at a time, cut from the single list of lines in Memo2 by topic number. A
 * showing or an activation goes through ChooseTopic, which combines the main window's tab with the
 * origin flags, while the toolbar and the contents list work from the rows of ListBox1. Both ways
 * end in ShowTopic, which draws the lines and records the number, so that SetHelpText can redraw
 * the same topic later.
 */
#include "app/help/HelpWin.h"

#include "app/help/TextPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace catalogue::help;

platform::ui::OnDemand<THelpWin1> HelpWin1;

namespace {

// A button sits (44 - 30) / 2 = 7 pixels below the top of the bar. buildControls and FormResize
// both work this out, so they must share these constants.
constexpr int kToolBarHeight = 44;
constexpr int kButtonHeight = 30;
constexpr int kButtonWidth = 96;
constexpr int kContentButtonWidth = 120; // room for "No Contents"
constexpr int kListMargin = 10;

} // namespace

// The controls come first: FormCreate selects a row in ListBox1 and moves the buttons.
THelpWin1::THelpWin1(HelpOrigin origin, const QStringList& helpText, QWidget* parent)
    : Window(parent), origin_(std::move(origin)), Memo2(helpText)
{
    buildControls();
    FormCreate();
}

void THelpWin1::buildControls()
{
    setObjectName(QStringLiteral("HelpWin1"));
    setWindowTitle(QStringLiteral("Quillmere Help"));
    setMinimumSize(420, 300);
    resize(720, 600);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(kToolBarHeight);
    auto makeButton = [this](const char* name, const char* text, int width) {
        auto* button = new QPushButton(QString::fromLatin1(text), ToolBar1);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(width, kButtonHeight);
        // All three buttons start on the same spot. Previous stays there, and FormResize moves the
        // other two.
        button->move(kListMargin, (kToolBarHeight - kButtonHeight) / 2);
        return button;
    };
    PreviousBtn = makeButton("PreviousBtn", "Previous", kButtonWidth);
    NextBtn = makeButton("NextBtn", "Next", kButtonWidth);
    ContentBtn = makeButton("ContentBtn", "Contents", kContentButtonWidth);

    Memo1 = makeTextPanel(QStringLiteral("Memo1"), this);
    // A text edit receives its mouse events on the viewport, so a filter on Memo1 itself would
    // miss the double click. Memo1 must be set before this, because eventFilter compares against
    // its viewport.
    Memo1->viewport()->installEventFilter(this);

    // The contents list sits beside the text, so showing it hides none of the text.
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems(topicTitles());
    ListBox1->setFixedWidth(220);
    // Hidden explicitly, because a child left alone would appear together with the window.
    ListBox1->hide();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(kListMargin);
    body->addWidget(ListBox1);
    body->addWidget(Memo1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addLayout(body, 1);

    using platform::ui::connectGuarded;
    connectGuarded(PreviousBtn, &QPushButton::clicked, this, &THelpWin1::PreviousBtnClick);
    connectGuarded(NextBtn, &QPushButton::clicked, this, &THelpWin1::NextBtnClick);
    connectGuarded(ContentBtn, &QPushButton::clicked, this, &THelpWin1::ContentBtnClick);
    connectGuarded(ListBox1, &QListWidget::itemClicked, this, &THelpWin1::ListBox1ItemClick);
}

void THelpWin1::FormCreate()
{
    if (origin_.helpWinCreated)
        *origin_.helpWinCreated = true;
    if (origin_.mainPos)
        move(origin_.mainPos());
    // Only itemClicked is connected, so setting the row moves the highlight without showing a
    // topic. The Previous and Next handlers rely on this and call ShowTopic themselves.
    ListBox1->setCurrentRow(0);
    FormResize();
}

void THelpWin1::SetHelpText(const QStringList& lines)
{
    Memo2 = lines;
    // Topic 0 means that none has been shown yet, so the new text just waits for the first choice.
    if (topic_ != 0)
        ShowTopic(topic_);
}

void THelpWin1::ShowHelp()
{
    // A window that is already visible gets no new showing, so the topic is chosen here and marked
    // as FormShow would do. Without the mark, the activation requested below would choose again
    // with the flags already cleared.
    if (isVisible()) {
        ChooseTopic();
        topicChosenForShowing_ = true;
    }
    show();
    raise();
    activateWindow();
}

// Each flag counts for one choice only: it is copied and then cleared before the topic is worked
// out. A missing flag counts as false and a missing tab function as tab 0.
void THelpWin1::ChooseTopic()
{
    const int tab = origin_.activeTab ? origin_.activeTab() : 0;
    std::array<bool, kOriginFlagCount> flags{};
    for (int i = 0; i < kOriginFlagCount; ++i) {
        if (origin_.flags[i]) {
            flags[i] = *origin_.flags[i];
            *origin_.flags[i] = false;
        }
    }
    ShowTopic(chooseTopic(tab, flags));
}

// Leaves the row in ListBox1 alone. Previous and Next step from that row, not from topic_.
void THelpWin1::ShowTopic(int topic)
{
    topic_ = topic;
    showLines(Memo1, linesOf(Memo2, topicLines(topic)));
}

void THelpWin1::FormShow()
{
    ChooseTopic();
    topicChosenForShowing_ = true;
}

void THelpWin1::FormActivate()
{
    // A showing chooses the topic; the activation that comes with it must not choose again,
    // or the flag that asked for the topic (already cleared) would be lost at once.
    if (topicChosenForShowing_) {
        topicChosenForShowing_ = false;
        return;
    }
    ChooseTopic();
}

void THelpWin1::FormResize()
{
    const int y = (kToolBarHeight - kButtonHeight) / 2;
    ContentBtn->move(contentButtonX(width(), ContentBtn->width()), y);
    NextBtn->move(nextButtonX(width(), NextBtn->width()), y);
}

void THelpWin1::ContentBtnClick()
{
    // isHidden tells the list's own state, whereas isVisible would also be false while the window
    // itself is not shown.
    if (!ListBox1->isHidden()) {
        ListBox1->hide();
        ContentBtn->setText(QStringLiteral("Contents"));
    } else {
        ContentBtn->setText(QStringLiteral("No Contents"));
        ListBox1->show();
        ListBox1->raise();
    }
}

void THelpWin1::PreviousBtnClick()
{
    const ListStep step = previousStep(ListBox1->currentRow(), ListBox1->count());
    // A step without a topic changes neither the highlight nor the text.
    if (!step.topic)
        return;
    ListBox1->setCurrentRow(step.selected);
    ShowTopic(*step.topic);
}

void THelpWin1::NextBtnClick()
{
    const ListStep step = nextStep(ListBox1->currentRow(), ListBox1->count());
    // Here the row and the topic are handled separately: a negative row removes the highlight, and
    // the text changes only if the step also carries a topic.
    if (step.selected < 0) {
        ListBox1->setCurrentRow(-1);
        ListBox1->clearSelection();
    } else {
        ListBox1->setCurrentRow(step.selected);
    }
    if (step.topic)
        ShowTopic(*step.topic);
}

void THelpWin1::ListBox1ItemClick(QListWidgetItem* item)
{
    // Rows count from 0 and topics from 1, so a click on row 4 shows topic 5.
    if (item)
        ShowTopic(ListBox1->row(item) + 1);
}

void THelpWin1::Memo1DblClick()
{
    // Each double click enlarges the text by one unit, for example from 9 to 10 points. A font
    // sized in pixels reports a point size of -1, so its pixel size grows instead.
    QFont font = Memo1->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 1);
    else
        font.setPixelSize(font.pixelSize() + 1);
    Memo1->setFont(font);
}

bool THelpWin1::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // A showing may bring no activation, for instance when the window was already active.
        // Dropping the mark here lets the next activation choose a topic again.
        topicChosenForShowing_ = false;
        break;
    case QEvent::Resize:
        platform::ui::guarded(this, [this] { FormResize(); });
        break;
    default:
        break;
    }
    return Window::event(event);
}

bool THelpWin1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        platform::ui::guarded(this, [this] { Memo1DblClick(); });
    return QWidget::eventFilter(watched, event);
}
