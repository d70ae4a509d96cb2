#pragma once

// The getting-started window: nine pages of an introduction, always on top, from page 1 at
// every showing.

#include <QStringList>
#include <QWidget>

class QPushButton;
class QTextEdit;

class TQuikStart1 : public QWidget {
    Q_OBJECT

public:
    explicit TQuikStart1(const QStringList& introText = {}, QWidget* parent = nullptr);
    ~TQuikStart1() override;

    // The whole introduction, kIntroLineCount lines; the page shown is refreshed.
    void SetIntroText(const QStringList& lines);

    void ShowPage(int page);

    void FormShow();
    void NextBtnClick();
    void PrevBtnClick();
    void CloseBtnClick();

    int WkIndex = 1; // the page shown, 1 to 9

    QWidget* ToolBar1 = nullptr;
    QPushButton* PrevBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QTextEdit* Memo1 = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void buildControls();

    QStringList introText_;
};

extern TQuikStart1* QuikStart1;
