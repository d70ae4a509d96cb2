#pragma once

#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"
#include "presentation/SSRun.h"
#include "presentation/slideshow/RunnerCore.h"
#include "presentation/slideshow/Scene3D.h"

#include <QDialog>
#include <QImage>

#include <memory>

class QSlider;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace platform::gl {
class View3D;
}
namespace presentation::filters {
class TFilter;
}

class TSLSRun2;
extern TSLSRun2* SLSRun2;

// What a 3D run takes from the builder. In run, backColor is the colour picker's colour and
// runnerFlag points at SLIDESHOW2_FLG; the frame fields are not used.
struct Show3DSettings {
    SlideRunSettings run;
    presentation::slideshow::Shape3D shape = presentation::slideshow::Shape3D::Cube;
    QString movement = presentation::slideshow::kDefaultMovement; // ListBox1's item
};

// "Slide Show 3D": the show's pictures on a turning shape, made for one run and released when
// it closes. Without a usable OpenGL it says so and closes.
class TSLSRun2 : public platform::ui::Window<QDialog> {
    Q_OBJECT
public:
    TSLSRun2(Show3DSettings settings, std::unique_ptr<presentation::slideshow::SoundPlayer> player,
             QWidget* parent = nullptr);
    ~TSLSRun2() override;

    // The shape's view, showing TextureMaterialSource1; none without a usable OpenGL.
    platform::gl::View3D* Layer3D2 = nullptr;
    // The picture on the shape, the outgoing one (the filter's "Input") and the incoming one
    // (its "Target"); Image4 keeps the previous picture.
    QImage TextureMaterialSource1, TextureMaterialSource2, TextureMaterialSource3, Image4;
    QSlider* TrackBar1;
    QTimer* Timer1;
    QToolButton* ExitBtn; // on a layer that stays hidden: Esc or the close box end a show
    QVariantAnimation* TransitionAni;
    // One per shape, cube to plane; only the shown shape's runs.
    QVariantAnimation *FloatAnimation1, *FloatAnimation2, *FloatAnimation3, *FloatAnimation4,
        *FloatAnimation5;
    platform::TClientDataSet ClientDataSet2; // slides, read only
    platform::TClientDataSet ClientDataSet3; // sounds, read only
    presentation::slideshow::SoundPlayer& MediaPlayer1;

    int NUM_SECS = 0;
    int MEDIACOUNT = 0;
    bool CLOSE_FLG = false;
    QString HLDPATH;

    void Form3DCreate();
    void Form3DShow();
    void Form3DClose();
    void Timer1Timer();
    void TrackBar1Change();
    void Form3DKeyDown(int key);
    void ExitBtnClick();
    void Image1Click();

    void OpenSlides();
    void OpenSounds();
    void NextSlide();
    void ApplyTransition();

    const presentation::slideshow::Scene3D& scene() const { return scene_; }
    // The animation of the shown shape.
    QVariantAnimation* shapeAnimation() const;
    // The transition bringing the current slide in ("" when none).
    const QString& transitionName() const { return transitionName_; }

protected:
    void FormShow() override { Form3DShow(); }
    void FormClose() override { Form3DClose(); }
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QImage pictureOf(int slide);
    void showStep(const presentation::slideshow::RunStep& step);
    void placeWindow();
    void startShape();
    void showPicture(const QImage& picture);
    void cannotRun(const QString& reason);

    Show3DSettings settings_;
    std::unique_ptr<presentation::slideshow::SoundPlayer> player_;
    std::unique_ptr<presentation::slideshow::RunnerCore> core_;
    std::vector<presentation::slideshow::ShowSlide> slides_;
    std::vector<int> slideIds_;
    QStringList sounds_;
    presentation::slideshow::Scene3D scene_;
    std::unique_ptr<presentation::filters::TFilter> TranFilter;
    QString transitionName_;
    QString glProblem_;
    bool started_ = false, failed_ = false;
    platform::ui::Instance<TSLSRun2> instance_{SLSRun2, this};
};
