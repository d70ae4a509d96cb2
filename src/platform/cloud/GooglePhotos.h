#pragma once

// Google Photos through the Library API: albums, an album's photos, album creation, uploads,
// and pictures fetched by their address. Since March 2025 the API lists only what this
// program created itself.

#include "platform/cloud/OAuthService.h"

#include <QImage>
#include <QString>

#include <vector>

namespace platform::cloud {

struct GoogleAlbum {
    QString id, title, coverPhotoBaseUrl;
};

struct GooglePhoto {
    QString id, filename, description, baseUrl;
};

class GooglePhotos : public OAuthService {
    Q_OBJECT
public:
    GooglePhotos(const CloudSettings& settings, platform::keychain::SecretStore& secrets,
                 QObject* parent = nullptr);

    // Every album, all pages, in the service's order; false with lastError() on failure.
    bool GetAlbums(std::vector<GoogleAlbum>& albums);
    // Every photo of the album, all pages, in the service's order.
    bool GetPhotos(const QString& albumId, std::vector<GooglePhoto>& photos);
    // Creates an album; its id and title on success.
    bool CreateAlbum(const QString& title, GoogleAlbum& album);
    // Sends the file's bytes, then adds it to the album with the description.
    bool UploadPhoto(const QString& albumId, const QString& file, const QString& description);
    // The photo's picture at full size (baseUrl + "=d").
    FetchedPicture fetchPhoto(const GooglePhoto& photo);

protected:
    HttpResult testCall() override;

private:
    QUrl api(const QString& path) const;
};

} // namespace platform::cloud
