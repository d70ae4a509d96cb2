/*
 * Turns album and photo operations into JSON calls on addresses built by api(), authorized with
 * the current access token from tokens(). The methods that return bool pass each answer to note()
 * and stop with false when it does, then read the body through jsonOf(). Both listings repeat
 * their request with the nextPageToken of the previous answer until none comes. Adding a photo
 * takes two dependent calls: the bytes are sent first, and the token returned for them is then
 * turned into an album item.
 */
#include "platform/cloud/GooglePhotos.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>

namespace platform::cloud {

namespace {

// Access type "offline" asks Google for a refresh token, so access can be renewed without another
// sign-in. The append-only scope covers creating albums and uploading, the read-only one listing;
// a method needing more rights needs a further scope here.
OAuthConfig googleConfig(const CloudSettings& s)
{
    OAuthConfig c;
    c.service = QStringLiteral("googlephotos");
    c.endpoints = s.google;
    c.port = s.googlePort;
    c.callbackPath = QStringLiteral("/");
    c.scopes = {
        QStringLiteral("profile"), QStringLiteral("email"),
        QStringLiteral("https://www.googleapis.com/auth/photoslibrary.appendonly"),
        QStringLiteral("https://www.googleapis.com/auth/photoslibrary.readonly.appcreateddata")};
    c.extraAuthorize = {{QStringLiteral("access_type"), QStringLiteral("offline")}};
    return c;
}

// A body that is not a JSON object gives an empty object, so callers meet missing fields, not a
// parse error. CreateAlbum() and UploadPhoto() therefore check for the fields they depend on.
QJsonObject jsonOf(const HttpResult& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// Stops a listing whose page tokens never run out. It allows up to 500,000 albums at 50 a page and
// 1,000,000 photos at 100 a page.
constexpr int kMaxPages = 10000;

} // namespace

GooglePhotos::GooglePhotos(const CloudSettings& settings, platform::keychain::SecretStore& secrets,
                           QObject* parent)
    : OAuthService(googleConfig(settings), settings, secrets, parent)
{
}

// The path is relative, without a leading slash, so that it extends the base address. In
// "v1/mediaItems:search" the colon is not taken for the end of a URL scheme because a slash comes
// before it.
QUrl GooglePhotos::api(const QString& path) const
{
    return settings().google.api.resolved(QUrl(path));
}

// Asks for a single album, which is enough to show whether the token is accepted.
HttpResult GooglePhotos::testCall()
{
    QUrl url = api(QStringLiteral("v1/albums"));
    url.setQuery(QStringLiteral("pageSize=1"));
    return http().get(http().request(url, tokens().access), 1 << 20);
}

// When a later page fails, albums keeps those already read; the list is complete only if the
// result is true.
bool GooglePhotos::GetAlbums(std::vector<GoogleAlbum>& albums)
{
    albums.clear();
    QString pageToken;
    for (int page = 0; page < kMaxPages; ++page) {
        QUrl url = api(QStringLiteral("v1/albums"));
        QUrlQuery q;
        q.addQueryItem("pageSize", "50");
        if (!pageToken.isEmpty())
            q.addQueryItem("pageToken", pageToken);
        url.setQuery(q);
        const HttpResult r = http().get(http().request(url, tokens().access));
        if (!note(r))
            return false;
        const QJsonObject o = jsonOf(r);
        for (const QJsonValue v : o.value("albums").toArray()) {
            const QJsonObject a = v.toObject();
            albums.push_back({a.value("id").toString(), a.value("title").toString(),
                              a.value("coverPhotoBaseUrl").toString()});
        }
        pageToken = o.value("nextPageToken").toString();
        // The last page is known by its missing token, not by its length: a page with few or no
        // albums may still be followed by another.
        if (pageToken.isEmpty())
            return true;
    }
    setError(QStringLiteral("The album list does not end."));
    return false;
}

// Pages like GetAlbums(), but the search is a POST, so the page token goes into the JSON body and
// not the query. The body is rebuilt with the same albumId for each page, as a token belongs to
// the search that issued it.
bool GooglePhotos::GetPhotos(const QString& albumId, std::vector<GooglePhoto>& photos)
{
    photos.clear();
    QString pageToken;
    for (int page = 0; page < kMaxPages; ++page) {
        QJsonObject body{{"albumId", albumId}, {"pageSize", 100}};
        if (!pageToken.isEmpty())
            body.insert("pageToken", pageToken);
        QNetworkRequest req =
            http().request(api(QStringLiteral("v1/mediaItems:search")), tokens().access);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const HttpResult r = http().post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
        if (!note(r))
            return false;
        const QJsonObject o = jsonOf(r);
        for (const QJsonValue v : o.value("mediaItems").toArray()) {
            const QJsonObject m = v.toObject();
            photos.push_back({m.value("id").toString(), m.value("filename").toString(),
                              m.value("description").toString(), m.value("baseUrl").toString()});
        }
        pageToken = o.value("nextPageToken").toString();
        if (pageToken.isEmpty())
            return true;
    }
    setError(QStringLiteral("The photo list does not end."));
    return false;
}

bool GooglePhotos::CreateAlbum(const QString& title, GoogleAlbum& album)
{
    const QJsonObject body{{"album", QJsonObject{{"title", title}}}};
    QNetworkRequest req = http().request(api(QStringLiteral("v1/albums")), tokens().access);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const HttpResult r = http().post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!note(r))
        return false;
    const QJsonObject o = jsonOf(r);
    // The requested title stands in when the answer has none. The id has no such substitute, and
    // without it the album could not be used, so an empty one counts as failure.
    album = {o.value("id").toString(), o.value("title").toString(title),
             o.value("coverPhotoBaseUrl").toString()};
    if (album.id.isEmpty()) {
        setError(QStringLiteral("The service created no album."));
        return false;
    }
    return true;
}

// Sending the bytes does not yet create a photo: the service only returns an upload token, which
// the second call exchanges for an item in the album. If that second call fails, nothing appears
// in the album and a new attempt sends the bytes again.
bool GooglePhotos::UploadPhoto(const QString& albumId, const QString& file,
                               const QString& description)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("Cannot read \"%1\": %2").arg(file, f.errorString()));
        return false;
    }
    QNetworkRequest up = http().request(api(QStringLiteral("v1/uploads")), tokens().access);
    up.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    // The body itself is declared as plain bytes, so the picture's real type, found by
    // QMimeDatabase, travels in this header.
    up.setRawHeader("X-Goog-Upload-Content-Type",
                    QMimeDatabase().mimeTypeForFile(file).name().toLatin1());
    up.setRawHeader("X-Goog-Upload-Protocol", "raw");
    const HttpResult sent = http().postStream(up, &f, {});
    if (!note(sent))
        return false;
    // This answer is the bare token as text, not JSON.
    const QString uploadToken = QString::fromUtf8(sent.body).trimmed();
    if (uploadToken.isEmpty()) {
        setError(QStringLiteral("The service gave no upload token."));
        return false;
    }
    const QJsonObject item{
        {"description", description},
        {"simpleMediaItem",
         QJsonObject{{"uploadToken", uploadToken}, {"fileName", QFileInfo(file).fileName()}}}};
    const QJsonObject body{{"albumId", albumId}, {"newMediaItems", QJsonArray{item}}};
    QNetworkRequest req =
        http().request(api(QStringLiteral("v1/mediaItems:batchCreate")), tokens().access);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const HttpResult r = http().post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!note(r))
        return false;
    // The call can succeed as a whole while the item in it is refused, so the item's own status is
    // checked too. One item was sent, hence the first result is the one that counts. A status
    // without "code" reads as 0, meaning success.
    const QJsonArray results = jsonOf(r).value("newMediaItemResults").toArray();
    const QJsonObject status =
        results.isEmpty() ? QJsonObject() : results.first().toObject().value("status").toObject();
    if (results.isEmpty() || status.value("code").toInt(0) != 0) {
        const QString why = status.value("message").toString();
        setError(QStringLiteral("The service did not add the photo%1")
                     .arg(why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why));
        return false;
    }
    return true;
}

// Base addresses expire after a while, so a GooglePhoto kept for long needs a fresh GetPhotos()
// before this call.
FetchedPicture GooglePhotos::fetchPhoto(const GooglePhoto& photo)
{
    return fetchPicture(QUrl(photo.baseUrl + QStringLiteral("=d")));
}

} // namespace platform::cloud
