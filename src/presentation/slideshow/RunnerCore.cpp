/*
 * Decides each step of a run from the slide list, the sound list and the player's state, and
 * leaves timer and drawing to the caller. start() is called once, then tick() after each returned
 * interval until a step says close. Two slides without sound run like this: start shows 0, the
 * first tick shows 1, the second keeps 1 and sets the close flag, the third closes.
 */
#include "presentation/slideshow/RunnerCore.h"

#include "presentation/filters/FilterManager.h"
#include "presentation/slideshow/ShowRules.h"

namespace presentation::slideshow {

RunnerCore::RunnerCore(std::vector<ShowSlide> slides, QStringList sounds, SoundPlayer& player,
                       bool (*knownFilter)(const QString&))
    : slides_(std::move(slides)), sounds_(std::move(sounds)), player_(player),
      knownFilter_(knownFilter)
{
}

RunStep RunnerCore::start()
{
    RunStep step;
    if (!sounds_.isEmpty()) {
        // The index advances before the outcome is known, so a sound that fails to open is not
        // tried again and the next tick takes the following one.
        player_.open(sounds_[soundsStarted_++]);
        player_.play();
    }
    if (slides_.empty())
        return step;
    current_ = 0;
    step.incoming = 0;
    step.intervalMs = slideIntervalMs(slideSeconds(slides_[0].tranTime), true);
    return step;
}

RunStep RunnerCore::tick()
{
    RunStep step;
    if (closeFlag_ && !player_.isPlaying()) {
        step.close = true;
        return step;
    }
    // A player may still report playing at the end of its file; stopping it here lets the next
    // sound start in this same tick.
    if (player_.duration() > 0 && player_.position() >= player_.duration()) {
        player_.stop();
        if (closeFlag_) {
            step.close = true;
            return step;
        }
    }
    if (!player_.isPlaying() && soundsStarted_ < sounds_.size()) {
        player_.open(sounds_[soundsStarted_++]);
        player_.play();
    }

    step.outgoing = current_;
    if (current_ + 1 < int(slides_.size())) {
        ++current_;
    } else if (!slides_.empty() && player_.isPlaying()) {
        current_ = 0; // slides go round while music plays
    } else {
        // Without slides this is reached on the first tick even while music plays, and the run
        // then closes once that sound ends.
        atEnd_ = true;
    }
    step.incoming = current_;
    const ShowSlide* slide = current_ >= 0 ? &slides_[current_] : nullptr;
    if (slide) {
        const QString effect = slide->tranEffect.trimmed();
        if (!effect.isEmpty() && knownFilter_ && knownFilter_(effect))
            step.transition = effect;
    }
    step.intervalMs = slideIntervalMs(slide ? slideSeconds(slide->tranTime) : 0, false);
    if (atEnd_)
        closeFlag_ = true;
    return step;
}

bool isKnownTransition(const QString& name)
{
    // An effect filter takes no target picture: only transitions can bring a slide in.
    const auto* kind = filters::TFilterManager::FilterClassByName(name);
    return kind && kind->category() == QLatin1String("Transition");
}

} // namespace presentation::slideshow
