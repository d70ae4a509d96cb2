/*
 * Plays one slide show in a borderless modal window, driven by a timer and an animation. FormShow
 * loads slides and sounds, builds the RunnerCore and shows its first step; after that each timer
 * tick asks the core for the next step and showStep carries it out. When a step names a known
 * transition, the animation feeds progress_ to the filter and ApplyTransition draws one frame per
 * change; otherwise the picture is shown directly. Image4 carries the last shown picture from one
 * step to the next, and CLOSE_FLG lets a key or click end the show.
 */
#include "presentation/SSRun.h"

#include "catalogue/tables/ShowTables.h"
#include "platform/ui/ImageView.h"
#include "presentation/filters/FilterManager.h"
#include "presentation/slideshow/RunSlides.h"
#include "presentation/slideshow/ShowFrames.h"
#include "presentation/slideshow/ShowRules.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

TSSRun1* SSRun1 = nullptr;

namespace {
// Distance of the exit button's top-left from the bottom right corner. The button is 28 pixels
// square, so 35 leaves a margin of 7.
constexpr int kExitInset = 35;
} // namespace

namespace ss = presentation::slideshow;
using platform::ui::connectGuarded;
using platform::ui::WrapMode;

// MediaPlayer1 is bound to *player before player_ takes ownership, which works because members are
// initialised in declaration order and MediaPlayer1 is declared first. Moving the pointer leaves
// the player object where it is, so the reference stays valid. The player must not be null.
TSSRun1::TSSRun1(SlideRunSettings settings, std::unique_ptr<ss::SoundPlayer> player,
                 QWidget* parent)
    : Window(parent, Qt::Window | Qt::FramelessWindowHint), MediaPlayer1(*player),
      settings_(std::move(settings)), player_(std::move(player))
{
    setObjectName(QStringLiteral("SSRun1"));
    setModal(true);
    if (settings_.runnerFlag)
        *settings_.runnerFlag = true;

    Image1 = new platform::ui::ImageView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setWrapMode(settings_.stretch ? WrapMode::Stretch : WrapMode::Fit);
    Image1->installEventFilter(this);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 100);
    TrackBar1->setGeometry(0, 0, 1, 1);
    // Neither the bar nor the exit button takes focus, so key presses go to the window and reach
    // FormKeyDown.
    TrackBar1->setFocusPolicy(Qt::NoFocus);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    ExitBtn = new QToolButton(this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    ExitBtn->setFixedSize(28, 28);
    ExitBtn->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    ExitBtn->setIconSize(QSize(20, 20));
    ExitBtn->setToolTip(QStringLiteral("Exit"));
    ExitBtn->setFocusPolicy(Qt::NoFocus);

    TransitionAni = new QVariantAnimation(TrackBar1);
    TransitionAni->setStartValue(0.0);
    TransitionAni->setEndValue(100.0);
    // A starting value only: showStep sets the duration again before each transition.
    TransitionAni->setDuration(5000);
    TransitionAni->setLoopCount(1);
    // Every animation step is a frame: the bar's whole numbers alone would cap a 3-second
    // transition at 101 frames, and at fewer whenever a step comes late.
    connectGuarded(TransitionAni, &QVariantAnimation::valueChanged, this, &TSSRun1::animationStep);

    connectGuarded(Timer1, &QTimer::timeout, this, &TSSRun1::Timer1Timer);
    connectGuarded(TrackBar1, &QSlider::valueChanged, this, &TSSRun1::barMoved);
    connectGuarded(ExitBtn, &QToolButton::clicked, this, &TSSRun1::ExitBtnClick);
    connectGuarded(Image1, &platform::ui::ImageView::doubleClicked, this, &TSSRun1::Image1DblClick);

    // The show's own tables, only read here; they may be as large as the show's pictures.
    for (platform::TClientDataSet* t : {&ClientDataSet2, &ClientDataSet3})
        t->SetNeverWrites(true);
    catalogue::defineSlideTable(ClientDataSet2);
    catalogue::defineSoundTable(ClientDataSet3);
}

// Clears the flag here as well as in FormClose, for a window destroyed without being closed. The
// flag's owner must therefore outlive the window.
TSSRun1::~TSSRun1()
{
    if (settings_.runnerFlag)
        *settings_.runnerFlag = false;
}

// ---------------------------------------------------------------- start

