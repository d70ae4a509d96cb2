/*
 * Declares a viewer window whose widgets are public, so that other windows can fill a tab directly
 * and then show it. Callers reach the window through the OnDemand object DspFile1, which instance_
 * is constructed with along with the window itself.
 */
#pragma once

#include "catalogue/state/MainServices.h"
#include "platform/media/MediaPlayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <memory>

class TDspFile1;
extern platform::ui::OnDemand<TDspFile1> DspFile1;

// Window "View Files": one picture, one text and one media file on three tabs.
class TDspFile1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TDspFile1(catalogue::MainServices& main, QWidget* parent = nullptr);

    QTabWidget* TabControl1;
    QWidget *TabItem1, *TabItem2, *TabItem3;
    platform::ui::ImageView* Image1;
    QPlainTextEdit* Memo1;
    QWidget* MediaPlayerControl1;
    // The platform's media player; none until a player component is installed.
    std::unique_ptr<platform::media::MediaPlayer> MediaPlayer1;
    QLabel* Label1;
    QToolButton *TSelBtn, *TCloseBtn;
    // TDspPhotos1::viewPicture sets PHOTO_FILE to the path it has just loaded into Image1.
    QString PHOTO_FILE, TEXT_FILE, MEDIA_FILE;

    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;
    void TabControl1Change();
    void Image1DblClick();
    void MediaPlayerControl1Gesture();
    void TSelBtnClick();
    void TCloseBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    catalogue::MainServices& main_;
    // Declared last, so it is destroyed first: the tie to DspFile1 ends before the other members
    // go.
    platform::ui::Instance<TDspFile1> instance_{DspFile1, this};
};
