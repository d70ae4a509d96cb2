/*
 * Runs one slide show with its pictures laid as the texture on a shape drawn with OpenGL. The
 * first showing reads the slides and sounds, takes the first step from the runner core and starts
 * two clocks: a timer that asks the core for the next step, and an animation that moves the shape.
 * A step with a transition starts a further animation, which drives a hidden slider from 0 to 100;
 * every change of the slider filters the outgoing and incoming pictures into the one shown. When
 * the view cannot be made or fails, the window gives the reason and closes.
 */
#include "presentation/SSRun2.h"

#include "catalogue/tables/ShowTables.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/gl/View3D.h"
#include "presentation/filters/FilterManager.h"
#include "presentation/slideshow/RunSlides.h"
#include "presentation/slideshow/ShowRules.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

TSLSRun2* SLSRun2 = nullptr;

namespace {
// The first slide's step is 5 s past its time here, 4 s on the flat runner.
constexpr int kFirstSlideExtraMs = 1000;

namespace ss = presentation::slideshow;

// Plane leaves the switch and shares the last return, so a value outside the enum also gets the
// flat mesh and no path ends without a mesh.
platform::gl::Mesh meshOf(ss::Shape3D shape)
{
    switch (shape) {
    case ss::Shape3D::Cube:
        return platform::gl::cubeMesh();
    case ss::Shape3D::Sphere:
        return platform::gl::sphereMesh();
    case ss::Shape3D::Cone:
        return platform::gl::coneMesh(48, 3);
    case ss::Shape3D::Cylinder:
        return platform::gl::cylinderMesh();
    case ss::Shape3D::Plane:
        break;
    }
    return platform::gl::planeMesh();
}
} // namespace

using platform::ui::connectGuarded;

