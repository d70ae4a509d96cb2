#pragma once

#include "platform/media/MediaPlayer.h"
#include "presentation/player/PlayList.h"

#include "platform/ui/Window.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace catalogue {
class MainServices;
struct SharedState;
} // namespace catalogue
namespace platform {
class TClientDataSet;
}
namespace platform::media {
class VideoWidget;
}

class TMediaPlay1;
extern platform::ui::OnDemand<TMediaPlay1> MediaPlay1;

// Window "Multimedia Player", created once at start: plays a list of music and video files one
// after another, from the open dialog or from a music or video list of the catalogue.
class TMediaPlay1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    // items and headers are the main window's item and header tables.
    TMediaPlay1(catalogue::SharedState& state, catalogue::MainServices& main,
                platform::TClientDataSet& items, platform::TClientDataSet& headers,
                QWidget* parent = nullptr);
    ~TMediaPlay1() override;

    // The player component (FFmpeg and SDL2); tests may install another.
    std::unique_ptr<platform::media::MediaPlayer> MediaPlayer1;

    QToolButton *VidOpnBtn, *PlayBtn, *StopBtn, *StepFrwdBtn, *SlowBtn, *FastBtn, *CaptureBtn;
    QToolButton* ImageVLstGo;
    platform::media::VideoWidget* MediaPlayerControl1;
    QSlider* TrackBar1; // play position in milliseconds; display only
    QSlider* TrackBar2; // volume, inverted: 0 full, 100 silent
    QComboBox* CMBVPLST;
    QLabel* Label1;
    QTimer* Timer1; // position, every second
    QTimer* Timer2; // play-list advance, every three seconds

    presentation::PlayList list; // MEDIA_ARR, MEDIA_CTN, MPLAY_CTN, CURRENT_PATh

    void FormCreate();
    void FormShow() override;
    void FormClose() override;
    void PlayFile(const QString& path);
    void VidOpnBtnClick();
    void ImageVLstGoClick();
    void RunPlayList();
    void Timer1Timer();
    void Timer2Timer();
    void PlayBtnClick();
    void StopBtnClick();
    void StepFrwdBtnClick();
    void SlowBtnClick();
    void FastBtnClick();
    void TrackBar2Change();
    void CaptureBtnClick();

    // Volume as the slider shows it, 0 to 1.
    double TrackBar2Value() const;
    void SetTrackBar2Value(double value);

private:
    void buildControls();
    void changeSpeed(double factor);
    void setPositionRange(double seconds);

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& items_;
    platform::TClientDataSet& headers_;
    platform::ui::Instance<TMediaPlay1> instance_{MediaPlay1, this};
};
