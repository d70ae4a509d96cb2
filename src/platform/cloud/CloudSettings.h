#pragma once

// Where the cloud services live and how the program signs in to them. The keys and secrets
// come from a settings file of the user's; they are never built in, shown or logged.

#include <QString>
#include <QUrl>

namespace platform::cloud {

// Sent with every request to the services.
inline constexpr const char* kUserAgent =
    "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101";

struct Endpoints {
    QUrl authorize; // the sign-in page opened in the browser
    QUrl token;     // code and refresh grants
    QUrl api;       // JSON calls
    QUrl content;   // file uploads and downloads
};

struct CloudSettings {
    QString GooglePhotosClientId, GooglePhotosClientSecret;
    QString DropBoxAppKey, DropBoxAppSecret;
    Endpoints google{QUrl("https://accounts.google.com/o/oauth2/v2/auth"),
                     QUrl("https://oauth2.googleapis.com/token"),
                     QUrl("https://photoslibrary.googleapis.com/"),
                     QUrl("https://photoslibrary.googleapis.com/")};
    Endpoints dropbox{QUrl("https://www.dropbox.com/oauth2/authorize"),
                      QUrl("https://api.dropboxapi.com/oauth2/token"),
                      QUrl("https://api.dropboxapi.com/2/"),
                      QUrl("https://content.dropboxapi.com/2/")};
    // PEM file of certificate authorities trusted besides the system's; empty for none.
    QString caBundle;
    // A request that receives nothing for this long fails.
    int timeoutMs = 60000;
    // The loopback ports the sign-ins come back to (the services' registered addresses).
    quint16 googlePort = 8888, dropboxPort = 8887;
    // How long the sign-in waits for the browser's return.
    int signInTimeoutMs = 300000;
};

// The settings file: $QM_CLOUD_SETTINGS, else "cloud.ini" in the user's config folder.
QString cloudSettingsPath();

// Reads the settings file (INI, no section): the four key settings, "GoogleAuthorizeUrl",
// "GoogleTokenUrl", "GoogleApiUrl", "GoogleContentUrl", the same four for "DropBox",
// "CaBundle", "TimeoutSeconds", "SignInTimeoutSeconds", "GooglePort", "DropBoxPort". Missing
// entries keep their default; a missing file gives the defaults (and empty keys).
CloudSettings loadCloudSettings(const QString& path);

} // namespace platform::cloud
