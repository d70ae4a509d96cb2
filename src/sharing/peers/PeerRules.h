#pragma once

// What the peers panel decides, apart from its widgets.

#include <QList>
#include <QString>
#include <QStringList>

namespace sharing::peers {

inline constexpr const char* kManagerText = "Glimmora";
inline constexpr const char* kPhotoKind = "GlimmoraApp1";
inline constexpr const char* kAlbumKind = "Vimbrel8App1";

enum class Mode { Photos, Albums };

QString kindText(Mode mode);
// kind text + ":" + the user text.
QString profileText(Mode mode, const QString& user);
// Only the family's managers are paired (exact text).
bool pairable(const QString& managerText);
// Positions of the profiles listed for a kind: those whose text starts with it, in order.
QList<int> listedProfiles(const QStringList& profileTexts, const QString& kind);

// The send buttons: the Share tab's "Send Photo", "Send Album", "Send Show", and the Select
// tab's "Send".
struct SendButtons {
    bool sendPhoto = false;
    bool sendAlbum = false;
    bool sendShow = false;
    bool selectSend = true;
    bool operator==(const SendButtons&) const = default;
};

enum class Step {
    ChoosePhotos,     // the photo-mode radio button became the chosen one
    ChooseAlbums,     // the album-mode radio button became the chosen one
    RestartDiscovery, // peers cleared, discovery started
    ManagersFound,    // discovery ended with at least one manager
    NoManagers,       // discovery ended with none
    PeersListed,      // a listing found at least one peer
    NoPeersListed,    // a listing found none
};

// The buttons after a step, in the given mode (the mode after the step for a mode change).
SendButtons after(SendButtons before, Step step, Mode mode);

} // namespace sharing::peers