void TSSRun1::FormShow()
{
    // A window shown a second time carries on with its run instead of loading and starting it
    // again.
    if (started_)
        return;
    started_ = true;
    CLOSE_FLG = false;
    MEDIACOUNT = 0;
    // Placed first, because pictureOf scales the slides to the window's current size.
    placeWindow();
    OpenSlides();
    OpenSounds();
    core_ =
        std::make_unique<ss::RunnerCore>(slides_, sounds_, MediaPlayer1, &ss::isKnownTransition);
    const ss::RunStep first = core_->start();
    MEDIACOUNT = sounds_.isEmpty() ? 0 : 1;
    showStep(first);
    // Started after the first step, so the first wait already uses that step's interval and not
    // the default second.
    Timer1->start();
}

void TSSRun1::placeWindow()
{
    const ss::RunnerBounds b = ss::runnerBounds(settings_.sizeStep);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    setGeometry(b.maximised && !avail.isEmpty() ? avail : ss::fitToScreen(b.rect, avail));
    FormResize();
}

void TSSRun1::OpenSlides()
{
    ss::RunSlides run = ss::openRunSlides(ClientDataSet2, settings_.slideFile, settings_.show,
                                          settings_.useImagePaths);
    // The two lists run in parallel: pictureOf uses one index for both, so they must be replaced
    // together.
    slides_ = std::move(run.slides);
    slideIds_ = std::move(run.ids);
}

void TSSRun1::OpenSounds()
{
    sounds_ = ss::openRunSounds(ClientDataSet3, settings_.soundFile, settings_.show);
}

// ---------------------------------------------------------------- steps

// The picture of a slide at the window's size (fitted, or stretched with the option).
QImage TSSRun1::pictureOf(int slide)
{
    return ss::runSlidePicture(ClientDataSet2, slides_[size_t(slide)], slideIds_[size_t(slide)],
                               settings_.useImagePaths, size(),
                               settings_.stretch ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio);
}

void TSSRun1::Timer1Timer()
{
    NextSlide();
}

void TSSRun1::NextSlide()
{
    if (!core_)
        return;
    showStep(core_->tick());
}

