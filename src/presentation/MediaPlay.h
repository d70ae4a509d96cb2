#pragma once

#include "platform/media/MediaPlayer.h"

#include <QWidget>

#include <memory>

// Window "Multimedia Player", created once at start.
class TMediaPlay1 : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlay1(QWidget* parent = nullptr);
    ~TMediaPlay1() override;
    // The player component; none until one is installed.
    std::unique_ptr<platform::media::MediaPlayer> MediaPlayer1;
};

extern TMediaPlay1* MediaPlay1;