// MediaPlayer1 is a reference to the object that player_ owns: it is bound before the pointer is
// moved, so player must not be null. scene_ is declared after settings_ and reads the stored copy,
// not the argument that was moved from.
TSLSRun2::TSLSRun2(Show3DSettings settings, std::unique_ptr<ss::SoundPlayer> player,
                   QWidget* parent)
    : Window(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      MediaPlayer1(*player), settings_(std::move(settings)), player_(std::move(player)),
      scene_(settings_.shape, settings_.run.stretch, settings_.movement)
{
    setObjectName(QStringLiteral("SLSRun2"));
    setWindowTitle(QStringLiteral("Slide Show 3D"));
    setModal(true);

    // Without a usable OpenGL no view is made at all: the window only says so and closes.
    glProblem_ = platform::gl::view3DProblem();
    if (glProblem_.isEmpty()) {
        Layer3D2 = platform::gl::makeView3D(this);
        Layer3D2->widget()->setObjectName(QStringLiteral("Layer3D2"));
        Layer3D2->widget()->setFocusPolicy(Qt::NoFocus);
        // The report is queued to the event loop, so the notice and the closing do not run inside
        // the view's own callback, where the view may still be at work.
        Layer3D2->onFailed([this](const QString& reason) {
            QMetaObject::invokeMethod(
                this, [this, reason] { cannotRun(reason); }, Qt::QueuedConnection);
        });
    }
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 100);
    TrackBar1->setGeometry(0, 0, 1, 1);
    TrackBar1->setFocusPolicy(Qt::NoFocus);
    TrackBar1->hide();
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    ExitBtn = new QToolButton(this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    ExitBtn->setFixedSize(28, 28);
    ExitBtn->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    ExitBtn->hide();

    TransitionAni = new QVariantAnimation(TrackBar1);
    TransitionAni->setStartValue(0.0);
    TransitionAni->setEndValue(100.0);
    TransitionAni->setDuration(ss::kTransitionMs);
    TransitionAni->setLoopCount(1);
    // The slider holds whole numbers and signals only when its number changes, so several
    // animation ticks that round to the same value cost one filter pass, not one each.
    connect(TransitionAni, &QVariantAnimation::valueChanged, TrackBar1,
            [this](const QVariant& v) { TrackBar1->setValue(ss::roundHalfEven(v.toDouble())); });

    // The array holds the addresses of the member pointers, so the loop can fill them in shape
    // order. shapeAnimation() relies on the same order.
    QVariantAnimation** shapes[] = {&FloatAnimation1, &FloatAnimation2, &FloatAnimation3,
                                    &FloatAnimation4, &FloatAnimation5};
    for (int i = 0; i < 5; ++i) {
        auto* a = new QVariantAnimation(this);
        a->setObjectName(QStringLiteral("FloatAnimation%1").arg(i + 1));
        a->setStartValue(0.0);
        a->setEndValue(ss::kTurnEnd);
        a->setDuration(int(ss::kTurnMs));
        // The animation whose number equals Plane's runs through once; -1 makes the others repeat
        // until they are stopped.
        a->setLoopCount(i + 1 == int(ss::Shape3D::Plane) ? 1 : -1);
        *shapes[i] = a;
    }
    // The scene reads the clock of the animation; its value follows from the elapsed time.
    connect(shapeAnimation(), &QVariantAnimation::valueChanged, this, [this] {
        const QVariantAnimation* a = shapeAnimation();
        // Finished loops are added to the time within the present one, so the scene's time grows
        // on instead of jumping back to 0 at each turn: in loop 2, 300 ms in, it is two durations
        // plus 300. The 64-bit product cannot overflow an int in a long run.
        scene_.setTime(qint64(a->currentLoop()) * a->duration() + a->currentTime());
        if (Layer3D2)
            Layer3D2->setModel(scene_.modelMatrix());
    });

    connectGuarded(Timer1, &QTimer::timeout, this, &TSLSRun2::Timer1Timer);
    connectGuarded(TrackBar1, &QSlider::valueChanged, this, &TSLSRun2::TrackBar1Change);
    connectGuarded(ExitBtn, &QToolButton::clicked, this, &TSLSRun2::ExitBtnClick);

    // The show's own tables, only read here; they may be as large as the show's pictures.
    for (platform::TClientDataSet* t : {&ClientDataSet2, &ClientDataSet3})
        t->SetNeverWrites(true);
    catalogue::defineSlideTable(ClientDataSet2);
    catalogue::defineSoundTable(ClientDataSet3);
    Form3DCreate();
}

// Lowers the flag also for a window that is destroyed without having been closed. The flag belongs
// to the caller and must outlive this window.
TSLSRun2::~TSLSRun2()
{
    if (settings_.run.runnerFlag)
        *settings_.run.runnerFlag = false;
}

void TSLSRun2::Form3DCreate()
{
    if (settings_.run.runnerFlag)
        *settings_.run.runnerFlag = true;
}

// Shape numbers start at 1 and the array at 0, hence the subtraction: shape 1 gives
// FloatAnimation1. The setting must lie in 1 to 5.
QVariantAnimation* TSLSRun2::shapeAnimation() const
{
    QVariantAnimation* const all[] = {FloatAnimation1, FloatAnimation2, FloatAnimation3,
                                      FloatAnimation4, FloatAnimation5};
    return all[int(settings_.shape) - 1];
}

// ---------------------------------------------------------------- start

void TSLSRun2::Form3DShow()
{
    // A further showing of the same window must not read the tables again or restart the show.
    if (started_)
        return;
    started_ = true;
    CLOSE_FLG = false;
    MEDIACOUNT = 0;
    placeWindow();
    if (!Layer3D2) {
        cannotRun(glProblem_);
        return;
    }
    Layer3D2->setBackground(QColor::fromRgb(settings_.run.backColor));
    OpenSlides();
    OpenSounds();
    // The core is built from the two lists, so both have to be read before this point.
    core_ =
        std::make_unique<ss::RunnerCore>(slides_, sounds_, MediaPlayer1, &ss::isKnownTransition);
    const ss::RunStep first = core_->start();
    MEDIACOUNT = sounds_.isEmpty() ? 0 : 1;
    Timer1->setInterval(first.intervalMs);
    // A negative index means that the step brings no slide; then just the timer's interval is
    // taken from it.
    if (first.incoming >= 0) {
        const ss::ShowSlide& slide = slides_[size_t(first.incoming)];
        NUM_SECS = ss::slideSeconds(slide.tranTime);
        // Replaces the interval set above for the first slide alone: 9000 ms from the core becomes
        // 10000 ms here, while showStep() uses later intervals unchanged.
        Timer1->setInterval(first.intervalMs + kFirstSlideExtraMs);
        TextureMaterialSource1 = TextureMaterialSource2 = Image4 = pictureOf(first.incoming);
        showPicture(TextureMaterialSource1);
        HLDPATH = slide.path;
        // The first slide comes without a transition, but its effect is kept for later ones.
        const QString effect = slide.tranEffect.trimmed();
        if (!effect.isEmpty() && ss::isKnownTransition(effect)) {
            TranFilter = presentation::filters::TFilterManager::FilterByName(effect);
            transitionName_ = effect;
        }
        setWindowTitle(settings_.run.show + QStringLiteral(" - ") + slide.path);
    }
    startShape();
    Timer1->start();
}

void TSLSRun2::placeWindow()
{
    // A maximised run fills the screen's free area. Without a screen that area is empty, and the
    // computed rectangle is used through fitToScreen() instead.
    const ss::RunnerBounds b = ss::bounds3D(settings_.run.sizeStep, settings_.run.stretch);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    setGeometry(b.maximised && !avail.isEmpty() ? avail : ss::fitToScreen(b.rect, avail));
}

void TSLSRun2::startShape()
{
    // The view gets its mesh and the pose for time 0 before the animation starts, so the first
    // frame does not depend on the first tick.
    Layer3D2->setMesh(meshOf(settings_.shape));
    scene_.setTime(0);
    Layer3D2->setModel(scene_.modelMatrix());
    shapeAnimation()->start();
}

void TSLSRun2::OpenSlides()
{
    ss::RunSlides run = ss::openRunSlides(ClientDataSet2, settings_.run.slideFile,
                                          settings_.run.show, settings_.run.useImagePaths);
    // The two lists run in parallel: pictureOf() uses one index for both, so they must be replaced
    // together.
    slides_ = std::move(run.slides);
    slideIds_ = std::move(run.ids);
}

// The player opens each file at its start.
void TSLSRun2::OpenSounds()
{
    sounds_ = ss::openRunSounds(ClientDataSet3, settings_.run.soundFile, settings_.run.show);
}

// ---------------------------------------------------------------- steps

// A picture at most the window's size; the texture takes it as it is.
QImage TSLSRun2::pictureOf(int slide)
{
    return ss::runSlidePicture(ClientDataSet2, slides_[size_t(slide)], slideIds_[size_t(slide)],
                               settings_.run.useImagePaths, size(), Qt::KeepAspectRatio);
}

void TSLSRun2::Timer1Timer()
{
    NextSlide();
}

void TSLSRun2::NextSlide()
{
    if (!core_)
        return;
    showStep(core_->tick());
}

void TSLSRun2::showStep(const ss::RunStep& step)
{
    if (step.close) {
        close();
        return;
    }
    // Once the core is closing, this copy lets Form3DKeyDown() close the window on any key, not
    // just Esc.
    CLOSE_FLG = core_->closing();
    Timer1->setInterval(step.intervalMs);
    if (step.incoming < 0)
        return;
    const ss::ShowSlide& slide = slides_[size_t(step.incoming)];
    NUM_SECS = ss::slideSeconds(slide.tranTime);
    setWindowTitle(settings_.run.show + QStringLiteral(" - ") + slide.path);
    // A transition still running must stop before the sources change, or its next tick would blend
    // the new pictures at the old progress.
    TransitionAni->stop();
    const QImage incoming = pictureOf(step.incoming);
    if (incoming.isNull())
        return; // the picture shown stays for this slide's time
    TextureMaterialSource3 = incoming;
    // The outgoing picture is the last whole one, not a half-blended frame. It is then forced to
    // the incoming size so that the filter gets two equal pictures: 800 x 600 before a 450 x 600
    // slide is squeezed to 450 x 600.
    TextureMaterialSource2 = Image4.isNull() ? incoming : Image4;
    if (TextureMaterialSource2.size() != incoming.size())
        TextureMaterialSource2 = TextureMaterialSource2.scaled(
            incoming.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!step.transition.isEmpty()) {
        TranFilter = presentation::filters::TFilterManager::FilterByName(step.transition);
        // A name that yields no filter also drops the earlier effect, and the slide then appears
        // at once.
        transitionName_ = TranFilter ? step.transition : QString();
    }
    // Without its own effect a slide comes in through the last one of this run.
    if (TranFilter && step.outgoing >= 0) {
        TextureMaterialSource1 = TextureMaterialSource2;
        showPicture(TextureMaterialSource1);
        // The slider still stands where the last transition left it, often at 100. Without the
        // block, going back to 0 would run a filter pass for the outgoing picture that is already
        // on the shape.
        TrackBar1->blockSignals(true);
        TrackBar1->setValue(0);
        TrackBar1->blockSignals(false);
        TransitionAni->start();
    } else {
        TextureMaterialSource1 = incoming;
        showPicture(TextureMaterialSource1);
    }
    Image4 = incoming;
    HLDPATH = slide.path;
}

void TSLSRun2::TrackBar1Change()
{
    ApplyTransition();
}

void TSLSRun2::ApplyTransition()
{
    if (!TranFilter || TextureMaterialSource2.isNull() || TextureMaterialSource3.isNull())
        return;
    // The slider's 0 to 100 is handed over as the progress. Progress and both pictures have to be
    // set before the output is read.
    TranFilter->SetFilterValuesAsFloat(QStringLiteral("Progress"), TrackBar1->value());
    TranFilter->SetFilterValuesAsBitmap(QStringLiteral("Input"), TextureMaterialSource2);
    TranFilter->SetFilterValuesAsBitmap(QStringLiteral("Target"), TextureMaterialSource3);
    TextureMaterialSource1 = TranFilter->GetFilterValuesAsBitmap(QStringLiteral("output"));
    showPicture(TextureMaterialSource1);
}

void TSLSRun2::showPicture(const QImage& picture)
{
    // A null picture leaves the present texture in place. The view must exist here, which holds
    // because Form3DShow() returns early without one and creates the core only after that check.
    if (!picture.isNull())
        Layer3D2->setPicture(picture);
}

// ---------------------------------------------------------------- user and end

void TSLSRun2::Form3DKeyDown(int key)
{
    if (key == Qt::Key_Escape || CLOSE_FLG)
        close();
}

void TSLSRun2::ExitBtnClick()
{
    CLOSE_FLG = true;
    if (core_)
        core_->requestClose();
    close();
}

void TSLSRun2::Image1Click()
{
    ExitBtnClick();
}

// A runner that cannot draw says why once and closes; the show is not started.
void TSLSRun2::cannotRun(const QString& reason)
{
    if (failed_)
        return;
    // Set before the notice, so that a second failure report arriving while the notice is open
    // does nothing.
    failed_ = true;
    Timer1->stop();
    TransitionAni->stop();
    shapeAnimation()->stop();
    MediaPlayer1.stop();
    platform::ui::dialogs().notice(this,
                                   QStringLiteral("This show cannot run on a 3D shape here: ") +
                                       reason + QStringLiteral("\nChoose 2D to run it."));
    // Queued because this can be called from Form3DShow(), while the window is still being shown.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Stopping the timer and both animations keeps a closed window from taking further steps or
// drawing.
void TSLSRun2::Form3DClose()
{
    Timer1->stop();
    TransitionAni->stop();
    shapeAnimation()->stop();
    MediaPlayer1.stop();
    if (settings_.run.runnerFlag)
        *settings_.run.runnerFlag = false;
}

// The event is not passed on to QDialog, so its own handling of Esc and Enter does not take place.
void TSLSRun2::keyPressEvent(QKeyEvent* e)
{
    platform::ui::guarded(this, [&] { Form3DKeyDown(e->key()); });
}

void TSLSRun2::resizeEvent(QResizeEvent* e)
{
    Window::resizeEvent(e);
    // The view is in no layout, so it is fitted to the window by hand at each resize.
    if (Layer3D2)
        Layer3D2->widget()->setGeometry(rect());
}
