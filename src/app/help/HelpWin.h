#pragma once

// The help window: one of eleven help topics, chosen from the main window's active tab and
// the help-origin flags that other windows set before they show it.

#include "catalogue/help/HelpTopics.h"
#include "platform/ui/Window.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;

// What the help window reads and writes of the main window. The main window fills it when it
// creates the help window; any member may be left empty.
struct HelpOrigin {
    // Index of the main window's active tab: 0 Select, 1 Organize, 2 Share, 3 Distribute,
    // 4 Options.
    std::function<int()> activeTab;
    // The main window's help-origin flags in catalogue::help::HelpOriginFlag order:
    // FRMEDITPRNT_FLG, FRMPRNTPRNT_FLG, FRMSLSHLP_FLG, FRMEMLSET_FLG, FRMEMLADDR_FLG,
    // ABOUTWIN_FLG. The help window clears them whenever it chooses a topic.
    std::array<bool*, catalogue::help::kOriginFlagCount> flags{};
    // The main window's left and top, taken once when the help window is created.
    std::function<QPoint()> mainPos;
    // HELPWIN_FLG: set when the help window has been created.
    bool* helpWinCreated = nullptr;
};

class THelpWin1;
extern platform::ui::OnDemand<THelpWin1> HelpWin1;

class THelpWin1 : public platform::ui::Window<QWidget> {
    Q_OBJECT

public:
    explicit THelpWin1(HelpOrigin origin, const QStringList& helpText = {},
                       QWidget* parent = nullptr);

    // The whole help text, kHelpLineCount lines; the topic shown is refreshed.
    void SetHelpText(const QStringList& lines);

    // How other windows show help: shows the window, or brings it to the front when it is
    // already open, at the topic their flag (or the main window's tab) asks for.
    void ShowHelp();

    void ChooseTopic();
    void ShowTopic(int topic);
    int CurrentTopic() const { return topic_; }

    void FormCreate();
    void FormShow() override;
    void FormActivate() override;
    void FormResize();
    void ContentBtnClick();
    void PreviousBtnClick();
    void NextBtnClick();
    void ListBox1ItemClick(QListWidgetItem* item);
    void Memo1DblClick();

    QWidget* ToolBar1 = nullptr;
    QPushButton* PreviousBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* ContentBtn = nullptr;
    QTextEdit* Memo1 = nullptr;
    QListWidget* ListBox1 = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();

    HelpOrigin origin_;
    QStringList Memo2;
    int topic_ = 0;
    // Set when a showing chose the topic (see FormActivate).
    bool topicChosenForShowing_ = false;
    platform::ui::Instance<THelpWin1> instance_{HelpWin1, this};
};
