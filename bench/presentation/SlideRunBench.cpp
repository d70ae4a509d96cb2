// The flat runner as a user sees it: the real TSSRun1 at 100 % on a 1600 x 900 screen plays a
// show of 23 photo-like slides, one for each of the 22 transitions. The bench calls the
// runner's own timer handler for each slide and counts the frames painted on screen (paints of
// a new picture) while the 3-second transition runs. Target: at least 30 frames a second for
// every transition.
//
//   QM_XVFB_SCREEN=1600x900x24 scripts/with-xvfb.sh bench_sliderun [rounds=1] [name part]

#include "BenchPhoto.h"

#include "catalogue/tables/ShowTables.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ImageView.h"
#include "presentation/SSRun.h"
#include "presentation/filters/FilterManager.h"
#include "presentation/slideshow/ShowBuilder.h"
#include "presentation/slideshow/ShowRules.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace presentation::slideshow;

namespace {

constexpr int kWidth = 1600, kHeight = 900;
constexpr double kTarget = 30;

// Each seed stands for one slide. The size equals the expected screen, so a slide at 100 % fills
// the runner.
QImage makePhoto(unsigned seed)
{
    return benchPhoto({kWidth, kHeight}, seed, QImage::Format_RGB32);
}

// Lets the runner be built with a player that opens no audio device: it reports nothing playing,
// and position and duration stay at 0.
class SilentPlayer : public SoundPlayer {
public:
    void open(const QString&) override {}
    void play() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
};

// Counts the paints of the runner's picture that show a picture not painted before.
class PaintCounter : public QObject {
public:
    // The filter only observes the view, which must outlive this counter.
    explicit PaintCounter(platform::ui::ImageView* view) : view_(view)
    {
        view->installEventFilter(this);
    }
    int frames = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // cacheKey changes when the view gets a new or modified image, so a repaint of the same
        // picture, after an expose for example, adds nothing to the count.
        if (watched == view_ && e->type() == QEvent::Paint &&
            view_->image().cacheKey() != lastKey_) {
            lastKey_ = view_->image().cacheKey();
            ++frames;
        }
        // Returning true here would swallow the event, and the view would never paint.
        return false;
    }

private:
    platform::ui::ImageView* view_;
    qint64 lastKey_ = 0;
};

void writeShow(const QString& folder, const QStringList& transitions)
{
    platform::TClientDataSet slides;
    catalogue::defineSlideTable(slides);
    slides.SetFileName(folder + "/" + catalogue::kSlideFile);
    slides.CreateDataSet();
    // The first slide gets an empty effect because a transition needs a slide before it: 22 names
    // make 23 slides, and names[0] belongs to slide 1.
    QStringList effects = QStringList{QString()} + transitions;
    // The picture is handed over directly, so the path is just a distinct label. Padding to two
    // digits (/none/02.jpg, /none/10.jpg) makes the names sort in the order they are added.
    for (int i = 0; i < effects.size(); ++i)
        storeSlide(slides, "Bench", QString("/none/%1.jpg").arg(i, 2, 10, QChar(u'0')),
                   {"30", effects[i]}, makePhoto(unsigned(i)), QDateTime::currentDateTime());
    slides.Close();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A missing, zero or non-numeric argument gives one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    // The directory is deleted with this object, so it has to live until the last round has read
    // the slide table.
    QTemporaryDir folder;
    QStringList names;
    presentation::filters::TFilterManager::FillFiltersInCategory("Transition", names);
    // The show is written from this same filtered list, which keeps slides and expected names in
    // step.
    if (argc > 2)
        names = names.filter(QString::fromLocal8Bit(argv[2]), Qt::CaseInsensitive);
    writeShow(folder.path(), names);

    std::map<QString, double> worst;
    for (int round = 0; round < rounds; ++round) {
        SlideRunSettings s;
        s.slideFile = folder.path() + "/" + catalogue::kSlideFile;
        s.soundFile = folder.path() + "/none.cds";
        s.show = "Bench";
        s.sizeStep = int(ScreenStep::Full);
        s.outerColor = qRgb(120, 70, 30);
        s.innerColor = qRgb(250, 240, 210);
        s.outerWidth = 8;
        s.innerWidth = 3;
        TSSRun1 run(s, std::make_unique<SilentPlayer>());
        run.show();
        QApplication::processEvents();
        if (run.size() != QSize(kWidth, kHeight) || run.Image1->image().size() != run.size()) {
            std::printf("the runner is %dx%d with a %dx%d picture, not 1600x900: not timed "
                        "(QM_XVFB_SCREEN=1600x900x24)\n",
                        run.width(), run.height(), run.Image1->image().width(),
                        run.Image1->image().height());
            return 2;
        }
        // Declared after run, so it is destroyed before the view it watches.
        PaintCounter counter(run.Image1);
        for (const QString& name : names) {
            run.Timer1Timer();
            // Guards the pairing of timer calls and names: one skipped slide would credit every
            // later figure to the wrong transition.
            if (run.transitionName() != name) {
                std::printf("slide of %s shows no transition: not timed\n", qPrintable(name));
                return 2;
            }
            const int before = counter.frames;
            QElapsedTimer clock;
            clock.start();
            // WaitForMoreEvents sleeps between events instead of spinning, leaving the processor
            // to the drawing.
            while (run.TransitionAni->state() == QAbstractAnimation::Running)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QApplication::processEvents(); // the last frame's paint
            // Both the count and the clock cover this slide alone: 96 new pictures in 3.2 s give
            // 30 frames/s.
            const double fps = (counter.frames - before) / (clock.nsecsElapsed() / 1e9);
            // Round 0 must assign, since a new map entry is 0 and would win every min. Rounds of
            // 41 and 36 leave 36.
            worst[name] = round ? std::min(worst[name], fps) : fps;
        }
        run.ExitBtnClick();
    }

    int below = 0;
    std::printf("TSSRun1 at %d x %d, frames painted a second while a transition runs (worst of "
                "%d round%s)\n",
                kWidth, kHeight, rounds, rounds > 1 ? "s" : "");
    for (const QString& name : names) {
        const double fps = worst[name];
        // Exactly 30 passes; only a lower figure adds one.
        below += fps < kTarget;
        std::printf("  %-24s %6.1f frames/s (>= %.0f) %s\n", qPrintable(name), fps, kTarget,
                    fps < kTarget ? "MISSED" : "ok");
    }
    std::printf("%d of %d transitions below %.0f frames/s\n", below, int(names.size()), kTarget);
    // Exit code 1 means a target was missed, while 2 above means nothing valid could be timed.
    return below ? 1 : 0;
}