// Carries out one step of the core. The order matters: closing comes first, then the interval, so
// that a step without a new slide still sets how long the present picture stays.
void TSSRun1::showStep(const ss::RunStep& step)
{
    if (step.close) {
        close();
        return;
    }
    CLOSE_FLG = core_->closing();
    Timer1->setInterval(step.intervalMs);
    if (step.incoming < 0)
        return;
    const ss::ShowSlide& slide = slides_[size_t(step.incoming)];
    NUM_SECS = ss::slideSeconds(slide.tranTime);
    // Stopped before the pictures are replaced, so that no frame of the old transition is drawn
    // with the new slide's picture.
    TransitionAni->stop();
    transitionName_.clear();
    Image3 = pictureOf(step.incoming);
    // Image4 is left alone too, so the next transition starts from the last picture that could be
    // read.
    if (Image3.isNull())
        return; // the picture shown stays for this slide's time
    // The first slide has no predecessor and serves as its own outgoing picture.
    Image2 = Image4.isNull() ? Image3 : Image4;
    // The filter gets both pictures at one size. In a 1024 x 768 window, a fitted 4:3 slide fills
    // it, while a 3:4 slide is 576 x 768; going from the first to the second, the outgoing picture
    // is squeezed to 576 x 768.
    if (Image2.size() != Image3.size())
        Image2 = Image2.scaled(Image3.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The single = is an assignment: the new filter is stored and tested at once. A null result,
    // like a step without an outgoing slide or a transition name, falls through to showing the
    // picture directly.
    if (step.outgoing >= 0 && !step.transition.isEmpty() &&
        (TranFilter = presentation::filters::TFilterManager::FilterByName(step.transition))) {
        transitionName_ = step.transition;
        // The pictures stay for the whole transition; only the progress changes per frame.
        TranFilter->SetFilterValuesAsBitmap(QStringLiteral("Input"), Image2);
        TranFilter->SetFilterValuesAsBitmap(QStringLiteral("Target"), Image3);
        TransitionAni->setDuration(ss::kTransitionMs);
        {
            // Signals are blocked while the bar is reset; otherwise barMoved would draw a frame
            // before the animation starts.
            const QSignalBlocker quiet(TrackBar1);
            TrackBar1->setValue(0);
        }
        progress_ = 0;
        TransitionAni->start();
    } else {
        Image1->setImage(Image3);
    }
    Image4 = Image3;
    HLDPATH = slide.path;
}

// The bar shows the progress as a whole number; the frame uses it exactly.
void TSSRun1::animationStep(const QVariant& value)
{
    const double progress = value.toDouble();
    {
        // Without the block, barMoved would run too and draw the frame twice, once with the
        // rounded value. At 42.5 the bar shows 42, while the filter gets 42.5.
        const QSignalBlocker quiet(TrackBar1);
        TrackBar1->setValue(ss::roundHalfEven(progress));
    }
    progress_ = progress;
    TrackBar1Change();
}

// Handles changes of the bar that do not come from the animation; here the whole number is the
// progress.
void TSSRun1::barMoved(int value)
{
    progress_ = value;
    TrackBar1Change();
}

void TSSRun1::TrackBar1Change()
{
    ApplyTransition();
}

void TSSRun1::ApplyTransition()
{
    // The bar can move when no transition has been set up, and then there is nothing to mix.
    if (!TranFilter || Image2.isNull() || Image3.isNull())
        return;
    TranFilter->SetFilterValuesAsFloat(QStringLiteral("Progress"), progress_);
    QImage out = TranFilter->GetFilterValuesAsBitmap(QStringLiteral("output"));
    DrawOuterFrame(out);
    DrawInnerFrame(out);
    Image1->setImage(out);
}

void TSSRun1::DrawOuterFrame(QImage& picture) const
{
    ss::drawOuterFrame(picture, settings_.outerColor, settings_.outerWidth);
}

void TSSRun1::DrawInnerFrame(QImage& picture) const
{
    // The outer width is passed along as well, since the inner frame's place depends on how much
    // the outer one takes up.
    ss::drawInnerFrame(picture, settings_.innerColor, settings_.innerWidth, settings_.outerWidth);
}

// ---------------------------------------------------------------- user

void TSSRun1::FormKeyDown(int key)
{
    // Escape ends the show at any time; other keys do so once CLOSE_FLG is set.
    if (key == Qt::Key_Escape || CLOSE_FLG)
        close();
}

void TSSRun1::Image1Click()
{
    if (CLOSE_FLG)
        close();
}

void TSSRun1::ExitBtnClick()
{
    CLOSE_FLG = true;
    // The core exists only after FormShow, so a click that comes earlier just closes the window.
    if (core_)
        core_->requestClose();
    close();
}

void TSSRun1::Image1DblClick()
{
    // A fitted picture goes to its original size first, then alternates between stretched and
    // original; double clicks do not bring the fit back.
    Image1->setWrapMode(Image1->wrapMode() == WrapMode::Original ? WrapMode::Stretch
                                                                 : WrapMode::Original);
}

// With "Stretch Photo" on, the picture is stretched again whenever it paints, whatever a double
// click chose.
void TSSRun1::Image1Paint()
{
    if (settings_.stretch && Image1->wrapMode() != WrapMode::Stretch)
        Image1->setWrapMode(WrapMode::Stretch);
}

void TSSRun1::FormResize()
{
    Image1->setGeometry(rect());
    ExitBtn->move(width() - kExitInset, height() - kExitInset);
    // Image1 covers the whole window, so the button has to be lifted above it to stay visible and
    // clickable.
    ExitBtn->raise();
}

void TSSRun1::FormClose()
{
    // Timer and animation stop first, so no further step or frame is started once the window is
    // closing.
    Timer1->stop();
    TransitionAni->stop();
    MediaPlayer1.stop();
    if (settings_.runnerFlag)
        *settings_.runnerFlag = false;
}

// The window is painted in the show's background colour, whatever the program's style says.
void TSSRun1::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(settings_.backColor));
}

void TSSRun1::keyPressEvent(QKeyEvent* e)
{
    platform::ui::guarded(this, [&] { FormKeyDown(e->key()); });
}

void TSSRun1::resizeEvent(QResizeEvent* e)
{
    Window::resizeEvent(e);
    FormResize();
}

bool TSSRun1::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Image1 && e->type() == QEvent::MouseButtonRelease)
        platform::ui::guarded(this, [this] { Image1Click(); });
    else if (watched == Image1 && e->type() == QEvent::Paint)
        platform::ui::guarded(this, [this] { Image1Paint(); });
    // Clicks and paints are only observed, and the view still gets them. A filter runs before the
    // widget's own handler, so a wrap mode set in Image1Paint already applies to the paint that
    // triggered it.
    return Window::eventFilter(watched, e);
}
