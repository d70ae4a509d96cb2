#pragma once

// The getting-started window: nine pages of an introduction, always on top, from page 1 at
// every showing.

#include "platform/ui/Window.h"

#include <QStringList>
#include <QWidget>

class QPushButton;
class QTextEdit;

class TQuikStart1;
extern platform::ui::OnDemand<TQuikStart1> QuikStart1;

class TQuikStart1 : public platform::ui::Window<QWidget> {
    Q_OBJECT

public:
    explicit TQuikStart1(const QStringList& introText = {}, QWidget* parent = nullptr);

    // The whole introduction, kIntroLineCount lines; the page shown is refreshed.
    void SetIntroText(const QStringList& lines);

    void ShowPage(int page);

    void FormShow() override;
    void NextBtnClick();
    void PrevBtnClick();
    void CloseBtnClick();

    int WkIndex = 1; // the page shown, 1 to 9

    QWidget* ToolBar1 = nullptr;
    QPushButton* PrevBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QTextEdit* Memo1 = nullptr;

private:
    void buildControls();

    QStringList Memo2;
    platform::ui::Instance<TQuikStart1> instance_{QuikStart1, this};
};
