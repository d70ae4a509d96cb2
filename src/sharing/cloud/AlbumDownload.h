#pragma once

// "Download Selected Album": every photo of a Google Photos album saved into a folder and
// written into the catalogue as an item of the album's photo list, its header added once.

#include "platform/cloud/OAuthService.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace platform {
class TClientDataSet;
}

namespace sharing::cloud {

struct AlbumPhoto {
    QString serviceName, description;
};

struct AlbumDownloadInput {
    QString albumTitle;
    QString folder; // WKDWNLD_PATH, ending in "/"
    QString group;  // the Organize tab's chosen group
    QDateTime now;
    std::vector<AlbumPhoto> photos;
    // Fetches photo i's picture (decoded with the image layer's limits).
    std::function<platform::cloud::FetchedPicture(int i)> fetch;
    // Called with each photo shown, before it is saved (the received photo and its name).
    std::function<void(int i, const QImage& picture)> shown;
};

struct AlbumDownloadResult {
    int saved = 0;
    std::vector<std::pair<QString, QString>> failed;  // file name, reason
    std::vector<std::pair<QString, QString>> renamed; // file name used, why the service's wasn't
    bool headerAdded = false;
};

// Saves each photo to folder + its name (albumFileNames), then edits the item with the album's
// title, kind "P" and that path, or appends one, writes its values and saves the item table.
// A photo that cannot be fetched or saved is named in failed; the others go on. The item
// table's filter is lifted while it works and put back after. Table failures are thrown.
AlbumDownloadResult downloadAlbumItems(platform::TClientDataSet& items,
                                       const AlbumDownloadInput& in);

// Appends the album's photo-list header when none exists; true when it did.
bool addAlbumHeader(platform::TClientDataSet& headers, const QString& title, const QDateTime& now);

} // namespace sharing::cloud
