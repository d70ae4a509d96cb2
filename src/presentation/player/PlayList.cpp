/*
 * Steps a player through a list of file paths and changes its playback speed. replaceEntries fills
 * the list; advance, called again and again, then moves at most one entry per call, and only once
 * atEnd holds. The counters are kept apart from the entries, so clearing the texts leaves the
 * positions as they were and the list runs out through empty entries.
 */
#include "presentation/player/PlayList.h"

#include "platform/media/Log.h"

#include <exception>

namespace presentation {

using platform::media::lcMedia;
using platform::media::MediaPlayer;

void clearEntries(PlayList& list)
{
    for (QString& entry : list.MEDIA_ARR)
        entry.clear();
}

bool replaceEntries(PlayList& list, const QStringList& paths)
{
    // Runs even for empty paths: the old entries then remain as empty texts under unchanged
    // counters.
    clearEntries(list);
    if (paths.isEmpty())
        return false;
    list.MEDIA_ARR = paths;
    list.MPLAY_CTN = 0;
    list.CURRENT_PATh = paths.first();
    list.MEDIA_CTN = int(paths.size()) - 1;
    return true;
}

QString entryAt(const PlayList& list, int index)
{
    return index >= 0 && index < list.MEDIA_ARR.size() ? list.MEDIA_ARR.at(index) : QString();
}

bool isUsablePath(const QString& path)
{
    for (const QChar c : path) {
        if (c > QLatin1Char(' '))
            return true;
    }
    return false;
}

bool openQuietly(MediaPlayer& player, const QString& path)
{
    try {
        if (player.Duration() > 0)
            player.CloseMovie();
        player.Options().clear();
        player.OpenMovie(path, false, true);
        return true;
    } catch (const std::exception& e) {
        // A list plays on past a file it cannot open; the user sees the next one start.
        qCInfo(lcMedia) << e.what();
        return false;
    }
}

bool atEnd(const MediaPlayer& player)
{
    // A duration of 200 ends at position 199; a duration of 0 ends at position 0.
    const double duration = player.Duration();
    return player.Position() >= duration - 0.005 * duration;
}

std::optional<QString> advance(PlayList& list, MediaPlayer& player)
{
    if (list.MEDIA_CTN < 1 || !atEnd(player) || list.MPLAY_CTN >= list.MEDIA_CTN)
        return std::nullopt;
    // The index moves before the entry is checked, so an empty entry is stepped past and the next
    // call tries the one after it.
    ++list.MPLAY_CTN;
    const QString entry = entryAt(list, list.MPLAY_CTN);
    if (entry.isEmpty())
        return std::nullopt;
    if (openQuietly(player, entry)) {
        try {
            player.Play();
        } catch (const std::exception& e) {
            qCInfo(lcMedia) << e.what();
        }
    }
    // Made current even after a failed open; the closed player counts as ended, so the next call
    // moves on.
    list.CURRENT_PATh = entry;
    return entry;
}

QString videoSpeedFilter(double factor)
{
    return QStringLiteral("setpts=%1*PTS").arg(1.0 / factor, 0, 'f', 1);
}

QString audioSpeedFilter(double factor)
{
    return QStringLiteral("atempo=%1").arg(factor, 0, 'f', 1);
}

void setSpeed(MediaPlayer& player, double factor)
{
    // Read before the filters change, because it is put back after the last of them.
    const double position = player.Position();
    player.SetVideoFilters(videoSpeedFilter(1.0));
    player.SetAudioFilters(audioSpeedFilter(1.0));
    player.SetVideoFilters(videoSpeedFilter(factor));
    player.SetAudioFilters(audioSpeedFilter(factor));
    player.SetPosition(position);
}

} // namespace presentation
