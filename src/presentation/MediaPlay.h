#pragma once

#include "platform/media/MediaPlayer.h"

#include "platform/ui/Window.h"

#include <QWidget>

#include <memory>

class TMediaPlay1;
extern TMediaPlay1* MediaPlay1;

// Window "Multimedia Player", created once at start.
class TMediaPlay1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TMediaPlay1(QWidget* parent = nullptr);
    // The player component; none until one is installed.
    std::unique_ptr<platform::media::MediaPlayer> MediaPlayer1;

private:
    platform::ui::Instance<TMediaPlay1> instance_{MediaPlay1, this};
};
