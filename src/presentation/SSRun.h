#pragma once

#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"
#include "presentation/slideshow/RunnerCore.h"

#include <QDialog>
#include <QImage>
#include <QRgb>

#include <memory>

class QSlider;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace platform::ui {
class ImageView;
}
namespace presentation::filters {
class TFilter;
}

class TSSRun1;
extern TSSRun1* SSRun1;

// What a run takes from the builder as it stands when Run is pressed.
struct SlideRunSettings {
    QString slideFile, soundFile; // full paths
    QString show;                 // CURRENT_SLIDESHOW
    int sizeStep = 0;             // -1: none chosen
    QRgb backColor = 0, innerColor = 0, outerColor = 0;
    int innerWidth = 0, outerWidth = 0;
    bool stretch = false;
    bool useImagePaths = false; // USEIMGPATH_FLG
    bool* runnerFlag = nullptr; // SLIDESHOW_FLG: set while the runner exists
};

// The flat slide-show runner: borderless, made for one run and released when it closes.
class TSSRun1 : public platform::ui::Window<QDialog> {
    Q_OBJECT
public:
    TSSRun1(SlideRunSettings settings, std::unique_ptr<presentation::slideshow::SoundPlayer> player,
            QWidget* parent = nullptr);
    ~TSSRun1() override;

    platform::ui::ImageView* Image1;
    QImage Image2, Image3, Image4; // outgoing, incoming, previous stored picture
    QSlider* TrackBar1;
    QTimer* Timer1;
    QToolButton* ExitBtn;
    QVariantAnimation* TransitionAni;
    platform::TClientDataSet ClientDataSet2; // slides, read only
    platform::TClientDataSet ClientDataSet3; // sounds, read only
    presentation::slideshow::SoundPlayer& MediaPlayer1;

    int NUM_SECS = 0;
    int MEDIACOUNT = 0;
    bool CLOSE_FLG = false;
    QString HLDPATH;

    void FormShow() override;
    void FormClose() override;
    void Timer1Timer();
    void TrackBar1Change();
    void FormKeyDown(int key);
    void Image1Click();
    void ExitBtnClick();
    void Image1DblClick();
    void Image1Paint();
    void FormResize();

    void OpenSlides();
    void OpenSounds();
    void NextSlide();
    void ApplyTransition();
    void DrawOuterFrame(QImage& picture) const;
    void DrawInnerFrame(QImage& picture) const;

    // The transition running now ("" when none).
    const QString& transitionName() const { return transitionName_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QImage pictureOf(int slide);
    void animationStep(const QVariant& value);
    void barMoved(int value);
    void showStep(const presentation::slideshow::RunStep& step);
    void placeWindow();

    SlideRunSettings settings_;
    std::unique_ptr<presentation::slideshow::SoundPlayer> player_;
    std::unique_ptr<presentation::slideshow::RunnerCore> core_;
    std::vector<presentation::slideshow::ShowSlide> slides_;
    std::vector<int> slideIds_;
    QStringList sounds_;
    std::unique_ptr<presentation::filters::TFilter> TranFilter;
    QString transitionName_;
    double progress_ = 0; // the transition's progress, 0..100, as the animation gives it
    bool started_ = false;
    platform::ui::Instance<TSSRun1> instance_{SSRun1, this};
};
