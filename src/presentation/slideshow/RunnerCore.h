#pragma once

// The step logic of a slide-show run, shared by the flat and the 3D runner: which slide comes
// next, for how long, with which transition, when the next sound starts and when the show
// ends. The window keeps the timer and the pictures and does what each step says.

#include <QString>
#include <QStringList>

#include <vector>

namespace presentation::slideshow {

// What the core needs of the music player. Position equals duration once a file has ended.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void open(const QString& path) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
};

struct ShowSlide {
    QString path;
    QString tranTime;
    QString tranEffect;
};

struct RunStep {
    bool close = false;    // close the window now; nothing else
    int outgoing = -1;     // slide shown until now (-1: none)
    int incoming = -1;     // slide to show (-1: none)
    QString transition;    // the known filter to animate from outgoing to incoming, or empty
    int intervalMs = 1000; // until the next step
};

class RunnerCore {
public:
    // slides and sounds in their table order; knownFilter tells whether a name is a filter.
    RunnerCore(std::vector<ShowSlide> slides, QStringList sounds, SoundPlayer& player,
               bool (*knownFilter)(const QString&));

    // The first sound starts; the first slide, without transition, for its seconds plus 4 s;
    // without slides 1 s.
    RunStep start();
    // One timer tick.
    RunStep tick();
    bool closing() const { return closeFlag_; }
    // The exit button: the next tick closes once no sound plays.
    void requestClose() { closeFlag_ = true; }

private:
    std::vector<ShowSlide> slides_;
    QStringList sounds_;
    SoundPlayer& player_;
    bool (*knownFilter_)(const QString&);
    int current_ = -1;
    bool atEnd_ = false;
    int soundsStarted_ = 0;
    bool closeFlag_ = false;
};

// RunnerCore's filter check: a transition of the filter registry.
bool isKnownTransition(const QString& name);

} // namespace presentation::slideshow
