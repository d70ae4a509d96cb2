#pragma once

// The media player window's play list and the rules that drive a player through it, apart
// from the window so they can be run against any player.

#include "platform/media/MediaPlayer.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace presentation {

struct PlayList {
    QStringList MEDIA_ARR; // full paths in playing order; an empty entry ends the list
    int MEDIA_CTN = 0;     // index of the last entry
    int MPLAY_CTN = 0;     // index of the entry playing
    QString CURRENT_PATh;  // path of the entry playing
};

// Empties every entry; the counters keep their values, so a list that is playing stops after
// its current file.
void clearEntries(PlayList& list);

// Makes paths the list, its first entry current; false (list emptied) when paths is empty.
bool replaceEntries(PlayList& list, const QStringList& paths);

// The entry at index, or an empty text past the end.
QString entryAt(const PlayList& list, int index);

// True when a path holds more than spaces and control characters.
bool isUsablePath(const QString& path);

// Closes what is open, empties the options and opens path playing. A file that cannot be
// opened leaves the player closed (Duration 0); false then.
bool openQuietly(platform::media::MediaPlayer& player, const QString& path);

// The last half per cent of a file counts as its end; a closed player is at its end.
bool atEnd(const platform::media::MediaPlayer& player);

// The advance run every few seconds: once the file playing has reached its end, the next
// entry is opened and made current. Returns the entry opened (even when it failed to open),
// or nothing when the list did not move.
std::optional<QString> advance(PlayList& list, platform::media::MediaPlayer& player);

// Speed factors of the Slower and Faster buttons.
inline constexpr double kSlower = 0.5;
inline constexpr double kFaster = 2.0;

// Plays at factor times normal speed from the same position. Each change starts from normal
// speed, so changes never accumulate.
void setSpeed(platform::media::MediaPlayer& player, double factor);
// Filter texts for a speed factor: "setpts=2.0*PTS" with "atempo=0.5" for half speed.
QString videoSpeedFilter(double factor);
QString audioSpeedFilter(double factor);

} // namespace presentation
