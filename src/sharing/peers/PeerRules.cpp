/*
 * Turns discovery and listing results into profile texts, positions and button states, keeping
 * nothing between calls.
 */
#include "sharing/peers/PeerRules.h"

namespace sharing::peers {

QString kindText(Mode mode)
{
    return QString::fromLatin1(mode == Mode::Photos ? kPhotoKind : kAlbumKind);
}

QString profileText(Mode mode, const QString& user)
{
    return kindText(mode) + QLatin1Char(':') + user;
}

bool pairable(const QString& managerText)
{
    return managerText == QLatin1String(kManagerText);
}

// Positions index profileTexts itself, so a caller can get back to the peer: texts of photo, album
// and photo kind, asked for the photo kind, give 0 and 2.
QList<int> listedProfiles(const QStringList& profileTexts, const QString& kind)
{
    QList<int> out;
    for (int i = 0; i < profileTexts.size(); ++i)
        if (profileTexts[i].startsWith(kind, Qt::CaseSensitive))
            out << i;
    return out;
}

SendButtons after(SendButtons b, Step step, Mode mode)
{
    switch (step) {
    case Step::ChoosePhotos:
        // The mode's settings, then a restart of discovery.
        b.sendAlbum = b.sendShow = false;
        b.sendPhoto = true;
        return after(b, Step::RestartDiscovery, mode);
    case Step::ChooseAlbums:
        b = after(b, Step::RestartDiscovery, mode);
        b.sendAlbum = b.sendShow = true;
        b.sendPhoto = false;
        return b;
    case Step::RestartDiscovery:
        b.selectSend = false;
        return b;
    case Step::ManagersFound:
        b.selectSend = true;
        return b;
    // After a RestartDiscovery selectSend is already off, so finding no manager leaves the buttons
    // as they were.
    case Step::NoManagers:
        return b;
    case Step::PeersListed:
        b.selectSend = true;
        // Undoes NoPeersListed, which switches sendPhoto off; in album mode the button stays as it
        // was.
        if (mode == Mode::Photos)
            b.sendPhoto = true;
        return b;
    case Step::NoPeersListed:
        b.selectSend = false;
        b.sendPhoto = false;
        return b;
    }
    return b;
}

} // namespace sharing::peers
