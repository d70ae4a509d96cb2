#pragma once

#include "platform/media/MediaPlayer.h"
#include "platform/ui/ImageView.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <memory>

// Window "View Files": one picture, one text and one media file on three tabs.
class TDspFile1 : public QWidget {
    Q_OBJECT
public:
    explicit TDspFile1(QWidget* parent = nullptr);
    ~TDspFile1() override;

    QTabWidget* TabControl1;
    QWidget *TabItem1, *TabItem2, *TabItem3;
    platform::ui::ImageView* Image1;
    QPlainTextEdit* Memo1;
    QWidget* MediaPlayerControl1;
    // The platform's media player; none until a player component is installed.
    std::unique_ptr<platform::media::MediaPlayer> MediaPlayer1;
    QLabel* Label1;
    QToolButton *TSelBtn, *TCloseBtn;
    QString PHOTO_FILE, TEXT_FILE, MEDIA_FILE;

    void FormShow();
    void FormActivate();
    void FormClose();
    void TabControl1Change();
    void Image1DblClick();
    void MediaPlayerControl1Gesture();
    void TSelBtnClick();
    void TCloseBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

extern TDspFile1* DspFile1;
